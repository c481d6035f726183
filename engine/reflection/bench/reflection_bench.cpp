// Micro-benchmarks of value access by key path. Build with -DQOR_BENCHMARKS=ON
// in a Release build and run build/<dir>/engine/reflection/qor_reflection_bench.
#include <benchmark/benchmark.h>

#include "engine/reflection/meta_registration.h"
#include "engine/reflection/reflection_utils.h"

namespace {

using qor::reflection::MetaAny;
using qor::reflection::MetaRecord;
using qor::reflection::ReflectionUtils;

struct Offset {
  float x = 0;
  float y = 0;
};
struct Crop {
  Offset translation;
  float scale = 1;
};

void registerTypes() {
  // The initialiser of a static runs once per process, so the benchmarks can each call this
  // without registering the types twice.
  static const bool done = [] {
    MetaRecord<Offset>("bench/Offset").member<&Offset::x>("x").member<&Offset::y>("y");
    MetaRecord<Crop>("bench/Crop").member<&Crop::translation>("translation").member<&Crop::scale>("scale");
    return true;
  }();
  (void)done;
}

void BM_GetByKeyPath(benchmark::State& state, const char* path) {
  registerTypes();
  Crop crop;
  for (auto _ : state) {
    // The reference is made inside the loop, so its cost is part of the measured time.
    auto value = ReflectionUtils::getValueByKeyPath(path, MetaAny::ref(crop));
    if (!value) state.SkipWithError("read failed");
    // Keeps the compiler from dropping a read whose result is not used.
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(BM_GetByKeyPath, flat, "scale");
BENCHMARK_CAPTURE(BM_GetByKeyPath, nested, "translation/x");

void BM_SetByKeyPath(benchmark::State& state, const char* path) {
  registerTypes();
  Crop crop;
  // Made once, outside the loop, so that only the write is timed. It holds a float, the type of
  // the member at the end of both paths.
  const MetaAny value{2.5f};
  for (auto _ : state) {
    auto result = ReflectionUtils::setValueByKeyPath(path, MetaAny::ref(crop), value);
    if (!result) state.SkipWithError("write failed");
    // Marks the written object as used, so that the store itself is kept.
    benchmark::DoNotOptimize(crop);
  }
}
BENCHMARK_CAPTURE(BM_SetByKeyPath, flat, "scale");
BENCHMARK_CAPTURE(BM_SetByKeyPath, nested, "translation/x");

}  // namespace
