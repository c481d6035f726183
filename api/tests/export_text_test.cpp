// Exports draw text blocks: the glyphs of the laid-out text inside the
// block's frame in the text colour, placed by the alignment; PDF exports
// keep the text itself, SVG exports its glyphs as paths; with text overhang
// the output covers the glyphs beyond the frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/cpu_export_fixture.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/text/tests/hostile_font_files.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/buffer_registry.h"
#include "engine/text/text_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::testing {
namespace {

struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int pixels = 0;
  bool onlyRed = true;  // every inked pixel is red (antialiased edges mix with white)
};

class ExportTextTest : public CpuExportTest {
 protected:
  void SetUp() override {
    startWithPage(400.0f, 200.0f);
    text = qor().create("text").value();
    EXPECT_TRUE(qor().appendChild(page, text).hasValue());
    EXPECT_TRUE(qor().setPositionX(text, 20.0f).hasValue());
    EXPECT_TRUE(qor().setPositionY(text, 40.0f).hasValue());
    EXPECT_TRUE(qor().setWidth(text, 360.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(text, 120.0f).hasValue());
    scene().registry.patch<designblocks::Text>(toEntity(text), [](designblocks::Text& t) {
      t.text = "HELLO";
      t.fontSize = 10.0f;
    });
    scene().registry.patch<types::FillColor>(toEntity(text), [](types::FillColor& f) {
      f.value = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
    });
  }

  std::optional<types::Data> exportPage(const std::string& mime) { return exportBlock(page, mime); }

  std::optional<types::Data> exportBlock(Block block, const std::string& mime, const ExportOptions& options = {}) {
    std::optional<types::Data> out;
    bool called = false;
    qor().exportToBuffer(
        block, mime,
        [&](QORResult<types::Data> result) {
          called = true;
          if (result.hasValue()) {
            out = result.value();
          } else {
            ADD_FAILURE() << result.error().id() << " " << result.error().getMessage();
          }
        },
        options);
    for (int i = 0; i < 500 && !called; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      qor().update();
    }
    EXPECT_TRUE(called);
    return out;
  }

  Ink inkOfExport() {
    Ink ink;
    const auto data = exportPage("image/png");
    if (!data) {
      ADD_FAILURE() << "no PNG";
      return ink;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->bytes.get());
    auto image = gfx::decodeImage(std::span(bytes, data->size));
    if (!image) {
      ADD_FAILURE() << "PNG does not decode";
      return ink;
    }
    const gfx::Pixmap& pixels = image->pixmap();
    for (int y = 0; y < pixels.height(); ++y) {
      for (int x = 0; x < pixels.width(); ++x) {
        const gfx::Color4f c = pixels.getColor(x, y);
        if (c.g > 0.9f && c.b > 0.9f) continue;  // page white
        ++ink.pixels;
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x + 1);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y + 1);
        if (c.r < 0.9f || std::abs(c.g - c.b) > 0.02f) ink.onlyRed = false;
      }
    }
    return ink;
  }

  // The outcome of an export of the page, after the updates it needs.
  QORResult<types::Data> exportResult(const std::string& mime) {
    std::optional<QORResult<types::Data>> out;
    qor().exportToBuffer(page, mime, [&](QORResult<types::Data> result) { out.emplace(std::move(result)); }, {});
    for (int i = 0; i < 500 && !out; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      qor().update();
    }
    if (!out) return Error(ErrorId::BLOCK_UNKNOWN, {{"block", std::int64_t(page)}});
    return *std::move(out);
  }

  // Gives the text the font file `bytes` (as a buffer) and lets it load;
  // returns its URI.
  std::string useFontBytes(const std::vector<std::uint8_t>& bytes) {
    auto& buffers = services().get<resource::BufferRegistry>();
    const std::uint32_t id = buffers.createBuffer();
    buffers.writeBuffer(id, [&](resource::BufferBytes& data) { data.assign(bytes.begin(), bytes.end()); });
    const std::string uri = "buffer://" + std::to_string(id);
    scene().registry.patch<designblocks::Text>(toEntity(text), [&](designblocks::Text& t) { t.fontFileUri = uri; });
    for (int i = 0; i < 20; ++i) qor().update();
    return uri;
  }

  void align(types::HorizontalTextAlignment alignment) {
    scene().registry.patch<designblocks::Text>(toEntity(text),
                                               [alignment](designblocks::Text& t) { t.horizontalAlignment = alignment; });
  }

  Block text = 0;
};

