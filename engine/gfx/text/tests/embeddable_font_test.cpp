// Fonts that documents embed: HarfBuzz's sanitizer judges the files, its
// subsetter re-writes them for Cairo, and a font it cannot re-write goes
// into a PDF as outlines, named, instead of ending the process in Cairo's
// own font subsetting.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <harfbuzz/hb-subset.h>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/cairo/document_writer.h"
#include "engine/gfx/text/embeddable_font.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/text/tests/hostile_font_files.h"
#include "engine/gfx/text/typeface.h"

namespace qor::gfx {
namespace {

using testing::FontBytes;
using testing::readFontFile;

std::span<const std::byte> spanOf(const FontBytes& bytes) { return std::as_bytes(std::span(bytes)); }

std::shared_ptr<const std::byte[]> shared(const FontBytes& bytes) {
  std::shared_ptr<std::byte[]> copy(new std::byte[bytes.size()]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// The typeface of a re-written font.
std::shared_ptr<const Typeface> typefaceOf(const EmbeddableFont& font) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(font.bytes().data());
  return Typeface::makeFromData(std::make_shared<const FontBytes>(bytes, bytes + font.bytes().size()));
}

TEST(EmbeddableFont, AReWrittenFontKeepsItsGlyphsAndNames) {
  for (const std::string& file : {testing::kDejaVuSansFile, testing::kInterCffFile}) {
    const FontBytes bytes = readFontFile(file);
    const auto written = EmbeddableFont::make(spanOf(bytes), 0);
    ASSERT_NE(written, nullptr) << file;
    const auto original = Typeface::makeFromData(std::make_shared<const FontBytes>(bytes));
    const auto reWritten = typefaceOf(*written);
    ASSERT_NE(reWritten, nullptr) << file;
    EXPECT_EQ(reWritten->glyphCount(), original->glyphCount()) << file;
    EXPECT_EQ(reWritten->familyName(), original->familyName()) << file;
    const std::uint16_t g = original->glyphForChar(U'g');
    EXPECT_EQ(reWritten->glyphForChar(U'g'), g) << file;
    EXPECT_EQ(reWritten->glyphPath(g, 50).bounds(), original->glyphPath(g, 50).bounds()) << file;
  }
}

TEST(EmbeddableFont, AVariableFontIsReWrittenAsItsDefaultInstance) {
  const FontBytes bytes = readFontFile("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
  const auto original = Typeface::makeFromData(std::make_shared<const FontBytes>(bytes));
  ASSERT_FALSE(original->axes().empty());
  const auto written = EmbeddableFont::make(spanOf(bytes), 0);
  ASSERT_NE(written, nullptr);
  const auto reWritten = typefaceOf(*written);
  ASSERT_NE(reWritten, nullptr);
  EXPECT_TRUE(reWritten->axes().empty());
  EXPECT_EQ(reWritten->glyphCount(), original->glyphCount());
  const std::uint16_t h = original->glyphForChar(U'H');
  EXPECT_EQ(reWritten->glyphPath(h, 100).bounds(), original->glyphPath(h, 100).bounds());
  const std::uint32_t weight = fontTag('w', 'g', 'h', 't');
  EXPECT_TRUE(written->isAtDefault({}));
  EXPECT_TRUE(written->isAtDefault({{weight, 400.0f}}));
  EXPECT_FALSE(written->isAtDefault({{weight, 700.0f}}));
  EXPECT_FALSE(written->isAtDefault({{weight, std::nanf("")}}));
  EXPECT_TRUE(written->isAtDefault({{fontTag('w', 'd', 't', 'h'), 50.0f}}));  // no such axis
  // A static font is at its default whatever the position says.
  const FontBytes dejaVu = readFontFile(testing::kDejaVuSansFile);
  EXPECT_TRUE(EmbeddableFont::make(spanOf(dejaVu), 0)->isAtDefault({{weight, 700.0f}}));
}

TEST(EmbeddableFont, AFileIsReWrittenOncePerBytes) {
  const FontBytes bytes = readFontFile(testing::kDejaVuSansFile);
  const auto data = shared(bytes);
  const auto first = embeddableFont(data, std::uint32_t(bytes.size()), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(embeddableFont(data, std::uint32_t(bytes.size()), 0), first);
  // Equal bytes elsewhere are another file.
  EXPECT_NE(embeddableFont(shared(bytes), std::uint32_t(bytes.size()), 0), first);
  // Refusals are answers too.
  const FontBytes hostile = testing::withRunawayNameRecords(bytes);
  const auto hostileData = shared(hostile);
  EXPECT_EQ(embeddableFont(hostileData, std::uint32_t(hostile.size()), 0), nullptr);
  EXPECT_EQ(embeddableFont(hostileData, std::uint32_t(hostile.size()), 0), nullptr);
  EXPECT_EQ(embeddableFont(nullptr, 0, 0), nullptr);
}

// A one-page PDF showing "Hello World" as one glyph run of the font per
// design position (one run at the default position without any).
struct Written {
  std::string pdf;
  std::vector<std::string> unembedded;
};

using DesignPosition = std::vector<std::pair<std::uint32_t, float>>;

Written pdfShowing(const FontBytes& bytes, const std::string& uri, const std::vector<DesignPosition>& positions = {{}}) {
  Written out;
  const auto typeface = Typeface::makeFromData(std::make_shared<const FontBytes>(bytes));
  if (typeface == nullptr) {
    ADD_FAILURE() << uri << " makes no typeface";
    return out;
  }
  auto document = DocumentWriter::make(DocumentWriter::Kind::PDF);
  Canvas* page = document->beginPage(300, 40.0f * float(positions.size()) + 20);
  if (page == nullptr) {
    ADD_FAILURE() << "no page";
    return out;
  }
  const std::string_view text = "Hello World";
  const auto data = shared(bytes);
  for (std::size_t line = 0; line < positions.size(); ++line) {
    GlyphRunFont font;
    font.uri = uri;
    font.data = data;
    font.size = std::uint32_t(bytes.size());
    font.variations = positions[line];
    std::vector<std::uint32_t> glyphs;
    std::vector<glm::vec2> origins;
    std::vector<std::uint32_t> clusters;
    const float y = 40.0f * float(line + 1);
    float x = 10;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint16_t glyph = typeface->glyphForChar(char32_t(text[i]));
      glyphs.push_back(glyph);
      origins.push_back({x, y});
      clusters.push_back(std::uint32_t(i));
      x += typeface->glyphAdvance(glyph, 24);
    }
    const Path outlines = Font(typeface, 24).textPath(U"Hello World", {10, y});
    Paint paint;
    paint.setColor(Color4f{0, 0, 0, 1});
    page->drawGlyphRun(GlyphRun{&font, 24, glyphs, origins, clusters, text, &outlines}, paint);
  }
  auto closed = document->close();
  if (!closed) {
    ADD_FAILURE() << uri << ": " << closed.error();
    return out;
  }
  out.pdf.assign(closed->begin(), closed->end());
  out.unembedded = document->unembeddedFonts();
  return out;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(EmbeddableFont, FontsThatEndedCairosSubsettingGoIntoThePdfAsOutlines) {
  const FontBytes dejaVu = readFontFile(testing::kDejaVuSansFile);
  const FontBytes inter = readFontFile(testing::kInterCffFile);
  const struct {
    const char* name;
    FontBytes bytes;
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
    const std::string uri = std::string("bytes://") + name;
    const Written written = pdfShowing(bytes, uri);
    ASSERT_TRUE(written.pdf.starts_with("%PDF-")) << name;
    EXPECT_EQ(written.pdf.find("/FontFile") != std::string::npos, embedded) << name;
    EXPECT_EQ(written.unembedded, embedded ? std::vector<std::string>{} : std::vector<std::string>{uri}) << name;
  }
}

// Text of a variable font at its default position embeds the default
// instance, once; text at another weight goes as outlines (it would show
// the default outlines otherwise), and neither leaks (Cairo's variation
// options and variable faces did).
TEST(EmbeddableFont, TextOfAVariableFontAwayFromItsDefaultGoesAsOutlines) {
  const FontBytes bytes = readFontFile("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
  const std::uint32_t weight = fontTag('w', 'g', 'h', 't');
  const Written written = pdfShowing(bytes, "bytes://inter", {{}, {{weight, 900.0f}}, {{weight, 400.0f}}});
  EXPECT_EQ(countOf(written.pdf, "/FontFile"), 1u);
  EXPECT_EQ(countOf(written.pdf, "/ToUnicode"), 1u);
  EXPECT_TRUE(written.unembedded.empty());
  EXPECT_EQ(countOf(pdfShowing(bytes, "bytes://inter", {{{weight, 900.0f}}}).pdf, "/FontFile"), 0u);
}

// The glyphs of `text` in face 0 of the font file at `path`, as a font file
// of their own that HarfBuzz's subsetter writes (a CID-keyed CFF font stays
// one).
FontBytes fontOfText(const char* path, std::u32string_view text) {
  hb_blob_t* blob = hb_blob_create_from_file(path);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  for (const char32_t c : text) hb_set_add(hb_subset_input_unicode_set(input), c);
  hb_face_t* subset = hb_subset_or_fail(face, input);
  hb_subset_input_destroy(input);
  hb_face_destroy(face);
  hb_blob_t* written = hb_face_reference_blob(subset);
  hb_face_destroy(subset);
  unsigned length = 0;
  const auto* data = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(written, &length));
  FontBytes out(data, data + length);
  hb_blob_destroy(written);
  return out;
}

// A CID-keyed CFF font (the CJK fallback font is one), whose font dicts
// Cairo reads while the document is finished: the PDF embeds it, and
// writing it leaves nothing a leak check reports.
TEST(EmbeddableFont, APdfOfACidKeyedFontLeavesNoLeakBehind) {
  const FontBytes cjk = fontOfText("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", U"Hello World\u661F");
  ASSERT_GT(cjk.size(), 12u);
  const Written written = pdfShowing(cjk, "bytes://noto-sans-cjk");
  EXPECT_EQ(countOf(written.pdf, "/CIDFontType0C"), 1u);
  EXPECT_TRUE(written.unembedded.empty());
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace qor::gfx
