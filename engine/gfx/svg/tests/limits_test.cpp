/*
 * Checks how single SVG property values are brought within limits and which font size they report.
 * Each row of the first table goes through two calls: svgLimitOf finds the limit for a property
 * name, then limitSvgValue applies it to the text, with a base that relative units resolve
 * against. A value ends in one of three ways: dropped, kept as written, or rewritten. The second
 * test passes the limit in directly and looks at fontSize and relative instead of the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/svg/limits.h"

namespace qor::gfx {
namespace {

struct LimitCase {
  const char* property;
  std::string value;
  // Nothing: the value does not read and is dropped.
  std::optional<std::string> expected;
  // Rows that leave this out use the default base. With its font size of 16, 4000EM is 64000 and
  // stays as written, while 4100em is 65600 and becomes 65000. A row that sets the viewport to 10
  // makes 1e5% only 10000, which is under the limit of 1000000.
  SvgLengthBase base = {};
};

std::string kernel(int values) {
  std::string text = "1";
  // The first value is in the text already, so the loop adds values - 1 more. A list of 400 passes
  // whole, one of 401 is dropped whole.
  for (int i = 1; i < values; ++i) text += " 1";
  return text;
}

TEST(SvgLimitsTest, BringsValuesWithinTheirLimits) {
  const LimitCase cases[] = {
      // Font sizes, resolved against the parent's size of 16.
      {"font-size", "1e9", "65000"},
      {"font-size", "3e8px", "65000"},
      {"font-size", " -1e9 ", "-65000"},
      {"font-size", "5e8em", "65000"},
      {"font-size", "1e9%", "65000"},
      {"font-size", "1e5in", "65000"},
      {"font-size", "2in", "2in"},
      {"font-size", "4000EM", "4000EM"},
      {"font-size", "4100em", "65000"},
      // From 65,536 px on the font library refuses the size.
      {"font-size", "65535", "65000"},
      {"font-size", "65000", "65000"},
      {"font-size", "larger", "larger"},
      {"font-size", "larger", "65000", {.fontSize = 6e4}},
      {"font-size", "inherit", "inherit"},
      {"font-size", "1e9pz", std::nullopt},
      {"font-size", "calc(1e9px)", std::nullopt},
      {"font-size", "1e9 px", std::nullopt},
      {"font-size", "1e400", std::nullopt},
      {"font", "bold 1e9px/2 serif", "bold 65000/2 serif"},
      {"font", "italic larger serif", "italic 65000 serif", {.fontSize = 6e4}},
      {"font", "12px serif", "12px serif"},
      // Other lengths: em of the element's size, percentages of the viewport.
      {"letter-spacing", "1e9", "1000000"},
      {"letter-spacing", "normal", "normal"},
      {"letter-spacing", "1e5em", "1000000"},
      {"letter-spacing", "1e5em", "1e5em", {.fontSize = 1}},
      {"word-spacing", "-2e6px", "-1000000"},
      {"stroke-width", "1e7", "1000000"},
      {"stroke-width", "1cm", "1cm"},
      {"width", "1e9%", "1000000"},
      {"width", "1e5%", "1e5%", {.viewport = 10}},
      {"width", "auto", "auto"},
      {"r", "10", "10"},
      {"rx", "1e300", "1000000"},
      {"height", "1e6", "1e6"},
      {"height", "1000001", "1000000"},
      {"x", "1 1e9,3", "1 1000000 3"},
      {"dy", "1 2 3", "1 2 3"},
      {"stroke-dasharray", "none", "none"},
      {"stroke-dasharray", "5 x", std::nullopt},
      {"stdDeviation", "1e30 1", "1000000 1"},
      {"numOctaves", "1e9", "10"},
      {"numOctaves", "3", "3"},
      {"kernelMatrix", "1 2 3", "1 2 3"},
      {"kernelMatrix", kernel(400), kernel(400)},
      {"kernelMatrix", kernel(401), std::nullopt},
  };
  for (const LimitCase& c : cases) {
    const auto limit = svgLimitOf(c.property);
    ASSERT_TRUE(limit) << c.property;
    const auto limited = limitSvgValue(*limit, c.value, c.base);
    // Both sides must agree on whether there is a value before either is dereferenced below.
    ASSERT_EQ(limited.has_value(), c.expected.has_value()) << c.property << ": " << c.value;
    if (!limited) continue;
    EXPECT_EQ(limited->text, *c.expected) << c.property << ": " << c.value;
    // A value within its limit keeps its spelling, such as 1e6 or 4000EM, so changed has to be set
    // exactly when the text differs.
    EXPECT_EQ(limited->changed, limited->text != c.value) << c.property << ": " << c.value;
  }
  EXPECT_FALSE(svgLimitOf("fill"));
  EXPECT_FALSE(svgLimitOf("opacity"));
}

TEST(SvgLimitsTest, TellsTheFontSizeAValueGives) {
  // A parent size of 10 makes 2em 20, 1ex 5 and larger 12, all marked relative. The size of medium
  // is 16 whatever the parent, and inherit reports no size.
  const SvgLengthBase parent{.fontSize = 10, .viewport = 100};
  struct SizeCase {
    const char* value;
    std::optional<double> size;
    bool relative;
  } cases[] = {
      {"12", 12, false},   {"1in", 96, false},  {"2em", 20, true},     {"1ex", 5, true},
      {"50%", 5, true},    {"larger", 12, true}, {"medium", 16, false}, {"inherit", std::nullopt, false},
      {"1e9", 65000, false},
  };
  for (const SizeCase& c : cases) {
    const auto limited = limitSvgValue(SvgLimit::FontSize, c.value, parent);
    ASSERT_TRUE(limited) << c.value;
    EXPECT_EQ(limited->fontSize.has_value(), c.size.has_value()) << c.value;
    if (c.size) {
      EXPECT_NEAR(limited->fontSize.value_or(0), *c.size, 1e-9) << c.value;
    }
    EXPECT_EQ(limited->relative, c.relative) << c.value;
  }
  // 900 is the weight here; the size is 3em, so 3 * 10 = 30, and it is relative like a plain em
  // value.
  const auto shorthand = limitSvgValue(SvgLimit::FontShorthand, "900 3em serif", parent);
  ASSERT_TRUE(shorthand);
  EXPECT_NEAR(shorthand->fontSize.value_or(0), 30, 1e-9);
  EXPECT_TRUE(shorthand->relative);
}

}  // namespace
}  // namespace qor::gfx
