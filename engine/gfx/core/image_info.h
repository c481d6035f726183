// The description of a pixel buffer: size, pixel layout and alpha form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::gfx {

// Byte layouts of one pixel, in memory order.
enum class ColorType : std::uint8_t {
  Unknown,
  Alpha8,    // one byte of alpha
  RGBA8888,  // bytes R, G, B, A
  BGRA8888,  // bytes B, G, R, A (the drawing layer's own layout on little-endian machines)
  RGB888x,   // bytes R, G, B and an unused byte; always opaque
};

enum class AlphaType : std::uint8_t {
  Unknown,
  Opaque,    // every pixel is opaque
  Premul,    // colour channels are multiplied by alpha
  Unpremul,  // colour channels are independent of alpha
};

int bytesPerPixel(ColorType type);

struct ImageInfo {
  int width = 0;
  int height = 0;
  ColorType colorType = ColorType::Unknown;
  AlphaType alphaType = AlphaType::Unknown;

  static ImageInfo make(int width, int height, ColorType ct, AlphaType at) { return {width, height, ct, at}; }
  // The layer's own format: premultiplied BGRA (Cairo's ARGB32 on
  // little-endian machines).
  static ImageInfo makeN32Premul(int width, int height) {
    return {width, height, ColorType::BGRA8888, AlphaType::Premul};
  }

  bool isEmpty() const { return width <= 0 || height <= 0; }
  int bytesPerPixel() const { return gfx::bytesPerPixel(colorType); }
  std::size_t minRowBytes() const { return std::size_t(width > 0 ? width : 0) * bytesPerPixel(); }
  // Bytes of a buffer with `rowBytes` per row: SIZE_MAX when the size
  // overflows, 0 for an empty info.
  std::size_t computeByteSize(std::size_t rowBytes) const;
  // A known colour type, an alpha type that suits it, and a size that is
  // not negative.
  bool isValid() const;

  ImageInfo withDimensions(int w, int h) const { return {w, h, colorType, alphaType}; }

  bool operator==(const ImageInfo&) const = default;
};

}  // namespace qor::gfx
