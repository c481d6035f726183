/*
 * Sizes and allocates buffers for reading an image back, and leaves the copying to the derived
 * class's readPixelsInto.
 */
#include "engine/compute/offscreen_context.h"

#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace qor::compute {

std::uint32_t IOffscreenContext::pixelBufferSize(std::uint32_t width, std::uint32_t height) {
  // In 32 bits, 40000 x 40000 x 4 would wrap from 6400000000 to 2105032704 and pass the check
  // below.
  const std::uint64_t bytes = std::uint64_t{width} * std::uint64_t{height} * 4u;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return 0;
  return static_cast<std::uint32_t>(bytes);
}

types::Data IOffscreenContext::createPixelBuffer() {
  const std::uint32_t size = pixelBufferSize(getWidth(), getHeight());
  if (size == 0) return types::Data();
  // Sizes come from the host: memory that cannot be had gives no storage.
  std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[size]);
  if (!bytes) return types::Data();
  return types::Data(std::move(bytes), size);
}

types::Data IOffscreenContext::readPixels() {
  types::Data buffer = createPixelBuffer();
  // The buffer may have no storage here, which implementations have to accept.
  readPixelsInto(buffer);
  return buffer;
}

}  // namespace qor::compute
