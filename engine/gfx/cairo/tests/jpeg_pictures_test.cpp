// JPEG files drawn into a PDF go in as their own bytes, once each, as qpdf
// reads the document; files a reader might decode otherwise, and pictures
// of pixels, go in as pixels.
#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/tests/libjpeg_file.h"
#include "engine/gfx/scale/image.h"

namespace qor::gfx::jpeg_pictures_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::withOrientation;

// A w x h picture of `components` whose samples change along x and y.
Bytes jpegOf(int w, int h, int components, const std::function<void(jpeg_compress_struct&)>& configure = {}) {
  std::vector<JSAMPLE> row(std::size_t(w * components));
  return testing::libjpegFile(
      w, h, components,
      [&](int y) {
        for (int x = 0; x < w; ++x) {
          for (int c = 0; c < components; ++c) {
            row[std::size_t(x * components + c)] = JSAMPLE((x * 255 / w + c * 60 + y * 3) & 0xFF);
          }
        }
        return row.data();
      },
      configure);
}

// `file` with an APP1 segment of EXIF data of orientation `o` after its
// SOI whose TIFF data is followed by `thumbnail`, as cameras store one.
Bytes withThumbnail(const Bytes& file, std::uint8_t o, const Bytes& thumbnail) {
  Bytes body = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o,
                0, 0, 0, 0, 0, 0};
  body.insert(body.end(), thumbnail.begin(), thumbnail.end());
  Bytes out(file.begin(), file.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, std::uint8_t((body.size() + 2) >> 8), std::uint8_t(body.size() + 2)});
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), file.begin() + 2, file.end());
  return out;
}

std::shared_ptr<Image> imageOf(const Bytes& file) {
  auto image = makeImageFromEncoded(std::make_shared<const Bytes>(file));
  EXPECT_TRUE(image.has_value());
  return image ? *image : nullptr;
}

struct Picture {
  // A name, or the array of names unparsed ("[ /FlateDecode /DCTDecode ]").
  std::string filter;
  std::string colorSpace;
  std::string decode;
  int width = 0, height = 0, bits = 0;
  Bytes data;
};

