/*
 * Runs DocumentWriter through whole documents and looks for markers in the bytes it returns. The
 * path is to make a writer for one kind, take a Canvas from beginPage, draw, call endPage, then
 * close, which yields either the file's bytes or an error. The checks are plain text searches, so
 * they depend on the exact spelling of the PDF and SVG output.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/canvas.h"
#include "engine/gfx/document_writer.h"
#include "engine/gfx/drop_shadow_image_filter.h"

namespace qor::gfx {
namespace {

// Copies by length, so zero bytes inside a PDF do not cut the string short and find still reaches
// what follows them.
std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(DocumentWriterTest, PdfPages) {
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = doc->beginPage(200, 100);
  ASSERT_TRUE(page);
  EXPECT_EQ(doc->beginPage(10, 10), nullptr);  // one page at a time
  page->drawRect({10, 10, 50, 50}, Paint(Color4f{1, 0, 0, 1}));
  doc->endPage();
  // The refused 10 x 10 page must leave no trace: this is the second page, and the file has to say
  // Count 2.
  ASSERT_TRUE(doc->beginPage(300, 300));
  doc->endPage();
  auto bytes = doc->close();
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const std::string pdf = text(*bytes);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 200 100 ]"), std::string::npos);
  // The first close ends the document, so a second one gives an error and no further page can be
  // begun.
  EXPECT_FALSE(doc->close().has_value());
  EXPECT_EQ(doc->beginPage(10, 10), nullptr);
}

TEST(DocumentWriterTest, SvgHasOnePageAndBadSizesFail) {
  auto doc = DocumentWriter::make(DocumentWriter::Kind::SVG);
  // A refused size must not use up the single SVG page, as the 40 x 30 page after it has to
  // succeed.
  EXPECT_EQ(doc->beginPage(0, 10), nullptr);
  EXPECT_EQ(doc->beginPage(NAN, 10), nullptr);
  Canvas* page = doc->beginPage(40, 30);
  ASSERT_TRUE(page);
  Paint p(Color4f{0, 0, 1, 1});
  p.setBlender(Blender::custom(CustomBlendMode::Divide));  // drawn source-over on vector pages
  page->drawCircle({20, 15}, 10, p);
  doc->endPage();
  // The size is valid and the first page has ended, so null here comes from the one-page limit
  // alone.
  EXPECT_EQ(doc->beginPage(40, 30), nullptr);
  auto bytes = doc->close();
  ASSERT_TRUE(bytes.has_value());
  const std::string svg = text(*bytes);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"40px\" height=\"30px\" viewBox=\"0 0 40 30\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("fill:rgb(0%,0%,100%)"), std::string::npos) << svg;
  EXPECT_FALSE(DocumentWriter::make(DocumentWriter::Kind::PDF)->close().has_value());  // no pages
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
    // The shadow is blue and the rectangle red, so a red fill in the output could only come from
    // vector content that should have gone.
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
      // Cairo normally compresses PDF page content, so searching for the red fill as text would
      // prove nothing here.
      EXPECT_NE(out.find("/Subtype /Image"), std::string::npos);
    }
  }
}

// Cairo counts surfaces and images over the process; the documents number
// them afresh, so the same drawing gives the same bytes every time.
TEST(DocumentWriterTest, TheSameSvgDrawingGivesTheSameBytes) {
  // ASSERT macros return without a value, so a lambda that returns a string has to use EXPECT.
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
  // Two empty strings would also compare equal, so the first result must hold an image, numbered
  // from 0.
  EXPECT_NE(first.find("<image id=\"image0\""), std::string::npos) << first;
  EXPECT_EQ(draw(), first);
}

}  // namespace
}  // namespace qor::gfx
