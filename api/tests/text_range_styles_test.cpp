// Styling a text a range at a time, as a host that styles it character by
// character does: each call changes the runs it touches where the block
// keeps them. Held to the plain way of styling a text, where every
// character has its own style and the runs are the longest spans of equal
// ones written into the block at once: the same runs, the same runs after a
// save and a load, the same pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/cpu_export_fixture.h"
#include "engine/editor/text/text_runs.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_decoration.h"

namespace qor::testing {
namespace {

using designblocks::Text;
using designblocks::TextRunProps;

// Two-byte and three-byte characters, so that host indices and bytes part.
const std::string kText = "Ab\xC3\xA9 cd \xE2\x82\xAC" "fg hi\njk lm";

class TextRangeStylesTest : public CpuExportTest {
 protected:
  Block textAt(float y) {
    const Block block = qor().create("text").value();
    EXPECT_TRUE(qor().appendChild(page, block).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, 4.0f).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, 150.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(block, 50.0f).hasValue());
    EXPECT_TRUE(qor().replaceText(block, kText, -1, -1).hasValue());
    return block;
  }

  const Text& textOf(Block block) { return scene().registry.get<Text>(toEntity(block)); }

  // The block's export as decoded pixels (RGBA bytes, row by row).
  std::vector<std::uint8_t> pixelsOf(Block block) {
    std::optional<types::Data> out;
    bool called = false;
    qor().exportToBuffer(block, "image/png", [&](QORResult<types::Data> result) {
      called = true;
      if (result.hasValue()) out = result.value();
    }, {});
    for (int i = 0; i < 500 && !called; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      qor().update();
    }
    std::vector<std::uint8_t> pixels;
    if (!out) {
      ADD_FAILURE() << "no export";
      return pixels;
    }
    auto image = gfx::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(out->bytes.get()), out->size));
    if (!image) {
      ADD_FAILURE() << "PNG does not decode";
      return pixels;
    }
    const gfx::Pixmap& map = image->pixmap();
    for (int y = 0; y < map.height(); ++y) {
      for (int x = 0; x < map.width(); ++x) {
        const gfx::Color4f c = map.getColor(x, y);
        for (const float channel : {c.r, c.g, c.b, c.a}) pixels.push_back(static_cast<std::uint8_t>(channel * 255.0f + 0.5f));
      }
    }
    return pixels;
  }

  // The block's runs after a save of the block and a load in another facade.
  std::optional<std::vector<TextRunProps>> savedAndLoadedRuns(Block block) {
    std::optional<QORResult<std::string>> saved;
    qor().saveBlocksToString({block}, [&](QORResult<std::string> result) { saved.emplace(std::move(result)); }, {}, {});
    if (!saved || !saved->hasValue()) return std::nullopt;
    auto other = makeFacade();
    std::optional<QORResult<std::vector<Block>>> loaded;
    other->loadBlocksFromString(saved->value(),
                                [&](QORResult<std::vector<Block>> result) { loaded.emplace(std::move(result)); });
    if (!loaded || !loaded->hasValue() || loaded->value().size() != 1) return std::nullopt;
    const auto& registry = servicesOf(*other).get<entities::SceneEntitiesService>().registry;
    const Text& text = registry.get<Text>(toEntity(loaded->value().front()));
    EXPECT_EQ(text.text, kText);
    return text.textRuns;
  }
};

// The style of each character, and the runs of its longest spans of equal
// styles.
struct StylePerCharacter {
  std::vector<std::int32_t> boundaries;  // byte offsets of the characters, then the length
  std::vector<TextRunProps> styles;
  float blockFontSize = 0.0f;

  std::vector<TextRunProps> runs() const {
    std::vector<TextRunProps> out;
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (!out.empty() && editor::sameTextRunProps(out.back(), styles[i])) {
        out.back().runEnd = boundaries[i + 1];
        continue;
      }
      TextRunProps run = styles[i];
      run.runStart = boundaries[i];
      run.runEnd = boundaries[i + 1];
      out.push_back(std::move(run));
    }
    return out;
  }
};

std::vector<std::int32_t> codePointBoundaries(const std::string& text) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(static_cast<std::int32_t>(i));
  }
  out.push_back(static_cast<std::int32_t>(text.size()));
  return out;
}

