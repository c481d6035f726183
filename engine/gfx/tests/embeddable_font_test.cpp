// Fonts that documents embed: HarfBuzz's sanitizer judges the files, its
// subsetter re-writes them for Cairo, and a font it cannot re-write goes
// into a PDF as outlines, named, instead of ending the process in Cairo's
// own font subsetting.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/document_writer.h"
#include "engine/gfx/embeddable_font.h"
#include "engine/gfx/glyph_run.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/tests/hostile_font_files.h"
#include "engine/gfx/typeface.h"

namespace qor::gfx {
namespace {

using testing::FontBytes;
using testing::readFontFile;

// Views the caller's bytes without copying them, so the vector must outlive the span.
std::span<const std::byte> spanOf(const FontBytes& bytes) { return std::as_bytes(std::span(bytes)); }

// Makes a new allocation on each call, so two calls with equal bytes give different addresses. The
// test of one re-write per file relies on that.
std::shared_ptr<const std::byte[]> shared(const FontBytes& bytes) {
  std::shared_ptr<std::byte[]> copy(new std::byte[bytes.size()]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// Loads the file before and after the re-write as typefaces and compares what a document depends
// on. The three files cover DejaVu Sans, a CFF font and a variable font, whose axes must survive.
TEST(EmbeddableFont, AReWrittenFontKeepsItsGlyphsNamesAndAxes) {
  for (const std::string& file : {testing::kDejaVuSansFile, testing::kInterCffFile,
                                 std::string("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf")}) {
    const FontBytes bytes = readFontFile(file);
    const auto written = EmbeddableFont::make(spanOf(bytes), 0);
    ASSERT_NE(written, nullptr) << file;
    const auto original = Typeface::makeFromData(std::make_shared<const FontBytes>(bytes));
    // Copies the bytes into a vector, the form makeFromData takes here. The casts are needed
    // because std::byte does not convert to uint8_t by itself.
    auto copy = std::make_shared<const FontBytes>(reinterpret_cast<const std::uint8_t*>(written->bytes().data()),
                                                  reinterpret_cast<const std::uint8_t*>(written->bytes().data()) +
                                                      written->bytes().size());
    const auto reWritten = Typeface::makeFromData(copy);
    ASSERT_NE(reWritten, nullptr) << file;
    EXPECT_EQ(reWritten->glyphCount(), original->glyphCount()) << file;
    EXPECT_EQ(reWritten->familyName(), original->familyName()) << file;
    EXPECT_EQ(reWritten->axes().size(), original->axes().size()) << file;
    const std::uint16_t g = original->glyphForChar(U'g');
    // Glyph runs carry glyph indices, not characters. A re-write that renumbered the glyphs would
    // show wrong letters for runs built from the original font.
    EXPECT_EQ(reWritten->glyphForChar(U'g'), g) << file;
    EXPECT_EQ(reWritten->glyphPath(g, 50).bounds(), original->glyphPath(g, 50).bounds()) << file;
  }
}

TEST(EmbeddableFont, AFileIsReWrittenOncePerBytes) {
  const FontBytes bytes = readFontFile(testing::kDejaVuSansFile);
  const auto data = shared(bytes);
  const auto first = embeddableFont(data, std::uint32_t(bytes.size()), 0);
  ASSERT_NE(first, nullptr);
  // Compares pointers, not contents: the same data must give back the very object made before.
  EXPECT_EQ(embeddableFont(data, std::uint32_t(bytes.size()), 0), first);
  // Equal bytes elsewhere are another file.
  EXPECT_NE(embeddableFont(shared(bytes), std::uint32_t(bytes.size()), 0), first);
  // Refusals are answers too.
  const FontBytes hostile = testing::withRunawayNameRecords(bytes);
  // Both calls below pass this one allocation, so the second asks about a file that has already
  // been refused and must get null again.
  const auto hostileData = shared(hostile);
  EXPECT_EQ(embeddableFont(hostileData, std::uint32_t(hostile.size()), 0), nullptr);
  EXPECT_EQ(embeddableFont(hostileData, std::uint32_t(hostile.size()), 0), nullptr);
  EXPECT_EQ(embeddableFont(nullptr, 0, 0), nullptr);
}

// A one-page PDF showing "Hello World" as one glyph run of the font.
struct Written {
  std::string pdf;
  // URIs of the fonts that went in as outlines; empty when the font was embedded.
  std::vector<std::string> unembedded;
};

// Lays the text out by hand, draws it on one page and closes the document. It returns a value, so
// problems are reported with ADD_FAILURE and an incomplete Written comes back. Its pdf is then
// empty, which the caller's check for the PDF header catches.
Written pdfShowing(const FontBytes& bytes, const std::string& uri) {
  Written out;
  const auto typeface = Typeface::makeFromData(std::make_shared<const FontBytes>(bytes));
  if (typeface == nullptr) {
    ADD_FAILURE() << uri << " makes no typeface";
    return out;
  }
  GlyphRunFont font;
  font.uri = uri;
  font.data = shared(bytes);
  font.size = std::uint32_t(bytes.size());
  const std::string_view text = "Hello World";
  std::vector<std::uint32_t> glyphs;
  std::vector<glm::vec2> positions;
  std::vector<std::uint32_t> clusters;
  float x = 10;
  // The text is ASCII, so each byte is one character and i serves as the cluster's byte offset
  // too. The pen starts at x = 10 and moves on by each glyph's advance at size 24, the size the
  // run is drawn at.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint16_t glyph = typeface->glyphForChar(char32_t(text[i]));
    glyphs.push_back(glyph);
    positions.push_back({x, 40});
    clusters.push_back(std::uint32_t(i));
    x += typeface->glyphAdvance(glyph, 24);
  }
  // The same words at the same origin and size as the glyphs, as a path that can stand in for them
  // when the font is not embedded. The run takes the addresses of font and outlines, so both must
  // live until it is drawn.
  const Path outlines = Font(typeface, 24).textPath(U"Hello World", {10, 40});
  const GlyphRun run{&font, 24, glyphs, positions, clusters, text, &outlines};
  auto document = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = document->beginPage(300, 60);
  if (page == nullptr) {
    ADD_FAILURE() << "no page";
    return out;
  }
  Paint paint;
  paint.setColor(Color4f{0, 0, 0, 1});
  page->drawGlyphRun(run, paint);
  // No endPage comes before this: close is expected to succeed with the page still open.
  auto closed = document->close();
  if (!closed) {
    ADD_FAILURE() << uri << ": " << closed.error();
    return out;
  }
  out.pdf.assign(closed->begin(), closed->end());
  out.unembedded = document->unembeddedFonts();
  return out;
}

// Each font is shown in a PDF of its own and must end in one of two ways: embedded and not listed,
// or left out and listed by its URI. The undamaged fonts show that the refusals do not catch good
// files.
TEST(EmbeddableFont, FontsThatEndedCairosSubsettingGoIntoThePdfAsOutlines) {
  const FontBytes dejaVu = readFontFile(testing::kDejaVuSansFile);
  const FontBytes inter = readFontFile(testing::kInterCffFile);
  const struct {
    const char* name;
    FontBytes bytes;
    // True when the PDF must carry the font file, false when it must carry outlines.
    bool embedded;
  } cases[] = {
      {"DejaVu Sans", dejaVu, true},
      {"Inter (CFF)", inter, true},
      {"runaway name records (SIGSEGV)", testing::withRunawayNameRecords(dejaVu), false},
      {"charstrings calling missing subroutines (assertion)", testing::withoutLocalSubrs(inter), false},
      {"no charstrings (SIGSEGV)", testing::withoutCharStrings(inter), false},
      {"subroutines past the table (heap overflow)", testing::withLocalSubrsPastTheEnd(inter), false},
  };
  for (const auto& [name, bytes, embedded] : cases) {
    // The case name makes the URI distinct, so the list of unembedded fonts can be matched to this
    // very font.
    const std::string uri = std::string("bytes://") + name;
    const Written written = pdfShowing(bytes, uri);
    ASSERT_TRUE(written.pdf.starts_with("%PDF-")) << name;
    // The PDF keys FontFile2 for TrueType and FontFile3 for CFF both begin with this text, so one
    // search covers both kinds of font.
    EXPECT_EQ(written.pdf.find("/FontFile") != std::string::npos, embedded) << name;
    EXPECT_EQ(written.unembedded, embedded ? std::vector<std::string>{} : std::vector<std::string>{uri}) << name;
  }
}

}  // namespace
}  // namespace qor::gfx
