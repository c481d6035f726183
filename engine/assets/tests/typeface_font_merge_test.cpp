// The fonts of a typeface given again join the stored ones in time linear
// in both lists, with the result of comparing each font with every stored
// one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/typeface_font_merge.h"

namespace qor::assets {
namespace {

// Each given font looked for among all the stored ones.
void mergeByComparing(std::vector<Font>& stored, const std::vector<Font>& given,
                      std::unordered_map<std::string, std::string>& replacements) {
  for (const Font& font : given) {
    auto known = std::find_if(stored.begin(), stored.end(), [&](const Font& g) {
      return g.subFamily == font.subFamily && g.weight == font.weight && g.style == font.style;
    });
    if (known == stored.end()) {
      stored.push_back(font);
    } else if (known->uri != font.uri) {
      replacements[font.uri] = known->uri;
    }
  }
}

// Few kinds and files, so that lists repeat kinds within and across them;
// long sub-family names that strings keep off their small buffer.
std::vector<Font> randomFonts(std::mt19937& random, std::size_t count) {
  std::vector<Font> fonts;
  for (std::size_t i = 0; i < count; ++i) {
    const bool longName = random() % 2 == 0;
    fonts.push_back({.uri = "file:///f" + std::to_string(random() % 6) + ".ttf",
                     .subFamily = (longName ? std::string(40, 'S') : std::string("S")) + std::to_string(random() % 4),
                     .weight = std::uint16_t(100 * (1 + random() % 3)),
                     .style = std::uint8_t(random() % 2)});
  }
  return fonts;
}

TEST(TypefaceFontMerge, AgreesWithComparingEachFontWithEveryOther) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
    std::mt19937 random(seed);
    const std::vector<Font> stored = randomFonts(random, random() % 30);
    const std::vector<Font> given = randomFonts(random, random() % 30);
    std::vector<Font> merged = stored;
    std::vector<Font> expected = stored;
    std::unordered_map<std::string, std::string> replaced, expectedReplaced;
    mergeTypefaceFonts(merged, given, replaced);
    mergeByComparing(expected, given, expectedReplaced);
    EXPECT_EQ(merged, expected) << "seed " << seed;
    EXPECT_EQ(replaced, expectedReplaced) << "seed " << seed;
    EXPECT_EQ(mergedFontCount(stored, given), expected.size()) << "seed " << seed;
  }
}

TEST(TypefaceFontMerge, TheFirstStoredFontOfAKindKeepsItsPlace) {
  std::vector<Font> stored{{"a.ttf", "Regular", 400, 0}, {"b.ttf", "Regular", 400, 0}};
  std::unordered_map<std::string, std::string> replaced;
  mergeTypefaceFonts(stored, {{"c.ttf", "Regular", 400, 0}, {"d.ttf", "Bold", 700, 0}, {"e.ttf", "Bold", 700, 0}},
                     replaced);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].uri, "d.ttf");
  EXPECT_EQ(replaced, (std::unordered_map<std::string, std::string>{{"c.ttf", "a.ttf"}, {"e.ttf", "d.ttf"}}));
  EXPECT_EQ(mergedFontCount(stored, {{"x.ttf", "Italic", 400, 1}, {"y.ttf", "Italic", 400, 1}}), 4u);
}

}  // namespace
}  // namespace qor::assets
