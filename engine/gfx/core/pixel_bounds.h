// A device rectangle of whole pixels.
#pragma once

namespace qor::gfx {

// [left, right) x [top, bottom) in device pixels.
struct PixelBounds {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

}  // namespace qor::gfx
