#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/text/font_variation_uri.h"

namespace qor::text {
namespace {

TEST(FontVariationUri, SplitsTheFragmentIntoWeightAndItalic) {
  struct Case {
    std::string uri;
    std::string base;
    std::optional<int> weight;
    std::optional<bool> italic;
  };
  const Case cases[] = {
      {"file:///a.ttf", "file:///a.ttf", {}, {}},
      {"file:///a.ttf#wght=700&ital=1", "file:///a.ttf", 700, true},
      {"file:///a.ttf#ital=0", "file:///a.ttf", {}, false},
      {"file:///a.ttf#wght=750", "file:///a.ttf", {}, {}},        // not a multiple of 100
      {"file:///a.ttf#wght=1000", "file:///a.ttf", {}, {}},       // out of range
      {"file:///a.ttf#wght=7x0&ital=2", "file:///a.ttf", {}, true},  // not an integer; any non-zero is italic
      {"file:///a.ttf#opsz=12&wght=100", "file:///a.ttf", 100, {}},  // other parameters ignored
      {"#wght=900", "", 900, {}},
      {"x#wght=400#ital=1", "x", {}, {}},  // the second '#' belongs to the value
      {"a.ttf#wght=bold", "a.ttf", {}, {}},
      {"a.ttf#wght=700&wght=750", "a.ttf", {}, {}},  // the last valid weight counts
      {"a.ttf#wght=700&wght=x", "a.ttf", 700, {}},   // a value that is no integer changes nothing
      {"a.ttf#wght=700&wght=+400", "a.ttf", 700, {}},  // no sign but '-'
      {"a.ttf#wght=700&wght= 400", "a.ttf", 700, {}},  // no white space
      {"a.ttf#wght=700&wght=4294967696", "a.ttf", 700, {}},  // beyond 32 bits
      {"a.ttf#ital=1&ital=-1", "a.ttf", {}, true},
      {"a.ttf#ital=1&ital=+0", "a.ttf", {}, true},
      {"a.ttf#ital=", "a.ttf", {}, {}},
      {"a.ttf#", "a.ttf", {}, {}},
      {"a.ttf#WGHT=700&wghtx=700", "a.ttf", {}, {}},  // keys are exact
  };
  for (const Case& c : cases) {
    const FontVariationUri parsed = parseFontVariationUri(c.uri);
    EXPECT_EQ(parsed.baseUri, c.base) << c.uri;
    EXPECT_EQ(parsed.weight, c.weight) << c.uri;
    EXPECT_EQ(parsed.italic, c.italic) << c.uri;
  }
}

TEST(FontVariationUri, MakesTheFragmentOfAWeightAndASlant) {
  struct Case {
    std::string uri;
    std::uint16_t weight;
    FontStyle style;
    std::string made;
  };
  const Case cases[] = {
      {"a.ttf", 700, FontStyle::Normal, "a.ttf#wght=700"},
      {"a.ttf", 700, FontStyle::Italic, "a.ttf#wght=700&ital=1"},
      {"a.ttf", 100, FontStyle{2}, "a.ttf#wght=100&ital=0"},  // a slant that is neither
      {"a.ttf#wght=400", 900, FontStyle::Normal, "a.ttf#wght=400#wght=900"},
      {"", 400, FontStyle::Normal, "#wght=400"},
  };
  for (const Case& c : cases) {
    const std::string made = makeFontVariationUri(c.uri, FontWeight{c.weight}, c.style);
    EXPECT_EQ(made, c.made) << c.uri << " " << c.weight;
  }
  // What is made parses back.
  const FontVariationUri parsed = parseFontVariationUri(makeFontVariationUri("b.otf", FontWeight{300}, FontStyle::Italic));
  EXPECT_EQ(parsed.baseUri, "b.otf");
  EXPECT_EQ(parsed.weight, 300);
  EXPECT_EQ(parsed.italic, true);
}

TEST(FontVariationUri, HasAVariationWhenTheFragmentNamesAWeightOrASlant) {
  struct Case {
    std::string uri;
    bool has;
  };
  const Case cases[] = {
      {"a.ttf#wght=700", true},
      {"a.ttf#wght=abc", true},  // the value does not count
      {"a.ttf#ital=", true},
      {"a.ttf#size=3&&ital=1&", true},
      {"a.ttf", false},
      {"a.ttf#", false},
      {"a.ttf#size=3", false},
      {"a.ttf#wght", false},      // no '='
      {"a.ttf#WGHT=700", false},  // keys are case-sensitive
      {"a.ttf#wghtx=700", false},
      {"a#b#wght=400", false},  // its one parameter has the key "b#wght"
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(hasFontVariation(c.uri), c.has) << c.uri;
}

}  // namespace
}  // namespace qor::text
