#include "engine/gfx/codec/jpeg_dc_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qor::gfx {

namespace {

// 1 when the plane is as wide (or high) as the picture, 2 when half as
// wide, 0 otherwise.
int ratioOf(int plane, int picture) {
  if (plane == picture) return 1;
  return plane == (picture + 1) / 2 ? 2 : 0;
}

// Row `y` of the picture from a chroma plane: at 1/8 libjpeg upsamples
// without its fancy filter (it has no context rows at that scale), so a
// plane half as high gives each of its rows to two picture rows, and one
// half as wide each of its samples to two pixels.
void chromaRow(const JpegDcPicture& picture, const JpegDcPlane& plane, int y, std::uint8_t* out) {
  const int row = ratioOf(plane.height, picture.height) == 1 ? y : y / 2;
  const std::uint8_t* in = plane.samples.data() + std::size_t(row) * std::size_t(plane.width);
  if (ratioOf(plane.width, picture.width) == 1) {
    std::memcpy(out, in, std::size_t(picture.width));
    return;
  }
  for (int x = 0; x < picture.width; ++x) out[x] = in[x / 2];
}

std::uint8_t clampByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// libjpeg's YCbCr to RGB: its fixed-point constants (16 fraction bits) and
// rounding.
void yccToBgra(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int width,
               std::uint8_t* out) {
  constexpr int kHalf = 1 << 15;
  for (int x = 0; x < width; ++x, out += 4) {
    const int y = luma[x], b = cb[x] - 128, r = cr[x] - 128;
    out[0] = clampByte(y + ((116130 * b + kHalf) >> 16));
    out[1] = clampByte(y + ((-22554 * b + kHalf - 46802 * r) >> 16));
    out[2] = clampByte(y + ((91881 * r + kHalf) >> 16));
    out[3] = 255;
  }
}

}  // namespace

bool validJpegDcPicture(const JpegDcPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || (picture.planes.size() != 1 && picture.planes.size() != 3)) {
    return false;
  }
  for (std::size_t i = 0; i < picture.planes.size(); ++i) {
    const JpegDcPlane& plane = picture.planes[i];
    const bool same = plane.width == picture.width && plane.height == picture.height;
    if (plane.samples.size() != std::size_t(plane.width) * std::size_t(plane.height)) return false;
    if (i == 0 ? !same : ratioOf(plane.width, picture.width) == 0 || ratioOf(plane.height, picture.height) == 0) {
      return false;
    }
  }
  return true;
}

void jpegDcRow(const JpegDcPicture& picture, int y, std::uint8_t* out, std::span<std::uint8_t> scratch) {
  const std::uint8_t* luma = picture.planes[0].samples.data() + std::size_t(y) * std::size_t(picture.width);
  if (picture.planes.size() == 1) {
    for (int x = 0; x < picture.width; ++x, out += 4) {
      out[0] = out[1] = out[2] = luma[x];
      out[3] = 255;
    }
    return;
  }
  std::uint8_t* cb = scratch.data();
  std::uint8_t* cr = cb + picture.width + 1;
  chromaRow(picture, picture.planes[1], y, cb);
  chromaRow(picture, picture.planes[2], y, cr);
  yccToBgra(luma, cb, cr, picture.width, out);
}

}  // namespace qor::gfx
