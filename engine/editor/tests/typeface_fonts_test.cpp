// Fonts of the document typefaces: lookups by URI and by style, the nearest
// font, variable-font URIs, and a typeface set on a range of text.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/model/designblocks/text_run_props.h"

namespace qor::editor {
namespace {

using assets::Font;
using assets::Typeface;

class TypefaceFontsTest : public ::testing::Test {
 protected:
  TypefaceFontsTest() {
    auto source = std::make_unique<assets::LocalAssetSource>(
        std::string(assets::documentTypefacesSourceId), std::vector<std::string>{},
        [](const assets::FindAssetResult&, const assets::ApplyAssetCallback&) {},
        [](const assets::FindAssetResult&, std::uint32_t, const assets::ApplyAssetToBlockCallback&) {});
    source_ = source.get();
    registry_.add(std::string(assets::documentTypefacesSourceId), std::move(source));
  }
  void add(const Typeface& typeface) {
    std::unordered_map<std::string, std::string> substitutions;
    source_->mergeTypeface(typeface, substitutions);
  }

  assets::AssetRegistry registry_;
  assets::LocalAssetSource* source_ = nullptr;
};

const Typeface kSans{"Sans",
                     {{"r.ttf", "Regular", 400, 0}, {"b.ttf", "Bold", 700, 0}, {"i.ttf", "Italic", 400, 1}}};
// One variable file for every font.
const Typeface kVariable{"Var", {{"v.ttf", "Regular", 400, 0}, {"v.ttf", "Bold Italic", 700, 1}}};

TEST_F(TypefaceFontsTest, FindsFontsByStyleAndTheNearestOne) {
  add(kSans);
  add(kVariable);
  struct Case {
    std::string typeface;
    std::uint16_t weight;
    bool italic;
    std::optional<std::string> exact;
    std::optional<std::string> closest;
  };
  const std::vector<Case> cases{
      {"Sans", 700, false, "b.ttf", "b.ttf"},
      {"Sans", 700, true, std::nullopt, "i.ttf"},      // 700i, 400i
      {"Sans", 600, true, std::nullopt, "b.ttf"},      // 600i, 700i, 600, 700
      {"Sans", 100, false, std::nullopt, "r.ttf"},     // 100, 300, then 400
      {"Sans", 400, true, "i.ttf", "i.ttf"},
      {"Var", 700, true, "v.ttf#wght=700&ital=1", "v.ttf#wght=700&ital=1"},
      {"Var", 400, false, "v.ttf#wght=400", "v.ttf#wght=400"},
      {"Unknown", 400, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto exact = findFontForStyle(registry_, c.typeface, c.weight, c.italic);
    const auto closest = findClosestFontForStyle(registry_, c.typeface, c.weight, c.italic);
    EXPECT_EQ(exact ? std::optional(exact->uri) : std::nullopt, c.exact) << c.typeface << " " << c.weight;
    EXPECT_EQ(closest ? std::optional(closest->uri) : std::nullopt, c.closest) << c.typeface << " " << c.weight;
  }
}

TEST_F(TypefaceFontsTest, FindsTheRecordBehindAVariationUri) {
  add(kVariable);
  const auto bold = findFontByUri(registry_, "Var", "v.ttf#wght=700&ital=1");
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->subFamily, "Bold Italic");
  EXPECT_EQ(bold->uri, "v.ttf");
  // A weight the file does not serve falls back to the file's first font.
  EXPECT_EQ(findFontByUri(registry_, "Var", "v.ttf#wght=300")->subFamily, "Regular");
  // So does a variation whose weight is no number; a fragment without a
  // weight or slant is no variation, and the URI names no font.
  ASSERT_TRUE(findFontByUri(registry_, "Var", "v.ttf#wght=bold"));
  EXPECT_EQ(findFontByUri(registry_, "Var", "v.ttf#wght=bold")->subFamily, "Regular");
  EXPECT_FALSE(findFontByUri(registry_, "Var", "v.ttf#size=3"));
  EXPECT_FALSE(findFontByUri(registry_, "Var", "other.ttf"));
  EXPECT_EQ(resolveVariableFontUri("v.ttf", kVariable.fonts), "v.ttf#wght=400");
  EXPECT_EQ(resolveVariableFontUri("b.ttf", kSans.fonts), "b.ttf");
}

TEST_F(TypefaceFontsTest, TypefaceOnARangeKeepsRunWeights) {
  add(kSans);
  const Typeface serif{"Serif", {{"sr.ttf", "Regular", 400, 0}, {"sb.ttf", "Bold", 700, 0}}};
  add(serif);
  designblocks::Text text;
  text.text = "Hello World";
  text.typeface = "Sans";
  text.fontFileUri = "r.ttf";
  designblocks::TextRunProps plain;
  plain.typeface = "Sans";
  plain.runStart = 0;
  plain.runEnd = 6;
  designblocks::TextRunProps bold = plain;
  bold.font = "b.ttf";
  bold.runStart = 6;
  bold.runEnd = 11;
  text.textRuns = {plain, bold};

  EXPECT_FALSE(applyTypefaceToTextRange(registry_, text, 3, 11, serif, std::string("sr.ttf")));
  ASSERT_EQ(text.textRuns.size(), 3u);
  EXPECT_FALSE(text.textRuns[0].font);  // outside the range
  EXPECT_EQ(text.textRuns[1].font, "sr.ttf");
  EXPECT_EQ(text.textRuns[2].font, "sb.ttf");
  EXPECT_EQ(text.textRuns[2].typeface, "Serif");
  EXPECT_EQ(text.fontFileUri, "r.ttf");  // part of the text: the block keeps its font

  // The whole text: the block takes the typeface, runs in its font follow it.
  EXPECT_FALSE(applyTypefaceToTextRange(registry_, text, 0, 11, serif, std::string("sr.ttf")));
  EXPECT_EQ(text.fontFileUri, "sr.ttf");
  EXPECT_EQ(text.typeface, "Serif");
  EXPECT_FALSE(text.textRuns[0].font);
  EXPECT_EQ(text.textRuns.back().font, "sb.ttf");
}

}  // namespace
}  // namespace qor::editor
