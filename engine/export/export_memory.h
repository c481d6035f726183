// Memory checks of a raster export, made before anything of the output's
// size is allocated. Available memory of 0 or less counts as unknown and
// never fails a check.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/result/result.h"

namespace qor::exports {

// Drawing on the CPU needs a canvas of width x height RGBA pixels:
// "ENCODE.INSUFFICIENT_RESOURCES" when the available memory is not larger.
std::optional<Error> checkCanvasMemory(std::int64_t available, bool cpuRendering, std::int32_t width,
                                       std::int32_t height);

// One pixel buffer of width x height x bytesPerPixel must fit, and so must
// `buffers` of them together (the buffer and its encoded copy, one more
// with a colour mask): "ENCODE.OUTPUT_SIZE_INSUFFICIENT_RESOURCES" naming
// the size otherwise.
std::optional<Error> checkPixelBufferMemory(std::int64_t available, std::int32_t width, std::int32_t height,
                                            std::int32_t bytesPerPixel, std::int32_t buffers);

}  // namespace qor::exports
