// The picture of a DC-only JPEG decode (jpeg_dc_scan.h) as BGRA rows: the
// luma plane's samples are the pixels; chroma planes of half the luma's
// width or height are brought to its grid as libjpeg's decode at 1/8 brings
// them, each sample repeated over two pixels, then YCbCr becomes RGB with
// libjpeg's integer constants.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qor::gfx {

struct JpegDcPlane {
  std::vector<std::uint8_t> samples;
  int width = 0;
  int height = 0;
};

struct JpegDcPicture {
  int width = 0;
  int height = 0;
  // Y alone, or Y, Cb and Cr. Y is width x height; a chroma plane is too,
  // or half as wide or as high (rounded up), or both.
  std::vector<JpegDcPlane> planes;
};

// Whether the planes are laid out as JpegDcPicture says.
bool validJpegDcPicture(const JpegDcPicture& picture);

// Row `y` of the valid `picture` as BGRA into `out` (width pixels);
// `scratch` holds at least 2 x width + 2 bytes.
void jpegDcRow(const JpegDcPicture& picture, int y, std::uint8_t* out, std::span<std::uint8_t> scratch);

}  // namespace qor::gfx