TEST_F(ExportTextTest, GlyphsInkInsideTheFrameInTheTextColour) {
  const Ink ink = inkOfExport();
  ASSERT_GT(ink.pixels, 200);
  EXPECT_TRUE(ink.onlyRed);
  EXPECT_GE(ink.left, 20);
  EXPECT_LE(ink.right, 380);
  EXPECT_GE(ink.top, 40);
  EXPECT_LE(ink.bottom, 160);
  // Top aligned: the capitals start near the frame's top edge.
  EXPECT_LT(ink.top, 40 + 20);
  // No text, no ink.
  scene().registry.patch<designblocks::Text>(toEntity(text), [](designblocks::Text& t) { t.text.clear(); });
  EXPECT_EQ(inkOfExport().pixels, 0);
}

TEST_F(ExportTextTest, TheAlignmentMovesTheInk) {
  align(types::HorizontalTextAlignment::Left);
  const Ink left = inkOfExport();
  align(types::HorizontalTextAlignment::Center);
  const Ink centre = inkOfExport();
  align(types::HorizontalTextAlignment::Right);
  const Ink right = inkOfExport();
  ASSERT_GT(left.pixels, 200);
  const int width = left.right - left.left;
  EXPECT_NEAR(centre.right - centre.left, width, 1);
  EXPECT_NEAR(right.right - right.left, width, 1);
  EXPECT_LT(left.left, 20 + 5);
  EXPECT_NEAR((centre.left + centre.right) / 2.0f, 200.0f, 3.0f);
  EXPECT_GT(right.right, 380 - 5);
  EXPECT_LE(right.right, 380);
}

// Glyphs that reach beyond a text block's frame are cut off by an export of
// the block, unless it allows text overhang: then the output grows to the
// frame united with the glyphs' ink.
TEST_F(ExportTextTest, AllowingTextOverhangGrowsTheOutputToTheGlyphs) {
  EXPECT_TRUE(qor().setHeight(text, 4.0f).hasValue());
  scene().registry.patch<designblocks::Text>(toEntity(text), [](designblocks::Text& t) {
    t.clipLinesOutsideOfFrame = false;
  });
  // The size of the exported picture and the first and last rows with ink.
  struct Rows {
    int width = 0, height = 0, first = -1, last = -1;
  };
  const auto inkRows = [](const types::Data& data) {
    Rows rows;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.bytes.get());
    auto image = gfx::decodeImage(std::span(bytes, data.size));
    EXPECT_TRUE(image.has_value());
    if (!image) return rows;
    const gfx::Pixmap& pixels = image->pixmap();
    rows.width = pixels.width();
    rows.height = pixels.height();
    for (int y = 0; y < pixels.height(); ++y) {
      bool inked = false;
      for (int x = 0; x < pixels.width() && !inked; ++x) inked = pixels.getColor(x, y).a > 0.5f;
      if (!inked) continue;
      if (rows.first < 0) rows.first = y;
      rows.last = y;
    }
    return rows;
  };
  const auto cut = exportBlock(text, "image/png");
  ExportOptions overhang;
  overhang.allowTextOverhang = true;
  const auto whole = exportBlock(text, "image/png", overhang);
  ASSERT_TRUE(cut && whole);
  const Rows frame = inkRows(*cut);
  EXPECT_EQ(frame.width, 360);
  EXPECT_EQ(frame.height, 4) << "the frame";
  const Rows grown = inkRows(*whole);
  EXPECT_EQ(grown.width, 360) << "the frame is wider than the word";
  // Top aligned: the frame's top edge stays the output's, the capitals lie
  // below it and end on the output's bottom edge.
  EXPECT_GT(grown.last - grown.first, 20) << "the capitals' height";
  EXPECT_GE(grown.last, grown.height - 2);
  EXPECT_GT(grown.first, 0);
}

