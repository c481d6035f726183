#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pdf/compact_writer.h"
#include "engine/gfx/pdf/object_edits.h"
#include "engine/gfx/pdf/original_objects.h"
#include "engine/gfx/pdf/tests/canonical.h"

namespace qor::gfx {
namespace {

// A document of Cairo's with a few pages of rectangles, some inside
// translucent layers (forms of their own), as the engine writes it.
std::vector<std::uint8_t> cairoDocument(std::uint32_t seed) {
  std::mt19937 random(seed);
  auto doc = DocumentWriter::make(DocumentWriter::Kind::PDF);
  const int pages = 1 + int(random() % 3);
  for (int p = 0; p < pages; ++p) {
    Canvas* page = doc->beginPage(100, 100);
    for (int d = 0; d < 1 + int(random() % 5); ++d) {
      const bool layer = random() % 2 == 0;
      if (layer) page->saveLayerAlpha(nullptr, 100);
      const float v = float(random() % 1000) / 1000.0f;
      page->drawRect({float(d * 10), 10, float(d * 10 + 8), 90}, Paint(Color4f{v, 1.0f - v, 0.5f, 1.0f}));
      if (layer) page->restore();
    }
    doc->endPage();
  }
  auto bytes = doc->close();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

using testing::canonicalOf;

// The bytes the compact writer makes of `input`, with every object's body
// given as a rewrite's (a copy of the file's) where `allChanged`.
std::vector<std::uint8_t> compact(const std::vector<std::uint8_t>& input, bool allChanged) {
  const auto original = OriginalObjects::read(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  EXPECT_TRUE(original);
  if (!original) return {};
  PdfObjectEdits edits(*original);
  for (int number = 1; allChanged && number <= original->highest(); ++number) {
    if (const auto body = original->body({number, 0})) edits.replace({number, 0}, std::string(*body));
  }
  return writeCompactPdf(edits).value_or(std::vector<std::uint8_t>{});
}

// The same document written by qpdf's own writer, its objects in object
// streams or not.
std::vector<std::uint8_t> rewritten(const std::vector<std::uint8_t>& input, bool objectStreams) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("input", reinterpret_cast<const char*>(input.data()), input.size());
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.setObjectStreamMode(objectStreams ? qpdf_o_generate : qpdf_o_disable);
  writer.write();
  const std::shared_ptr<Buffer> data = writer.getBufferSharedPointer();
  return std::vector<std::uint8_t>(data->getBuffer(), data->getBuffer() + data->getSize());
}

std::string_view fileText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Objects copied from the file's bytes and objects given as a rewrite's
// give the same document, which is the one read in: from Cairo's files and
// from qpdf's (laid out its own way), never larger than they are.
TEST(PdfCompactWriterTest, CopiedAndRewrittenObjectsShowTheDocumentReadIn) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    const std::vector<std::uint8_t> cairo = cairoDocument(seed);
    for (const bool byQpdf : {false, true}) {
      const std::vector<std::uint8_t> input = byQpdf ? rewritten(cairo, false) : cairo;
      const std::string expected = canonicalOf(input);
      ASSERT_NE(expected.find("/Type /Page "), std::string::npos) << expected;
      for (const bool allChanged : {false, true}) {
        const std::vector<std::uint8_t> written = compact(input, allChanged);
        EXPECT_EQ(canonicalOf(written), expected)
            << "seed " << seed << (byQpdf ? ", by qpdf" : "") << (allChanged ? ", all changed" : "");
        EXPECT_LE(written.size(), input.size()) << "seed " << seed;
      }
    }
  }
}

// Only a file of one classic cross-reference table is read: not one whose
// objects lie in object streams (a cross-reference stream), nor one
// updated since, nor one whose table points elsewhere than at its objects.
TEST(PdfCompactWriterTest, OnlyFilesOfOneTableAreRead) {
  const std::vector<std::uint8_t> cairo = cairoDocument(3);
  ASSERT_TRUE(OriginalObjects::read(fileText(cairo)));
  EXPECT_FALSE(OriginalObjects::read(fileText(rewritten(cairo, true)))) << "object streams";
  std::string updated(fileText(cairo));
  const std::size_t at = updated.rfind("startxref");
  const std::string previous = updated.substr(at + 10, updated.find('\n', at + 10) - at - 10);
  const std::size_t table = updated.size();
  updated += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Prev " + previous + " >>\nstartxref\n" +
             std::to_string(table) + "\n%%EOF\n";
  EXPECT_FALSE(OriginalObjects::read(updated)) << "an update";
  std::string shifted(fileText(cairo));
  shifted.insert(shifted.find(" 0 obj"), "  ");
  EXPECT_FALSE(OriginalObjects::read(shifted)) << "offsets that miss the objects";
  EXPECT_FALSE(OriginalObjects::read("%PDF-1.5\nno table")) << "no table";
}

}  // namespace
}  // namespace qor::gfx
