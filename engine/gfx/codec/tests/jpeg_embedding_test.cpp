// Which JPEG files a PDF holds as they are: those whose DCT decoding in a
// reader gives the engine's pixels, told from their markers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/codec/jpeg_embedding.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"

namespace qor::gfx::jpeg_embedding_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::libjpegFile;
using testing::withOrientation;

// A 40 x 24 picture of `components` with libjpeg's defaults changed by
// `configure`.
Bytes picture(int components, const std::function<void(jpeg_compress_struct&)>& configure = {}) {
  std::vector<JSAMPLE> row(std::size_t(40 * components));
  return libjpegFile(
      40, 24, components,
      [&](int y) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE((i * 7 + std::size_t(y) * 11) & 0xFF);
        return row.data();
      },
      configure);
}

// Where the segment of `marker` begins (its 0xFF); npos without one.
std::size_t segmentAt(const Bytes& file, std::uint8_t marker) {
  for (std::size_t at = 2; at + 4 <= file.size();) {
    if (file[at + 1] == marker) return at;
    if (file[at + 1] == 0xDA) return std::string::npos;
    at += 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
  }
  return std::string::npos;
}

// `file` with the segment of `marker` left out.
Bytes without(Bytes file, std::uint8_t marker) {
  const std::size_t at = segmentAt(file, marker);
  EXPECT_NE(at, std::string::npos);
  const std::size_t length = 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
  file.erase(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + length));
  return file;
}

// `file` with the byte `offset` into the segment of `marker` set.
Bytes patched(Bytes file, std::uint8_t marker, std::size_t offset, std::uint8_t value) {
  const std::size_t at = segmentAt(file, marker);
  EXPECT_NE(at, std::string::npos);
  file[at + offset] = value;
  return file;
}


// `file` with an APP1 segment of EXIF data after its SOI that carries
// `thumbnail` after its TIFF header, as cameras store one.
Bytes withThumbnail(const Bytes& file, const Bytes& thumbnail) {
  Bytes body = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
  body.insert(body.end(), thumbnail.begin(), thumbnail.end());
  Bytes out(file.begin(), file.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, std::uint8_t((body.size() + 2) >> 8), std::uint8_t(body.size() + 2)});
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), file.begin() + 2, file.end());
  return out;
}

struct Case {
  std::string name;
  Bytes file;
  // What the file embeds as; nothing for one held as pixels.
  std::optional<JpegEmbedding> expected;
};

TEST(JpegEmbeddingTest, FilesReadersDecodeAsTheEngineDoesAreHeldAsTheyAre) {
  const auto rgbModel = [](jpeg_compress_struct& c) { jpeg_set_colorspace(&c, JCS_RGB); };
  const Bytes rgb = picture(3);
  const Bytes cmyk = picture(4);
  Bytes trailing = rgb;
  trailing.insert(trailing.end(), {0x00, 0x12, 0xFF, 0xD8});
  Bytes truncated(rgb.begin(), rgb.begin() + std::ptrdiff_t(rgb.size() * 2 / 3));
  const std::vector<Case> cases = {
      {"grey", picture(1), JpegEmbedding{40, 24, 1, false, 1}},
      {"YCbCr", rgb, JpegEmbedding{40, 24, 3, false, 1}},
      {"progressive", picture(3, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }),
       JpegEmbedding{40, 24, 3, false, 1}},
      {"RGB by Adobe's marker", picture(3, rgbModel), JpegEmbedding{40, 24, 3, false, 1}},
      {"CMYK with Adobe's marker", cmyk, JpegEmbedding{40, 24, 4, true, 1}},
      {"YCCK", picture(4, [](jpeg_compress_struct& c) { jpeg_set_colorspace(&c, JCS_YCCK); }),
       JpegEmbedding{40, 24, 4, true, 1}},
      {"turned a quarter", withOrientation(rgb, 6), JpegEmbedding{40, 24, 3, false, 6}},
      {"bytes after the end", trailing, JpegEmbedding{40, 24, 3, false, 1}},
      {"restart markers", picture(3, [](jpeg_compress_struct& c) { c.restart_interval = 1; }),
       JpegEmbedding{40, 24, 3, false, 1}},
      // A camera's thumbnail inside its EXIF segment, with a frame header
      // of its own: the segment is passed over whole.
      {"a thumbnail in the EXIF data", withThumbnail(rgb, picture(1)), JpegEmbedding{40, 24, 3, false, 1}},
      {"arithmetic-coded", picture(3, [](jpeg_compress_struct& c) { c.arith_code = TRUE; }), std::nullopt},
      // The frame header's marker and precision, as other encoders write
      // them.
      {"12-bit samples", patched(rgb, 0xC0, 4, 12), std::nullopt},
      {"extended sequential", patched(rgb, 0xC0, 1, 0xC1), std::nullopt},
      {"lossless", patched(rgb, 0xC0, 1, 0xC3), std::nullopt},
      {"height from a DNL marker", patched(patched(rgb, 0xC0, 5, 0), 0xC0, 6, 0), std::nullopt},
      {"CMYK without Adobe's marker", picture(4, [](jpeg_compress_struct& c) { c.write_Adobe_marker = FALSE; }),
       std::nullopt},
      // Component ids "R", "G", "B" without Adobe's marker: RGB to libjpeg,
      // YCbCr to a reader.
      {"RGB by its ids alone", patched(patched(patched(without(rgb, 0xE0), 0xC0, 10, 'R'), 0xC0, 13, 'G'), 0xC0, 16, 'B'),
       std::nullopt},
      // JFIF's marker and Adobe's saying RGB: libjpeg's versions differ.
      {"JFIF and Adobe's RGB", picture(3, [&](jpeg_compress_struct& c) {
         rgbModel(c);
         c.write_JFIF_header = TRUE;
       }),
       std::nullopt},
      {"truncated", truncated, std::nullopt},
      {"no JPEG", Bytes{0x89, 'P', 'N', 'G', 0, 0, 0, 0}, std::nullopt},
      {"a segment longer than the file", patched(rgb, 0xDB, 2, 0xFF), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = jpegEmbedding(c.file);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->width, c.expected->width);
    EXPECT_EQ(got->height, c.expected->height);
    EXPECT_EQ(got->components, c.expected->components);
    EXPECT_EQ(got->invertedCmyk, c.expected->invertedCmyk);
    EXPECT_EQ(int(got->orientation), int(c.expected->orientation));
  }
}

// Every prefix of a sound file but the whole is refused: the markers must
// reach the end of the image.
TEST(JpegEmbeddingTest, NoPrefixOfAFileIsHeld) {
  const Bytes file = picture(3, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
  ASSERT_TRUE(jpegEmbedding(file));
  for (std::size_t size = 0; size < file.size(); ++size) {
    EXPECT_FALSE(jpegEmbedding(std::span(file.data(), size))) << size << " of " << file.size() << " bytes";
  }
}

}  // namespace
}  // namespace qor::gfx::jpeg_embedding_test
