// The images the engine draws, whatever they were made from: raster pixels,
// an SVG document or a Lottie animation frame. Callers branch on the type.
#pragma once

#include <cstdint>

namespace qor::compute {

// No image kind has the value 2.
enum class ImageType : std::int32_t { Raster = 0, SVG = 1, Lottie = 3 };

class IImage {
 public:
  virtual ~IImage() = default;
  virtual ImageType getType() const = 0;
  // Size in pixels.
  virtual float getWidth() const = 0;
  virtual float getHeight() const = 0;
};

}  // namespace qor::compute
