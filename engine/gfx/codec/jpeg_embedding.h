// JPEG files that a PDF can hold as they are: a reader's DCT decoding of
// the file gives the pixels the engine's own decoding gives it (before the
// engine turns them upright), so the document carries the file's bytes in
// place of its pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/gfx/codec/exif_orientation.h"

namespace qor::gfx {

struct JpegEmbedding {
  // The size of the stored picture (its frame header), before its EXIF
  // orientation turns it.
  int width = 0;
  int height = 0;
  // 1 (grey), 3 (RGB, as YCbCr or as RGB) or 4 (CMYK or YCCK).
  int components = 0;
  // Four components in Adobe's convention, which stores each ink
  // inverted: a PDF reads them through the decode array [1 0 1 0 1 0 1 0].
  bool invertedCmyk = false;
  // What the engine's decoding turns the stored picture by.
  ExifOrientation orientation = kUpright;
};

// What holding `file` in a PDF needs to know; nothing for a file that a
// reader might decode otherwise than the engine: not a baseline or
// progressive Huffman-coded JPEG of 8-bit samples (12-bit, arithmetic-
// coded, lossless, hierarchical), of 1, 3 or 4 components whose colour
// model libjpeg and a PDF reader take alike (three components that its
// markers make YCbCr for one and RGB for the other, four without Adobe's
// marker), with a frame of no height (a DNL marker's), or whose markers do
// not lead from its start through its scans to its end (truncated,
// lengths that run out of the file). Bytes after the end are left to the
// reader, as libjpeg leaves them.
std::optional<JpegEmbedding> jpegEmbedding(std::span<const std::uint8_t> file);

// A file that `jpegEmbedding` takes, without the fill bytes (0xFF, which
// any marker may have before it) before its frame header: the same
// picture, for a reader of its header that does not pass over them (Cairo
// 1.16 passes over only an even number before a marker, and holds the
// pixels of a file it cannot read). Nothing where there are none.
std::optional<std::vector<std::uint8_t>> jpegWithoutFillBeforeFrame(std::span<const std::uint8_t> file);

}  // namespace qor::gfx
