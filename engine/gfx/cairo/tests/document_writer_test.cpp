#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/effects/drop_shadow_image_filter.h"
#include "engine/gfx/scale/image.h"

namespace qor::gfx {
namespace {

std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(DocumentWriterTest, PdfPages) {
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = doc->beginPage(200, 100);
  ASSERT_TRUE(page);
  EXPECT_EQ(doc->beginPage(10, 10), nullptr);  // one page at a time
  page->drawRect({10, 10, 50, 50}, Paint(Color4f{1, 0, 0, 1}));
  doc->endPage();
  ASSERT_TRUE(doc->beginPage(300, 300));
  doc->endPage();
  auto bytes = doc->close();
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const std::string pdf = text(*bytes);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 200 100 ]"), std::string::npos);
  EXPECT_FALSE(doc->close().has_value());
  EXPECT_EQ(doc->beginPage(10, 10), nullptr);
}

// Every key of a resource dictionary, in order ("/x6", "/x7", ...).
std::vector<std::string> xobjectKeys(const std::string& pdf, std::size_t from) {
  std::vector<std::string> keys;
  const std::size_t open = pdf.find("/XObject <<", from);
  const std::size_t close = pdf.find(">>", open);
  for (std::size_t at = pdf.find('/', open + 2); at < close; at = pdf.find('/', at + 1)) {
    keys.push_back(pdf.substr(at, pdf.find(' ', at) - at));
  }
  return keys;
}

// One picture drawn three times on a page and once on another: each page
// names it once in its resources, the file stays as long as Cairo wrote it,
// and both pages still show it.
TEST(DocumentWriterTest, APagesResourcesNameEachPictureOnce) {
  std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
  auto image = Image::makeRasterCopy(Pixmap(ImageInfo::make(4, 4, ColorType::RGBA8888, AlphaType::Unpremul),
                                            rgba.data(), 16));
  ASSERT_TRUE(image);
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = doc->beginPage(200, 100);
  ASSERT_TRUE(page);
  for (float x : {0.0f, 60.0f, 120.0f}) page->drawImageRect(image, {0, 0, 4, 4}, {x, 0, x + 40, 40}, {});
  doc->endPage();
  page = doc->beginPage(200, 100);
  ASSERT_TRUE(page);
  page->drawImageRect(image, {0, 0, 4, 4}, {0, 0, 40, 40}, {});
  doc->endPage();
  auto bytes = doc->close();
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const std::string pdf = text(*bytes);
  std::size_t dictionaries = 0;
  for (std::size_t at = pdf.find("/XObject <<"); at != std::string::npos; at = pdf.find("/XObject <<", at + 1)) {
    const std::vector<std::string> keys = xobjectKeys(pdf, at);
    ASSERT_EQ(keys.size(), 1u) << pdf.substr(at, 200);
    ++dictionaries;
  }
  EXPECT_GE(dictionaries, 2u);
  // The cross-reference table still points at each object.
  const std::size_t table = pdf.rfind("\nxref\n");
  ASSERT_NE(table, std::string::npos);
  std::size_t entries = 0;
  for (std::size_t at = pdf.find("\n", pdf.find("\n", table + 6) + 1); at + 20 < pdf.size(); at += 20) {
    const std::string entry = pdf.substr(at + 1, 20);
    if (entry.size() < 18 || entry[17] != 'n') break;
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(pdf[offset]))) << "object at " << offset;
    EXPECT_NE(pdf.substr(offset, 30).find(" 0 obj"), std::string::npos) << pdf.substr(offset, 30);
    ++entries;
  }
  EXPECT_GT(entries, 3u);
}