// The document's pictures, as qpdf reads them.
std::vector<Picture> picturesOf(const Bytes& pdf) {
  QPDF reader;
  reader.processMemoryFile("document", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  EXPECT_TRUE(reader.getWarnings().empty());
  std::vector<Picture> pictures;
  for (QPDFObjectHandle object : reader.getAllObjects()) {
    if (!object.isStream()) continue;
    QPDFObjectHandle dict = object.getDict();
    if (!dict.getKey("/Subtype").isNameAndEquals("/Image")) continue;
    Picture p;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    p.filter = filter.isName() ? filter.getName() : filter.isArray() ? filter.unparse() : "";
    p.colorSpace = dict.getKey("/ColorSpace").isName() ? dict.getKey("/ColorSpace").getName() : "";
    p.decode = dict.hasKey("/Decode") ? dict.getKey("/Decode").unparse() : "";
    p.width = dict.getKey("/Width").getIntValueAsInt();
    p.height = dict.getKey("/Height").getIntValueAsInt();
    p.bits = dict.getKey("/BitsPerComponent").getIntValueAsInt();
    const auto raw = object.getRawStreamData();
    p.data.assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
    // The DCT filter's input behind a Flate filter: the data inflated.
    if (p.filter == "[ /FlateDecode /DCTDecode ]") {
      Bytes inflated(p.data.size() * 8 + 4096);
      uLongf size = uLongf(inflated.size());
      EXPECT_EQ(uncompress(inflated.data(), &size, p.data.data(), uLong(p.data.size())), Z_OK);
      inflated.resize(size);
      p.data = std::move(inflated);
    }
    pictures.push_back(std::move(p));
  }
  return pictures;
}

// Grey, RGB (upright and turned a quarter, the RGB file also as a second
// image over a copy of its bytes), CMYK JPEGs and a camera's file (turned
// half round, a thumbnail of another size in its EXIF data) drawn on two
// pages,
// scaled, turned and clipped, next to an arithmetic-coded JPEG and a
// picture of pixels: each held JPEG once, its bytes as they are, of its
// stored size and colour space (CMYK inverted through its decode array);
// the others as deflated pixels.
TEST(JpegPicturesTest, HeldJpegsAreTheirFilesOncePerDocument) {
  const Bytes grey = jpegOf(30, 20, 1);
  const Bytes rgb = jpegOf(48, 32, 3, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
  const Bytes turned = withOrientation(jpegOf(40, 24, 3), 6);
  const Bytes camera = withThumbnail(jpegOf(64, 40, 3), 3, jpegOf(16, 10, 3));
  const Bytes cmyk = jpegOf(36, 28, 4);
  const Bytes arithmetic = jpegOf(20, 20, 3, [](jpeg_compress_struct& c) { c.arith_code = TRUE; });
  // Opaque, so that it has no soft mask.
  std::vector<std::uint8_t> rgba(8 * 8 * 4, 180);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const auto pixels =
      Image::makeRasterCopy(Pixmap(ImageInfo::make(8, 8, ColorType::RGBA8888, AlphaType::Unpremul), rgba.data(), 32));
  const auto rgbImage = imageOf(rgb);
  const auto rgbAgain = imageOf(rgb);
  const auto turnedImage = imageOf(turned);
  ASSERT_TRUE(rgbImage && rgbAgain && turnedImage && pixels);
  ASSERT_EQ(turnedImage->width(), 24);
  const std::vector<std::shared_ptr<Image>> first = {imageOf(grey), rgbImage, turnedImage, imageOf(cmyk),
                                                     imageOf(arithmetic)};
  const auto cameraImage = imageOf(camera);
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = doc->beginPage(400, 300);
  ASSERT_TRUE(page);
  float x = 10;
  for (const auto& image : first) {
    ASSERT_TRUE(image);
    page->drawImageRect(image, {0, 0, float(image->width()), float(image->height())}, {x, 10, x + 60, 60}, {});
    x += 70;
  }
  page->drawImageRect(pixels, {0, 0, 8, 8}, {10, 100, 50, 140}, {});
  page->save();
  page->rotate(20);
  page->clipRect({100, 100, 160, 140}, ClipOp::Intersect, true);
  page->drawImageRect(rgbImage, {0, 0, 48, 32}, {90, 90, 200, 170}, {});
  page->restore();
  doc->endPage();
  page = doc->beginPage(200, 200);
  ASSERT_TRUE(page);
  page->drawImageRect(rgbAgain, {0, 0, 48, 32}, {0, 0, 96, 64}, {});
  page->drawImageRect(turnedImage, {0, 0, 24, 40}, {100, 0, 124, 40}, {});
  ASSERT_TRUE(cameraImage);
  page->drawImageRect(cameraImage, {0, 0, 64, 40}, {0, 100, 128, 180}, {});
  doc->endPage();
  auto pdf = doc->close();
  ASSERT_TRUE(pdf.has_value()) << pdf.error();

  std::map<std::string, int> held;
  int deflated = 0;
  for (const Picture& p : picturesOf(*pdf)) {
    if (p.filter != "/DCTDecode") {
      EXPECT_EQ(p.filter, "/FlateDecode");
      ++deflated;
      continue;
    }
    EXPECT_EQ(p.bits, 8);
    const std::string name = p.data == grey     ? "grey"
                             : p.data == rgb    ? "rgb"
                             : p.data == turned ? "turned"
                             : p.data == cmyk   ? "cmyk"
                             : p.data == camera ? "camera"
                                                : "other";
    ++held[name];
    if (name == "grey") {
      EXPECT_EQ(p.colorSpace, "/DeviceGray");
    }
    if (name == "rgb" || name == "turned" || name == "camera") {
      EXPECT_EQ(p.colorSpace, "/DeviceRGB");
    }
    if (name == "cmyk") {
      EXPECT_EQ(p.colorSpace, "/DeviceCMYK");
    }
    EXPECT_EQ(p.decode, name == "cmyk" ? "[ 1 0 1 0 1 0 1 0 ]" : "") << name;
    // The stored picture's size: the turned file is 40 x 24 as stored.
    const std::map<std::string, std::pair<int, int>> sizes = {
        {"grey", {30, 20}}, {"rgb", {48, 32}}, {"turned", {40, 24}}, {"cmyk", {36, 28}}, {"camera", {64, 40}}};
    if (sizes.contains(name)) {
      EXPECT_EQ(std::make_pair(p.width, p.height), sizes.at(name)) << name;
    }
  }
  EXPECT_EQ(held, (std::map<std::string, int>{{"camera", 1}, {"cmyk", 1}, {"grey", 1}, {"rgb", 1}, {"turned", 1}}));
  EXPECT_EQ(deflated, 2) << "the arithmetic-coded file and the pixels";
}

// One JPEG file drawn on the pages of a document in every sampling the
// drawings use (nearest, linear, linear from its mipmap levels at sizes
// that pick several of them) and at every size, each page at a size of its
// own and the file large enough for reduced levels, also a few points
// large: the file's bytes go in once for the whole document.
TEST(JpegPicturesTest, AFileDrawnInEverySamplingAndSizeIsHeldOnce) {
  const Bytes photo = jpegOf(640, 480, 3);
  const auto image = imageOf(photo);
  ASSERT_TRUE(image);
  const std::vector<SamplingOptions> samplings = {SamplingOptions{}, SamplingOptions::linear(),
                                                  SamplingOptions::linearMipmapped()};
  const std::vector<float> widths = {600, 320, 75, 12, 3};
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  for (int pageIndex = 0; pageIndex < 2; ++pageIndex) {
    Canvas* page = doc->beginPage(700 - 50 * pageIndex, 600);
    ASSERT_TRUE(page);
    float y = 0;
    for (const float width : widths) {
      float x = 0;
      for (const SamplingOptions& sampling : samplings) {
        page->drawImageRect(image, {0, 0, 640, 480}, {x, y, x + width, y + width * 0.75f}, sampling);
        x += std::min(width, 200.0f) + 2;
      }
      y += std::min(width, 150.0f) * 0.75f + 2;
    }
    // A few points far from the page's origin, where a point is hundreds
    // of the picture's pixels and the corners land a little off its edges
    // in single precision: the picture, not its edge pixels repeated.
    page->drawImageRect(image, {0, 0, 640, 480}, {640.3f, 570.1f, 641.3f, 570.85f}, SamplingOptions::linear());
    doc->endPage();
  }
  auto pdf = doc->close();
  ASSERT_TRUE(pdf.has_value()) << pdf.error();
  int held = 0;
  for (const Picture& p : picturesOf(*pdf)) {
    EXPECT_EQ(p.filter, "/DCTDecode") << p.width << " x " << p.height << " of pixels";
    held += p.data == photo ? 1 : 0;
  }
  EXPECT_EQ(held, 1);
}

// `file` with `inserted` placed before the segment of `marker` (after its
// SOI for 0xD8).
Bytes insertedBefore(const Bytes& file, std::uint8_t marker, const Bytes& inserted) {
  std::size_t at = 2;
  while (marker != 0xD8 && file[at + 1] != marker) {
    EXPECT_NE(file[at + 1], 0xDA) << "no segment " << int(marker) << " before the scan";
    at += 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
  }
  Bytes out(file.begin(), file.begin() + std::ptrdiff_t(at));
  out.insert(out.end(), inserted.begin(), inserted.end());
  out.insert(out.end(), file.begin() + std::ptrdiff_t(at), file.end());
  return out;
}

// A comment segment (COM) of `text`.
Bytes comment(const std::string& text) {
  Bytes segment = {0xFF, 0xFE, std::uint8_t((text.size() + 2) >> 8), std::uint8_t(text.size() + 2)};
  segment.insert(segment.end(), text.begin(), text.end());
  return segment;
}

// Files whose segments hold what reads as PDF syntax (the header of the
// document information's object with its producer, the end of a stream
// and a resource dictionary with a repeat, a page's /MediaBox), or that
// have fill bytes before their markers (which T.81 allows, and Cairo
// passes over only in even numbers), each drawn on a page and on a second
// one of no whole size: the document holds the file's own bytes, once,
// as a DCT-encoded picture, and the second page its exact size.
TEST(JpegPicturesTest, AFileIsHeldAsItsBytesWhateverItsSegmentsHold) {
  const Bytes rgb = jpegOf(48, 32, 3);
  std::string producers;
  for (int object = 1; object <= 30; ++object) producers += "\n" + std::to_string(object) + " 0 obj\n/Producer (x)";
  const Bytes fill = {0xFF};
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"producer entries in a comment", insertedBefore(rgb, 0xD8, comment(producers))},
      {"a resource dictionary after an end of stream in a comment",
       insertedBefore(rgb, 0xD8, comment("endstream\n/XObject << /x7 7 0 R /x7 7 0 R >>\n"))},
      {"a page size in a comment", insertedBefore(rgb, 0xD8, comment("/MediaBox [ 0 0 101 81.000977 ]"))},
      {"a fill byte after the SOI", insertedBefore(rgb, 0xD8, fill)},
      {"three fill bytes after the SOI", insertedBefore(rgb, 0xD8, {0xFF, 0xFF, 0xFF})},
      {"a fill byte before the quantisation tables", insertedBefore(rgb, 0xDB, fill)},
      {"a fill byte before the frame header", insertedBefore(rgb, 0xC0, fill)},
      {"a fill byte before the Huffman tables", insertedBefore(rgb, 0xC4, fill)},
      {"a fill byte before the scan", insertedBefore(rgb, 0xDA, fill)},
      {"fill bytes before a comment and the frame header",
       insertedBefore(insertedBefore(insertedBefore(rgb, 0xC0, fill), 0xD8, comment("hello")), 0xD8, fill)},
  };
  // Each case on its own, so that one that fails stops only itself.
  const auto check = [](const Bytes& file) {
    const auto image = imageOf(file);
    ASSERT_TRUE(image);
    auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
    for (const auto& [w, h] : {std::pair(200.0f, 150.0f), std::pair(100.5f, 80.25f)}) {
      Canvas* page = doc->beginPage(w, h);
      ASSERT_TRUE(page);
      page->drawImageRect(image, {0, 0, 48, 32}, {10, 10, 58, 42}, {});
      doc->endPage();
    }
    auto pdf = doc->close();
    ASSERT_TRUE(pdf.has_value()) << pdf.error();
    const std::vector<Picture> pictures = picturesOf(*pdf);
    ASSERT_EQ(pictures.size(), 1u);
    // A file that holds the keyword that ends a stream goes in deflated,
    // so that no reader stops its data there.
    const std::string_view end = "endstream";
    const bool holdsEnd = std::search(file.begin(), file.end(), end.begin(), end.end()) != file.end();
    EXPECT_EQ(pictures[0].filter, holdsEnd ? "[ /FlateDecode /DCTDecode ]" : "/DCTDecode");
    EXPECT_EQ(std::make_pair(pictures[0].width, pictures[0].height), std::make_pair(48, 32));
    EXPECT_TRUE(pictures[0].data == file) << pictures[0].data.size() << " bytes for a file of " << file.size();
    QPDF reader;
    reader.processMemoryFile("document", reinterpret_cast<const char*>(pdf->data()), pdf->size());
    std::vector<QPDFObjectHandle> pages = reader.getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].getKey("/MediaBox").unparse(), "[ 0 0 100.5 80.25 ]");
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    check(file);
  }
}

