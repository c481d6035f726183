// Feeds arbitrary bytes to the animated PNG chunk walk and, when it
// yields an animation, composes frames under a small decode budget. Built
// only with clang and libFuzzer (see scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/gfx/scale/image.h"
#include "engine/media/apng_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  const qor::gfx::DecodeLimits limits{.maxPixels = 1u << 20, .maxBytes = std::uint64_t(16) << 20};
  auto image = qor::media::loadAPNG(qor::types::Data(std::move(bytes), std::uint32_t(size)), limits.maxFrames);
  if (!image.hasValue()) return 0;
  auto container = qor::compute::APNGContainer::make(std::move(image.value()), limits);
  if (!container.hasValue()) return 0;
  for (double t : {0.0, 0.25, 0.1, 9.0}) (void)container.value()->getFrameSkImage(t);
  return 0;
}
