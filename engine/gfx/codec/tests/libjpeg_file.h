// JPEG files written by libjpeg itself, for the tests' fixtures and as the
// reference the engine's own JPEG writing is held to.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace qor::gfx::testing {

// libjpeg's compressor writing to memory, set up with its defaults for a
// picture of `width` x `height` pixels of `components` in `space`.
class LibjpegCompressor {
 public:
  LibjpegCompressor(int width, int height, int components, J_COLOR_SPACE space) {
    cinfo.err = jpeg_std_error(&err_);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer_, &size_);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
  }
  LibjpegCompressor(const LibjpegCompressor&) = delete;
  LibjpegCompressor& operator=(const LibjpegCompressor&) = delete;
  ~LibjpegCompressor() {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer_);
  }

  // The file, once all its data is written.
  std::vector<std::uint8_t> finish() {
    jpeg_finish_compress(&cinfo);
    return {buffer_, buffer_ + size_};
  }

  jpeg_compress_struct cinfo{};

 private:
  jpeg_error_mgr err_{};
  unsigned char* buffer_ = nullptr;
  unsigned long size_ = 0;
};

// A JPEG of `width` x `height` pixels of `components` (1: grey, 3: RGB, 4:
// CMYK, which libjpeg stores with an Adobe marker)
// whose row y is `row(y)`, with libjpeg's defaults set up further by
// `configure` (between jpeg_set_defaults and the start).
inline std::vector<std::uint8_t> libjpegFile(int width, int height, int components,
                                             const std::function<const JSAMPLE*(int)>& row,
                                             const std::function<void(jpeg_compress_struct&)>& configure = {}) {
  LibjpegCompressor writer(width, height, components,
                           components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB);
  jpeg_compress_struct& cinfo = writer.cinfo;
  if (configure) configure(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[] = {const_cast<JSAMPLE*>(row(int(cinfo.next_scanline)))};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  return writer.finish();
}

// `file` with an EXIF segment of orientation `o` (big-endian TIFF, one entry)
// after its SOI.
inline std::vector<std::uint8_t> withOrientation(const std::vector<std::uint8_t>& file, std::uint8_t o) {
  const std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                             0,    1,    0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> out(file.begin(), file.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), file.begin() + 2, file.end());
  return out;
}

}  // namespace qor::gfx::testing
