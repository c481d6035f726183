// Feeds arbitrary bytes to the GIF container under a small decode budget
// and composes frames at several times, in and out of order. Built only
// with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/gfx/scale/image.h"
#include "engine/media/gif_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  const qor::gfx::DecodeLimits limits{.maxPixels = 1u << 20, .maxBytes = std::uint64_t(16) << 20};
  auto loaded = qor::compute::GIFContainer::load(qor::types::Data(std::move(bytes), std::uint32_t(size)), limits);
  if (!loaded.hasValue()) return 0;
  for (double t : {0.0, 0.35, 0.1, 2.5, -1.0}) (void)loaded.value()->getFrameSkImage(t);
  return 0;
}
