// JPEG files written by libjpeg itself, for the tests' fixtures and as the
// reference the engine's own JPEG writing is held to.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace qor::gfx::testing {

// A JPEG of `width` x `height` pixels of `components` (1: grey, 3: RGB, 4:
// CMYK, which libjpeg stores with an Adobe marker)
// whose row y is `row(y)`, with libjpeg's defaults set up further by
// `configure` (between jpeg_set_defaults and the start).
inline std::vector<std::uint8_t> libjpegFile(int width, int height, int components,
                                             const std::function<const JSAMPLE*(int)>& row,
                                             const std::function<void(jpeg_compress_struct&)>& configure = {}) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (configure) configure(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[] = {const_cast<JSAMPLE*>(row(int(cinfo.next_scanline)))};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace qor::gfx::testing
