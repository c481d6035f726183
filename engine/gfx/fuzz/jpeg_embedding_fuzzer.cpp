// Feeds arbitrary bytes to the reading of JPEG files that a PDF holds as
// they are (codec/jpeg_embedding.h), and carries what it takes on into a
// document: a file it takes that the engine decodes (within a small
// budget) is drawn on two PDF pages, and the document must finish, read
// (its cross-reference table pointing at its objects) and hold the file's
// bytes unchanged, once, as a DCT-encoded picture of the size the reading
// gave (deflated before its DCT filter where they hold "endstream"). Checks besides that a file it takes states a sound size and
// colour model, and that the engine's decoding of it has the upright size
// the orientation gives. Built only with clang and libFuzzer (see
// scripts/fuzz.sh).
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes libjpeg's grey, RGB, progressive and CMYK files (one with an EXIF
// orientation, one with a comment of what reads as PDF syntax, one with
// fill bytes before its markers) into <dir> as a starting corpus, and
// exits.
#include <jpeglib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/jpeg_embedding.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"
#include "engine/gfx/codec/zlib_stream.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/scale/image.h"

namespace {

using namespace qor::gfx;

void writeSeeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::vector<JSAMPLE> row(24 * 4);
  const auto rows = [&](int y) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE(i * 9 + std::size_t(y) * 5);
    return row.data();
  };
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      std::streamsize(bytes.size()));
  };
  write("grey.jpg", testing::libjpegFile(24, 16, 1, rows));
  const auto rgb = testing::libjpegFile(24, 16, 3, rows);
  write("rgb.jpg", rgb);
  write("progressive.jpg", testing::libjpegFile(24, 16, 3, rows, [](jpeg_compress_struct& c) {
          jpeg_simple_progression(&c);
        }));
  write("cmyk.jpg", testing::libjpegFile(24, 16, 4, rows));
  // Turned a quarter by its EXIF data (big-endian TIFF, one entry).
  std::vector<std::uint8_t> turned(rgb.begin(), rgb.begin() + 2);
  const std::vector<std::uint8_t> exif = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                          0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  turned.insert(turned.end(), exif.begin(), exif.end());
  turned.insert(turned.end(), rgb.begin() + 2, rgb.end());
  write("turned.jpg", turned);
  // What a fuzzing run found: a comment that holds the header of an
  // object with a producer entry (the document information's object was
  // once looked for by such bytes, and the file blanked from there on), a
  // stream's end before a resource dictionary and a page size, and a fill
  // byte after the SOI (which Cairo does not pass over).
  std::string text;
  for (int object = 1; object <= 16; ++object) text += "\n" + std::to_string(object) + " 0 obj\n/Producer (";
  text += "\nendstream\n/XObject << /x5 5 0 R /x5 5 0 R >>\n/MediaBox [ 0 0 1 1 ]";
  std::vector<std::uint8_t> commented(rgb.begin(), rgb.begin() + 2);
  commented.insert(commented.end(), {0xFF, 0xFE, std::uint8_t((text.size() + 2) >> 8), std::uint8_t(text.size() + 2)});
  commented.insert(commented.end(), text.begin(), text.end());
  commented.insert(commented.end(), rgb.begin() + 2, rgb.end());
  write("pdf-syntax-comment.jpg", commented);
  std::vector<std::uint8_t> filled(rgb.begin(), rgb.begin() + 2);
  filled.push_back(0xFF);
  filled.insert(filled.end(), rgb.begin() + 2, rgb.end());
  write("fill-byte.jpg", filled);
}

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const std::span<const std::uint8_t> file(data, size);
  const auto embedding = jpegEmbedding(file);
  if (!embedding) return 0;
  check(embedding->width > 0 && embedding->height > 0 && embedding->width <= 65535 && embedding->height <= 65535);
  check(embedding->components == 1 || embedding->components == 3 || embedding->components == 4);
  check(embedding->invertedCmyk == (embedding->components == 4));
  check(embedding->orientation >= 1 && embedding->orientation <= 8);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  auto image = makeImageFromEncoded(bytes, DecodeLimits{.maxPixels = 1 << 18, .maxBytes = 16 << 20});
  if (!image || !(*image)->bitmap()) return 0;
  const bool swaps = swapsSides(embedding->orientation);
  check((*image)->width() == (swaps ? embedding->height : embedding->width));
  check((*image)->height() == (swaps ? embedding->width : embedding->height));

  // On a page, and on one of no whole size (whose exact size the finished
  // document gets back).
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  const float w = float((*image)->width()), h = float((*image)->height());
  for (const float side : {200.0f, 100.5f}) {
    Canvas* page = doc->beginPage(side, side);
    check(page != nullptr);
    page->drawImageRect(*image, {0, 0, w, h}, {10, 10, side - 10, side - 10}, {});
    doc->endPage();
  }
  auto pdf = doc->close();
  check(pdf.has_value());
  const std::string_view text(reinterpret_cast<const char*>(pdf->data()), pdf->size());
  check(OriginalObjects::read(text).has_value());
  // The file's bytes, once, as a DCT-encoded picture of its stored size;
  // where they hold "endstream", deflated before the DCT filter (at the
  // level the document uses), or as hexadecimal digits where the deflated
  // bytes hold it too.
  const std::string_view jpeg(reinterpret_cast<const char*>(data), size);
  std::string_view held = jpeg;
  const ZlibStream deflated = zlibStream(6, file);
  const std::string_view packed(reinterpret_cast<const char*>(deflated.bytes.get()), deflated.size);
  if (jpeg.find("endstream") != std::string_view::npos) {
    const bool hex = deflated.size == 0 || packed.find("endstream") != std::string_view::npos;
    check(text.find(hex ? "/Filter[/ASCIIHexDecode/DCTDecode]" : "/Filter[/FlateDecode/DCTDecode]") !=
          std::string_view::npos);
    if (!hex) held = packed;
  }
  const std::size_t at = text.find(held);
  check(at != std::string_view::npos && text.find(held, at + 1) == std::string_view::npos);
  check(text.find("/DCTDecode") != std::string_view::npos);
  check(text.find("/Width " + std::to_string(embedding->width)) != std::string_view::npos);
  check(text.find("/Height " + std::to_string(embedding->height)) != std::string_view::npos);
  return 0;
}
