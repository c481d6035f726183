// The resolved text of text blocks: variables, fallback and emoji fonts,
// letter cases and the text colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_color_mask.h"
#include "engine/designblocks/blocks/text/text_font_fallback.h"
#include "engine/designblocks/blocks/text/text_resolution.h"
#include "engine/designblocks/blocks/text/text_run_bounds.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/template_strings_service.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/types/appearance.h"
#include "engine/utils/font_lookup_table.h"

namespace qor::designblocks {
namespace text_resolution_test {

const std::string& kDejaVu = text::testing::kDejaVu;
const std::string kEmoji = "file:///usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
const types::Color blue = types::makeSRGBColor(0, 0, 1, 1);

struct Fixture {
  Fixture() {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    services.add(std::make_unique<text::testing::FileFontSource>());
    services.add(std::make_unique<text::harfbuzz::HarfBuzzTextService>());
    services.add(std::make_unique<templates::TemplateStringsService>());
    auto& s = settings();
    s.defaultFontFileUri = kDejaVu;
    s.defaultEmojiFontFileUri = kEmoji;
  }
  ecs::Registry& reg() { return services.get<entities::SceneEntitiesService>().registry; }
  settings::QORSettings& settings() {
    return settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  }
  ecs::Entity block(const std::string& content, std::vector<TextRunProps> runs = {}) {
    const ecs::Entity e = reg().create();
    reg().emplace<DesignBlockType>(e, DesignBlockType{kTextBlockKey});
    Text props;
    props.text = content;
    props.fontFileUri = kDejaVu;
    props.textRuns = std::move(runs);
    reg().emplace<Text>(e, props);
    type.addComponents(services.get<entities::SceneEntitiesService>(), e);
    const ecs::Entity fill = reg().create();
    reg().emplace<SolidColor>(fill);
    reg().patch<Fill>(e, [fill](Fill& f) { f.value = fill; });
    return e;
  }
  ResolvedTextData resolve(ecs::Entity e) { return resolveTextData(services, e); }
  core::ServiceRegistry services;
  TextBlock type;
};

TextRunProps run(std::int32_t start, std::int32_t end, std::optional<types::Color> color = std::nullopt) {
  TextRunProps r;
  r.runStart = start;
  r.runEnd = end;
  r.color = color;
  return r;
}

struct Piece {
  std::int32_t start, end;
  std::optional<std::string> font;
  bool operator==(const Piece&) const = default;
};
std::vector<Piece> piecesOf(const ResolvedTextData& resolved) {
  std::vector<Piece> out;
  for (const auto& r : resolved.runs) out.push_back({r.runStart, r.runEnd, r.font});
  return out;
}

TEST(TextResolution, VariablesAreSubstitutedAndRunsFollowTheirCharacters) {
  Fixture f;
  f.services.get<templates::TemplateStringsService>().setVariable("name", "Ada");
  // "Hi " red, "{{name}}!" blue, " ok" red.
  const ecs::Entity e = f.block("Hi {{name}}! ok", {run(0, 3, red), run(3, 12, blue), run(12, 15, red)});
  const ResolvedTextData resolved = f.resolve(e);
  EXPECT_EQ(resolved.text, "Hi Ada! ok");
  EXPECT_EQ(piecesOf(resolved), (std::vector<Piece>{{0, 3, {}}, {3, 7, {}}, {7, 10, {}}}));
  EXPECT_EQ(resolved.runs[1].color, blue);
  EXPECT_TRUE(resolved.atomicRanges.empty());

  // While the text is edited the reference stays, as one atomic range.
  f.reg().emplace<editor::TextIsBeingEditedTag>(e);
  const ResolvedTextData editing = f.resolve(e);
  EXPECT_EQ(editing.text, "Hi {{name}}! ok");
  EXPECT_EQ(editing.atomicRanges, (std::vector<TextAtomicRange>{{3, 8}}));
  EXPECT_EQ(editing.runs[1].runEnd, 12);

  // An unknown variable stays as written; a malformed "{{" too.
  EXPECT_EQ(f.resolve(f.block("{{nobody}} {{x")).text, "{{nobody}} {{x");
}

TEST(TextResolution, CharactersTheFontLacksGetTheFallbackFontOfTheirScript) {
  Fixture f;
  // DejaVu Sans has Latin but no Devanagari.
  const ecs::Entity e = f.block("ab \xE0\xA4\xB9\xE0\xA4\xBF cd");
  const ResolvedTextData resolved = f.resolve(e);
  const auto table = fontLookupTable();
  const std::string devanagari =
      settings::getFallbackFontFileUri(f.settings(), qor::utils::lookupFallbackFontIndex(table, 0x0939));
  EXPECT_EQ(piecesOf(resolved), (std::vector<Piece>{{0, 3, {}}, {3, 9, devanagari}, {9, 12, {}}}));

  // Without system fallback and without a fallback font nothing is split;
  // with a fallback font that lacks the script too, the default font.
  f.settings().useSystemFontFallback = false;
  EXPECT_EQ(f.resolve(e).runs.size(), 1u);
  f.settings().fallbackFontUri = kDejaVu;
  EXPECT_EQ(piecesOf(f.resolve(e)), (std::vector<Piece>{{0, 3, {}}, {3, 9, kDejaVu}, {9, 12, {}}}));
}

TEST(TextResolution, EmojiGetTheEmojiFont) {
  Fixture f;
  const ecs::Entity e = f.block("a\xF0\x9F\x98\x80\xF0\x9F\x98\x80 b");
  EXPECT_EQ(piecesOf(f.resolve(e)), (std::vector<Piece>{{0, 1, {}}, {1, 9, kEmoji}, {9, 11, {}}}));
  // An emoji font setting of white space only skips the emoji pass.
  f.settings().defaultEmojiFontFileUri = " ";
  EXPECT_EQ(f.resolve(e).runs.size(), 1u);
}

TEST(TextResolution, CaseChangesKeepLaterRunsOnTheirCharacters) {
  Fixture f;
  // U+FB01 (the fi ligature, 3 bytes) upper-cases to "FI" (2 bytes).
  TextRunProps upper = run(0, 4, red);
  upper.textCase = text::TextCase::Uppercase;
  const ecs::Entity e = f.block("\xEF\xAC\x81x yz", {upper, run(4, 7, blue)});
  const ResolvedTextData resolved = f.resolve(e);
  EXPECT_EQ(resolved.text, "FIX yz");
  EXPECT_EQ(piecesOf(resolved), (std::vector<Piece>{{0, 3, {}}, {3, 6, {}}}));
  EXPECT_EQ(resolved.runs[1].color, blue);

  TextRunProps title = run(0, 11);
  title.textCase = text::TextCase::Titlecase;
  EXPECT_EQ(f.resolve(f.block("hello WORLD", {title})).text, "Hello World");
}

TEST(TextResolution, TheTextColourComesFromTheBlocksFillColour) {
  Fixture f;
  const ecs::Entity e = f.block("ab", {run(0, 2, blue)});
  f.reg().patch<types::FillColor>(e, [](types::FillColor& c) { c.value = red; });
  ResolvedTextData resolved = f.resolve(e);
  EXPECT_EQ(resolved.fillColor, red);
  EXPECT_TRUE(resolved.fillEnabled);
  EXPECT_EQ(f.reg().get<SolidColor>(f.reg().get<Fill>(e).value).value, red);
  EXPECT_EQ(resolved.runs[0].color, blue);

  // A disabled fill draws no run colours either.
  f.reg().patch<types::FillColor>(e, [](types::FillColor& c) { c.enabled = false; });
  resolved = f.resolve(e);
  EXPECT_FALSE(resolved.fillEnabled);
  EXPECT_FALSE(f.reg().get<Fill>(e).enabled);
  EXPECT_FALSE(resolved.runs[0].color.has_value());
  EXPECT_EQ(f.reg().get<Text>(e).textRuns[0].color, blue);
}

// While a colour-masked export renders its masking pass, a fill or
// background of the mask colour is masked: the background is drawn white,
// the fill colour stays as it is (its glyphs are masked when drawn) and the
// text loses its antialiasing. The resolved text keeps the block's own
// colours; the pass's drawing masks them.
TEST(TextResolution, ColourMaskingDuringTheMaskingPass) {
  const types::Color grey = types::makeSRGBColor(0.5f, 0.5f, 0.5f, 1);
  const types::Color white = types::makeSRGBColor(1, 1, 1, 1);
  const types::Color none = ResolvedTextData{}.backgroundColor;
  struct Case {
    const char* name;
    bool maskingPass;
    types::Color fill;
    bool backgroundEnabled;
    types::Color background;
    bool antiAlias;
    types::Color drawnBackground;
  };
  const Case cases[] = {
      {"first pass", false, red, true, red, true, red},
      {"masked fill", true, red, true, grey, false, grey},
      {"masked background", true, blue, true, red, false, white},
      {"nothing of the mask colour", true, blue, true, grey, true, grey},
      {"disabled background", true, blue, false, red, true, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const ecs::Entity e = f.block("ab");
    f.reg().patch<types::FillColor>(e, [&](types::FillColor& fill) { fill.value = c.fill; });
    f.reg().patch<types::BackgroundColor>(e, [&](types::BackgroundColor& b) {
      b.enabled = c.backgroundEnabled;
      b.color = c.background;
    });
    const ResolvedTextData resolved = f.resolve(e);
    EXPECT_EQ(resolved.backgroundColor, c.backgroundEnabled ? c.background : none);
    EXPECT_EQ(resolved.fillColor, c.fill);
    const MaskedTextLook look = maskTextColors(resolved, c.maskingPass ? std::optional(red) : std::nullopt);
    EXPECT_EQ(look.antiAlias, c.antiAlias);
    EXPECT_EQ(look.backgroundColor, c.drawnBackground);
  }
}

// Runs from a document or moved over variables fit the text by one rule:
// [start, end, colour] before, then after, within a text of 10 bytes.
TEST(TextRunBounds, RunsAreClampedOrderedWithoutOverlapAndEmptyOnesGo) {
  struct Case {
    const char* what;
    std::vector<TextRunProps> runs;
    std::vector<TextRunProps> fitted;
  };
  const std::vector<Case> cases = {
      {"runs that fit stay", {run(0, 4, red), run(4, 10, blue)}, {run(0, 4, red), run(4, 10, blue)}},
      {"a gap stays a gap", {run(0, 2, red), run(6, 8, blue)}, {run(0, 2, red), run(6, 8, blue)}},
      {"beyond the text", {run(-5, 3, red), run(3, 99, blue)}, {run(0, 3, red), run(3, 10, blue)}},
      {"backwards", {run(7, 2, red)}, {run(2, 7, red)}},
      {"out of order", {run(5, 10, blue), run(0, 5, red)}, {run(0, 5, red), run(5, 10, blue)}},
      {"overlapping", {run(0, 6, red), run(4, 10, blue)}, {run(0, 6, red), run(6, 10, blue)}},
      {"inside another", {run(0, 10, red), run(2, 4, blue)}, {run(0, 10, red)}},
      {"empty", {run(3, 3, red), run(0, 10, blue), run(12, 20, red)}, {run(0, 10, blue)}},
  };
  for (const Case& c : cases) {
    std::vector<TextRunProps> runs = c.runs;
    clampTextRuns(runs, 10);
    EXPECT_EQ(runs, c.fitted) << c.what;
  }
}

}  // namespace text_resolution_test
}  // namespace qor::designblocks
