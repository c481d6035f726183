/*
 * Compares the bytes an export will need with the available memory and answers with an error when
 * they do not fit. Nothing is allocated or reserved here.
 */
#include "engine/export/export_memory.h"

namespace qor::exports {

namespace {

// Sizes in doubles: exact for every size that could ever fit, and without
// overflow for the others.
bool fits(std::int64_t available, double bytes) { return available <= 0 || double(available) > bytes; }

}  // namespace

// At four bytes per pixel, 1000 x 500 needs 2,000,000 bytes. Exactly that much available is still
// refused, because `fits` asks for more.
std::optional<Error> checkCanvasMemory(std::int64_t available, bool cpuRendering, std::int32_t width,
                                       std::int32_t height) {
  if (!cpuRendering || fits(available, double(width) * double(height) * 4.0)) return std::nullopt;
  return Error(ErrorId::ENCODE_INSUFFICIENT_RESOURCES);
}

std::optional<Error> checkPixelBufferMemory(std::int64_t available, std::int32_t width, std::int32_t height,
                                            std::int32_t bytesPerPixel, std::int32_t buffers) {
  const double size = double(width) * double(height) * double(bytesPerPixel);
  // With 1000 x 1000 pixels of four bytes and two buffers, more than 8,000,000 bytes must be
  // available.
  if (fits(available, size) && fits(available, size * double(buffers))) return std::nullopt;
  return Error(ErrorId::ENCODE_OUTPUT_SIZE_INSUFFICIENT_RESOURCES,
               {{"width", std::int64_t(width)}, {"height", std::int64_t(height)}});
}

}  // namespace qor::exports
