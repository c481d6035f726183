// A part of a picture's pixels: the columns [left, left + width) and rows
// [top, top + height).
#pragma once

namespace qor::gfx {

struct PixelRegion {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  // Whether the region is not empty and lies within a picture of
  // `pictureWidth` x `pictureHeight`.
  bool within(int pictureWidth, int pictureHeight) const {
    return width > 0 && height > 0 && left >= 0 && top >= 0 && left <= pictureWidth - width &&
           top <= pictureHeight - height;
  }
  bool operator==(const PixelRegion&) const = default;
};

}  // namespace qor::gfx
