// A view of pixels in memory: an `ImageInfo`, the address of the top-left
// pixel and the distance between rows. A pixmap owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/image_info.h"

namespace qor::gfx {

class Pixmap {
 public:
  Pixmap() = default;
  Pixmap(const ImageInfo& info, const void* addr, std::size_t rowBytes)
      : info_(info), addr_(addr), rowBytes_(rowBytes) {}

  const ImageInfo& info() const { return info_; }
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  const void* addr() const { return addr_; }
  void* writableAddr() const { return const_cast<void*>(addr_); }
  std::size_t rowBytes() const { return rowBytes_; }
  const std::uint8_t* row(int y) const { return static_cast<const std::uint8_t*>(addr_) + std::size_t(y) * rowBytes_; }

  // The pixel at (x, y) as an unpremultiplied colour; transparent black
  // outside the pixmap or without pixels.
  Color4f getColor(int x, int y) const;
  // The pixel at (x, y) as a premultiplied ARGB word (0 outside).
  std::uint32_t getPremulARGB(int x, int y) const;

  // Copies the rectangle at (srcX, srcY) of the destination's size into
  // `dst`, converting the layout and the alpha form. Parts outside this
  // pixmap are left unchanged in `dst`. False when either side has no pixels
  // or an invalid info, or the rectangle misses this pixmap.
  bool readPixels(const Pixmap& dst, int srcX = 0, int srcY = 0) const;

  // Sets every pixel to `color` (unpremultiplied).
  void erase(const Color4f& color) const;

 private:
  ImageInfo info_;
  const void* addr_ = nullptr;
  std::size_t rowBytes_ = 0;
};

}  // namespace qor::gfx
