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

// Row `y` of a chroma plane of the same height, upsampled across by 2 when
// it is half as wide: each output sample 3/4 of the nearest input and 1/4
// of the one beyond it (the edge sample itself at the edges).
void acrossRow(const std::uint8_t* in, int width, int across, std::uint8_t* out) {
  if (across == 1) {
    std::memcpy(out, in, std::size_t(width));
    return;
  }
  for (int c = 0; c < width; ++c) {
    const int left = in[std::max(c - 1, 0)], right = in[std::min(c + 1, width - 1)], near = 3 * in[c];
    out[2 * c] = std::uint8_t((near + left + 1) >> 2);
    out[2 * c + 1] = std::uint8_t((near + right + 2) >> 2);
  }
}

// Row `y` of the picture from a chroma plane half as high: the column sums
// of 3 x the nearest row and the one beyond it (the edge rows repeat),
// then across as libjpeg's two-way fancy upsampling rounds them.
void downAndAcrossRow(const JpegDcPlane& plane, int y, int across, std::uint8_t* out) {
  const int nearRow = y / 2;
  const int farRow = (y & 1) ? std::min(nearRow + 1, plane.height - 1) : std::max(nearRow - 1, 0);
  const std::uint8_t* nearIn = plane.samples.data() + std::size_t(nearRow) * std::size_t(plane.width);
  const std::uint8_t* farIn = plane.samples.data() + std::size_t(farRow) * std::size_t(plane.width);
  const int width = plane.width;
  if (across == 1) {
    const int bias = (y & 1) ? 2 : 1;
    for (int c = 0; c < width; ++c) out[c] = std::uint8_t((3 * nearIn[c] + farIn[c] + bias) >> 2);
    return;
  }
  auto sum = [&](int c) { return 3 * nearIn[c] + farIn[c]; };
  for (int c = 0; c < width; ++c) {
    const int near = 3 * sum(c);
    out[2 * c] = std::uint8_t((near + sum(std::max(c - 1, 0)) + 8) >> 4);
    out[2 * c + 1] = std::uint8_t((near + sum(std::min(c + 1, width - 1)) + 7) >> 4);
  }
}

void chromaRow(const JpegDcPicture& picture, const JpegDcPlane& plane, int y, std::uint8_t* out) {
  const int across = ratioOf(plane.width, picture.width);
  if (ratioOf(plane.height, picture.height) == 1) {
    acrossRow(plane.samples.data() + std::size_t(y) * std::size_t(plane.width), plane.width, across, out);
  } else {
    downAndAcrossRow(plane, y, across, out);
  }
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
