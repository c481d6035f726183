// Feeds arbitrary bytes to the engine's Lottie loading (the layer count, the
// image asset filter, then the animation library's parser, through the
// container the media loader makes for JSON files) under a small decode
// budget (64 layers among it), so that every animation that loads is
// small, and draws its first, middle and last frames, then frames out of
// order and out of range. Built only with clang and libFuzzer (see
// scripts/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/gfx/scale/image.h"
#include "engine/media/container_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_unique<std::byte[]>(size);
  std::memcpy(bytes.get(), data, size);
  const qor::gfx::DecodeLimits limits{
      .maxPixels = 1u << 16, .maxBytes = std::uint64_t(4) << 20, .maxFrames = 10000, .maxLottieLayers = 64};
  auto loaded = qor::compute::loadContainerBytes(qor::types::MimeType::Json,
                                                 qor::types::Data(std::move(bytes), std::uint32_t(size)), limits);
  if (!loaded.hasValue()) return 0;
  const auto& container = *loaded.value();
  if (!container.hasVideo()) return 0;
  (void)container.getVideoFrameCount();
  const double duration = container.getDuration();
  for (double t : {0.0, 0.5 * duration, duration - 1e-3, 0.1, duration, 2.5 * duration, -1.0}) {
    (void)container.getFrameSkImage(t);
  }
  return 0;
}