// A file and copies of it that differ only in fill bytes before their
// markers, on one page and on a page each, and a CMYK file whose comment
// holds the keyword that ends a stream: each picture is its own file's
// bytes, once (the copies Cairo was given without the fill bytes were all
// the plain file, and every picture came out as the first copy), the CMYK
// one behind a Flate filter and inverted through its decode array.
TEST(JpegPicturesTest, CopiesThatDifferInFillBytesAreEachTheirOwnFile) {
  const Bytes rgb = jpegOf(40, 24, 3);
  const Bytes fill = {0xFF};
  const std::vector<Bytes> files = {rgb, insertedBefore(rgb, 0xD8, fill), insertedBefore(rgb, 0xD8, {0xFF, 0xFF}),
                                    insertedBefore(rgb, 0xC0, fill),
                                    insertedBefore(jpegOf(40, 24, 4), 0xD8, comment("\nendstream\nendobj\n"))};
  for (const bool pageEach : {false, true}) {
    SCOPED_TRACE(pageEach ? "a page each" : "one page");
    auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
    Canvas* page = doc->beginPage(300, 60);
    ASSERT_TRUE(page);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (pageEach && i > 0) {
        doc->endPage();
        page = doc->beginPage(300, 60);
        ASSERT_TRUE(page);
      }
      const float left = pageEach ? 10.0f : 10.0f + 50.0f * float(i);
      page->drawImageRect(imageOf(files[i]), {0, 0, 40, 24}, {left, 10, left + 40, 34}, {});
    }
    doc->endPage();
    auto pdf = doc->close();
    ASSERT_TRUE(pdf.has_value()) << pdf.error();
    const std::vector<Picture> pictures = picturesOf(*pdf);
    ASSERT_EQ(pictures.size(), files.size());
    std::vector<int> held(files.size(), 0);
    for (const Picture& p : pictures) {
      const auto found = std::find(files.begin(), files.end(), p.data);
      ASSERT_NE(found, files.end()) << p.data.size() << " bytes of no file";
      ++held[std::size_t(found - files.begin())];
      const bool cmyk = found == files.end() - 1;
      EXPECT_EQ(p.filter, cmyk ? "[ /FlateDecode /DCTDecode ]" : "/DCTDecode");
      EXPECT_EQ(p.decode, cmyk ? "[ 1 0 1 0 1 0 1 0 ]" : "");
    }
    EXPECT_EQ(held, std::vector<int>(files.size(), 1));
  }
}

// An SVG document holds pixels, as before.
TEST(JpegPicturesTest, AnSvgHoldsPixels) {
  const Bytes rgb = jpegOf(16, 16, 3);
  auto doc = DocumentWriter::make(DocumentWriter::Kind::SVG);
  Canvas* page = doc->beginPage(100, 100);
  ASSERT_TRUE(page);
  page->drawImageRect(imageOf(rgb), {0, 0, 16, 16}, {0, 0, 50, 50}, {});
  auto svg = doc->close();
  ASSERT_TRUE(svg.has_value());
  const std::string text(svg->begin(), svg->end());
  EXPECT_EQ(text.find("image/jpeg"), std::string::npos);
  EXPECT_NE(text.find("image/png"), std::string::npos);
}

}  // namespace
}  // namespace qor::gfx::jpeg_pictures_test