TEST(DocumentWriterTest, SvgHasOnePageAndBadSizesFail) {
  auto doc = DocumentWriter::make(DocumentWriter::Kind::SVG);
  EXPECT_EQ(doc->beginPage(0, 10), nullptr);
  EXPECT_EQ(doc->beginPage(NAN, 10), nullptr);
  Canvas* page = doc->beginPage(40, 30);
  ASSERT_TRUE(page);
  Paint p(Color4f{0, 0, 1, 1});
  p.setBlender(Blender::custom(CustomBlendMode::Divide));  // drawn source-over on vector pages
  page->drawCircle({20, 15}, 10, p);
  doc->endPage();
  EXPECT_EQ(doc->beginPage(40, 30), nullptr);
  auto bytes = doc->close();
  ASSERT_TRUE(bytes.has_value());
  const std::string svg = text(*bytes);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"40px\" height=\"30px\" viewBox=\"0 0 40 30\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("fill:rgb(0%,0%,100%)"), std::string::npos) << svg;
  EXPECT_FALSE(DocumentWriter::make(DocumentWriter::Kind::SVG)->close().has_value());  // an SVG is one page
}

// A PDF that began no page is the document without pages, with its title
// and creator, the same bytes each time.
TEST(DocumentWriterTest, PdfWithoutPages) {
  const auto closeEmpty = [] {
    auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
    doc->setInfo("Caf\xc3\xa9", "VELMAR");
    return doc->close();
  };
  auto bytes = closeEmpty();
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const std::string pdf = text(*bytes);
  EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.5\n");
  EXPECT_NE(pdf.find("/Count 0 /Kids [ ]"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/Creator (VELMAR)"), std::string::npos) << pdf;
  // "Café" in the PDF's own text encoding.
  EXPECT_NE(pdf.find("/Title <436166e9>"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  EXPECT_EQ(closeEmpty(), bytes);
}

// A page has no pixels of its own: a filtered layer is rasterised, so a
// shadow-only layer leaves an image of the shadow and none of its vector
// content.
TEST(DocumentWriterTest, FilteredLayersBecomeImagesOnPages) {
  for (const auto kind : {DocumentWriter::Kind::SVG, DocumentWriter::Kind::PDF}) {
    auto doc = DocumentWriter::make(kind);
    Canvas* page = doc->beginPage(60, 40);
    ASSERT_TRUE(page);
    Paint layer;
    layer.setImageFilter(DropShadowImageFilter::make(4, 4, 1, 1, Color4f{0, 0, 1, 1}, true));
    page->saveLayer(nullptr, &layer);
    page->drawRect({10, 10, 30, 30}, Paint(Color4f{1, 0, 0, 1}));
    page->restore();
    doc->endPage();
    auto bytes = doc->close();
    ASSERT_TRUE(bytes.has_value());
    const std::string out = text(*bytes);
    if (kind == DocumentWriter::Kind::SVG) {
      EXPECT_NE(out.find("<image"), std::string::npos) << out;
      EXPECT_EQ(out.find("fill:rgb(100%,0%,0%)"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find("/Subtype /Image"), std::string::npos);
    }
  }
}

// Cairo counts surfaces and images over the process; the documents number
// them afresh, so the same drawing gives the same bytes every time.
TEST(DocumentWriterTest, TheSameSvgDrawingGivesTheSameBytes) {
  const auto draw = [] {
    auto doc = DocumentWriter::make(DocumentWriter::Kind::SVG);
    Canvas* page = doc->beginPage(60, 40);
    EXPECT_TRUE(page);
    Paint layer;
    layer.setImageFilter(DropShadowImageFilter::make(4, 4, 1, 1, Color4f{0, 0, 1, 1}, true));
    page->saveLayer(nullptr, &layer);
    page->drawRect({10, 10, 30, 30}, Paint(Color4f{1, 0, 0, 1}));
    page->restore();
    doc->endPage();
    auto bytes = doc->close();
    EXPECT_TRUE(bytes.has_value());
    return bytes ? text(*bytes) : std::string();
  };
  const std::string first = draw();
  EXPECT_NE(first.find("<image id=\"image0\""), std::string::npos) << first;
  EXPECT_EQ(draw(), first);
}

}  // namespace
}  // namespace qor::gfx
