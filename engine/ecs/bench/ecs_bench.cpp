// Micro-benchmarks of the entity layer. Build with -DQOR_BENCHMARKS=ON in a
// Release build and compare BM_IterateOneType with BM_PlainVectorLoop.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"

namespace {

using qor::ecs::Entity;
using qor::ecs::Registry;

// Both fields start at 0, so loops that add y + 1 to x raise x by exactly 1 per pass.
struct Position {
  float x = 0;
  float y = 0;
};
struct Velocity {
  float dx = 1;
  float dy = 1;
};

// Shared by the registry loops and their plain vector counterparts, so their items per second
// compare directly.
constexpr int kIterateCount = 1'000'000;

// The registry outlives the passes, so after the first one entities are created in a registry that
// has already destroyed 10,000. One item is a create and destroy pair.
void BM_CreateDestroy(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Registry r;
  std::vector<Entity> es(n);
  for (auto _ : state) {
    for (auto& e : es) e = r.create();
    for (const Entity e : es) r.destroy(e);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CreateDestroy)->Arg(10'000);

// Each pass ends with no entity holding a Position, so the next pass adds the component afresh
// instead of meeting an existing one. Creating the entities stays outside the timing.
void BM_EmplaceRemove(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Registry r;
  std::vector<Entity> es(n);
  for (auto& e : es) e = r.create();
  for (auto _ : state) {
    for (const Entity e : es) r.emplace<Position>(e, 1.f, 2.f);
    for (const Entity e : es) r.remove<Position>(e);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_EmplaceRemove)->Arg(10'000);

void BM_Get(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Registry r;
  std::vector<Entity> es(n);
  for (auto& e : es) {
    e = r.create();
    r.emplace<Position>(e, 1.f, 2.f);
  }
  for (auto _ : state) {
    float sum = 0;
    for (const Entity e : es) sum += r.get<Position>(e).x;
    // Without this use of the sum the compiler could drop the lookups as dead code.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Get)->Arg(10'000);

// No listener is connected to this registry, so the figure leaves out any listener's work.
void BM_Patch(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Registry r;
  std::vector<Entity> es(n);
  for (auto& e : es) {
    e = r.create();
    r.emplace<Position>(e, 1.f, 2.f);
  }
  for (auto _ : state) {
    for (const Entity e : es) r.patch<Position>(e, [](Position& p) { p.x += 1; });
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Patch)->Arg(10'000);

// The baseline for BM_IterateOneType: same record, count and arithmetic, but over contiguous
// memory with no registry.
void BM_PlainVectorLoop(benchmark::State& state) {
  std::vector<Position> records(kIterateCount);
  for (auto _ : state) {
    for (Position& p : records) p.x += p.y + 1.f;
    // Makes the compiler treat the written records as observed, so the stores of each pass have to
    // happen.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kIterateCount));
}
BENCHMARK(BM_PlainVectorLoop);

void BM_IterateOneType(benchmark::State& state) {
  Registry r;
  for (int i = 0; i < kIterateCount; ++i) r.emplace<Position>(r.create());
  // The view is built once before the timed loop, so only the iteration is measured.
  auto view = r.view<Position>();
  for (auto _ : state) {
    view.each([](Position& p) { p.x += p.y + 1.f; });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kIterateCount));
}
BENCHMARK(BM_IterateOneType);

void BM_IterateOneTypeWithEntity(benchmark::State& state) {
  Registry r;
  for (int i = 0; i < kIterateCount; ++i) r.emplace<Position>(r.create());
  auto view = r.view<Position>();
  for (auto _ : state) {
    // Summing the ids forces each entity to be read as well as its component. The sum may wrap,
    // which is well defined for an unsigned type and does not matter here.
    std::uint32_t sum = 0;
    view.each([&sum](Entity e, Position& p) {
      p.x += p.y + 1.f;
      sum += qor::ecs::toIntegral(e);
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kIterateCount));
}
BENCHMARK(BM_IterateOneTypeWithEntity);

// The baseline for BM_IterateTwoTypes: two separate arrays walked by one index, with the same two
// additions per element.
void BM_PlainVectorLoopTwo(benchmark::State& state) {
  std::vector<Position> positions(kIterateCount);
  std::vector<Velocity> velocities(kIterateCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      positions[i].x += velocities[i].dx;
      positions[i].y += velocities[i].dy;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kIterateCount));
}
BENCHMARK(BM_PlainVectorLoopTwo);

// Every entity gets both components, so the view visits all of them and the item count holds. A
// mix with partial matches would measure something else.
void BM_IterateTwoTypes(benchmark::State& state) {
  Registry r;
  for (int i = 0; i < kIterateCount; ++i) {
    const Entity e = r.create();
    r.emplace<Position>(e);
    r.emplace<Velocity>(e);
  }
  auto view = r.view<Position, Velocity>();
  for (auto _ : state) {
    view.each([](Position& p, Velocity& v) {
      p.x += v.dx;
      p.y += v.dy;
    });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kIterateCount));
}
BENCHMARK(BM_IterateTwoTypes);

// Adds up the published values; as the benchmark publishes 1, calls equals the number of calls
// received.
struct Listener {
  int calls = 0;
  void onValue(int v) { calls += v; }
};

void BM_SignalPublish(benchmark::State& state) {
  qor::ecs::Signal<void(int)> signal;
  qor::ecs::Sink sink{signal};
  // The vector has its full size before any listener is connected, so the listeners do not move
  // afterwards.
  std::vector<Listener> listeners(static_cast<std::size_t>(state.range(0)));
  for (auto& l : listeners) sink.connect<&Listener::onValue>(l);
  for (auto _ : state) {
    signal.publish(1);
    benchmark::ClobberMemory();
  }
  // An item is one listener call, not one publish: with 8 listeners a pass counts as 8 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_SignalPublish)->Arg(1)->Arg(8);

}  // namespace