// Seeds that once failed come first.
const std::vector<std::uint32_t> kSeeds = {1, 2, 3, 4, 5, 6, 7, 8};

TEST_F(TextRangeStylesTest, RangesStyledOneAfterAnotherMatchAStyleKeptPerCharacter) {
  startWithPage(160.0f, 120.0f);
  const std::vector<types::Color> colours = {types::makeSRGBColor(1, 0, 0, 1), types::makeSRGBColor(0, 0.5f, 1, 1),
                                             types::makeSRGBColor(0.2f, 0.8f, 0.1f, 0.5f)};
  const std::vector<float> sizes = {8.0f, 11.0f, 14.0f};
  const std::vector<text::TextCase> cases = {text::TextCase::Normal, text::TextCase::Uppercase,
                                             text::TextCase::Lowercase};
  const std::vector<float> kernings = {0.0f, 0.1f, -0.05f};
  std::vector<text::TextDecorationConfig> decorations(3);
  decorations[1].lines = 1;
  decorations[2].lines = 2;
  decorations[2].underlineThickness = 2.0f;
  for (const std::uint32_t seed : kSeeds) {
    const Block edited = textAt(4.0f);
    const Block plain = textAt(60.0f);
    qor().update();
    std::mt19937 random(seed);
    auto below = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(random); };
    StylePerCharacter expected;
    expected.boundaries = codePointBoundaries(kText);
    const auto count = static_cast<std::int32_t>(expected.boundaries.size()) - 1;
    expected.styles.assign(static_cast<std::size_t>(count), editor::makeDefaultTextRun(textOf(edited)));
    expected.blockFontSize = textOf(edited).fontSize;
    bool styled = false;
    for (int step = 0; step < 40; ++step) {
      std::int32_t from = below(count + 1), to = below(count + 1);
      if (from > to) std::swap(from, to);
      if (below(4) > 0) to = std::min(count, from + below(3));
      const auto v = static_cast<std::size_t>(below(3));
      const int kind = below(5);
      switch (kind) {
        case 0: ASSERT_TRUE(qor().setTextColor(edited, colours[v], from, to).hasValue()); break;
        case 1: ASSERT_TRUE(qor().setTextFontSize(edited, sizes[v], from, to).hasValue()); break;
        case 2: ASSERT_TRUE(qor().setTextCase(edited, cases[v], from, to).hasValue()); break;
        case 3: ASSERT_TRUE(qor().setTextKerning(edited, kernings[v], from, to).hasValue()); break;
        default: ASSERT_TRUE(qor().setTextDecoration(edited, decorations[v], from, to).hasValue()); break;
      }
      if (from == to) continue;
      styled = true;
      if (kind == 1 && from == 0 && to == count) expected.blockFontSize = sizes[v];
      for (std::int32_t c = from; c < to; ++c) {
        TextRunProps& style = expected.styles[static_cast<std::size_t>(c)];
        switch (kind) {
          case 0: style.color = colours[v]; break;
          case 1: style.fontSize = sizes[v]; break;
          case 2: style.textCase = cases[v]; break;
          case 3: style.kerning = kernings[v]; break;
          default: text::setDecoration(style, decorations[v]); break;
        }
      }
      // Now and then a read of what is laid out, as an editor's frame.
      if (below(8) == 0) (void)qor().getGlobalBoundingBoxWidth(edited);
    }
    if (!styled) continue;
    const std::vector<TextRunProps> runs = expected.runs();
    EXPECT_EQ(textOf(edited).textRuns, runs) << "seed " << seed;
    EXPECT_EQ(textOf(edited).fontSize, expected.blockFontSize) << "seed " << seed;
    EXPECT_EQ(savedAndLoadedRuns(edited), std::optional(runs)) << "seed " << seed;
    // The plain block has the runs written at once, and is laid out anew.
    scene().registry.patch<Text>(toEntity(plain), [&](Text& text) {
      text.textRuns = runs;
      text.fontSize = expected.blockFontSize;
    });
    const std::vector<std::uint8_t> pixels = pixelsOf(edited);
    EXPECT_FALSE(pixels.empty());
    EXPECT_TRUE(pixels == pixelsOf(plain)) << "seed " << seed;
    ASSERT_TRUE(qor().destroy(edited).hasValue());
    ASSERT_TRUE(qor().destroy(plain).hasValue());
  }
}

}  // namespace
}  // namespace qor::testing