TEST_F(ExportTextTest, SvgExportsWriteTheGlyphsAsPaths) {
  const auto data = exportPage("image/svg+xml");
  ASSERT_TRUE(data.has_value());
  const std::string svg(reinterpret_cast<const char*>(data->bytes.get()), data->size);
  EXPECT_EQ(svg.find("<text"), std::string::npos) << "no text elements";
  EXPECT_EQ(svg.find("font-family"), std::string::npos) << "no font the viewer would need";
  // The glyph outlines are defined once each and placed where each of the
  // five characters of HELLO is drawn.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<use xlink:href=\"#glyph"), 5u);
  EXPECT_GE(count("<symbol"), 4u) << "H, E, L and O";
  EXPECT_GE(count("<path"), 4u);
}

TEST_F(ExportTextTest, PdfExportsKeepTheTextAsText) {
  const auto data = exportPage("application/pdf");
  ASSERT_TRUE(data.has_value());
  const std::string pdf(reinterpret_cast<const char*>(data->bytes.get()), data->size);
  // The embedded font and the map from its glyphs back to the characters
  // that text extraction reads.
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos);
  EXPECT_NE(pdf.find("/ToUnicode"), std::string::npos);
}

// Font files FreeType opens but HarfBuzz's sanitizer refuses are no fonts:
// the text shows in the default font, the block is in an error state and
// exports are cancelled; the font's metrics fail with the data error.
TEST_F(ExportTextTest, FontsHarfBuzzRefusesFailTheBlockAndCancelItsExports) {
  const auto dejaVu = gfx::testing::readFontFile(gfx::testing::kDejaVuSansFile);
  for (const auto& bytes : {gfx::testing::withTableCount0xFFFF(dejaVu), gfx::testing::withMaxpCutShort(dejaVu)}) {
    const std::string uri = useFontBytes(bytes);
    EXPECT_EQ(qor().getState(text).value(), BlockState(BlockStateError{BlockStateErrorType::Unknown})) << uri;
    EXPECT_GT(qor().getWidth(text).value(), 0.0f);
    for (const char* mime : {"image/png", "application/pdf"}) {
      const auto result = exportResult(mime);
      ASSERT_FALSE(result.hasValue()) << mime;
      EXPECT_EQ(result.error().id(), "ENCODE.CANCELLED_BY_BLOCK_ERROR") << mime;
    }
    std::optional<QORResult<text::FontMetrics>> metrics;
    qor().getFontMetrics(uri, [&](QORResult<text::FontMetrics> result) { metrics.emplace(std::move(result)); });
    for (int i = 0; i < 100 && !metrics; ++i) qor().update();
    ASSERT_TRUE(metrics.has_value());
    ASSERT_FALSE(metrics->hasValue());
    EXPECT_EQ(metrics->error().id(), "EDITOR.FONT_DATA_LOAD_FAILED");
  }
}

// A font whose 'name' table ended the process in Cairo's PDF font
// subsetting: the PDF shows its text as outlines and the log names it.
TEST_F(ExportTextTest, APdfDrawsTheTextOfAFontItCannotEmbedAsOutlinesAndSaysWhich) {
  const auto dejaVu = gfx::testing::readFontFile(gfx::testing::kDejaVuSansFile);
  const std::string uri = useFontBytes(gfx::testing::withRunawayNameRecords(dejaVu));
  EXPECT_EQ(qor().getState(text).value(), BlockState(BlockStateReady{}));
  EXPECT_GT(inkOfExport().pixels, 200);
  services().get<logger::ILoggerService>().threshold = logger::LogLevel::Warning;
  ::testing::internal::CaptureStdout();
  const auto result = exportResult("application/pdf");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.hasValue()) << result.error().getMessage();
  const std::string pdf(reinterpret_cast<const char*>(result.value().bytes.get()), result.value().size);
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  EXPECT_EQ(pdf.find("/FontFile"), std::string::npos);
  EXPECT_NE(printed.find("The font '" + uri + "' cannot be embedded in the PDF: its text is drawn as outlines."),
            std::string::npos)
      << printed;
  // The same text in the font as it came is embedded, without a word.
  useFontBytes(dejaVu);
  ::testing::internal::CaptureStdout();
  const auto good = exportResult("application/pdf");
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find("cannot be embedded"), std::string::npos);
  ASSERT_TRUE(good.hasValue());
  EXPECT_NE(std::string(reinterpret_cast<const char*>(good.value().bytes.get()), good.value().size).find("/FontFile"),
            std::string::npos);
}

}  // namespace
}  // namespace qor::testing
