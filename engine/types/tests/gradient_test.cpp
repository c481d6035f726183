/*
 * Checks how a gradient's list of colour stops is edited and how a fill value hands out its
 * conical gradient. Each editing test starts from the default white-to-black list, changes it
 * through addStops, removeStop or the public colorStops, and compares positions and colours
 * exactly. The two editing calls share a rule: the position is clamped to 0..1 first, then matched
 * to an existing stop within 0.001.
 */
#include <gtest/gtest.h>

#include "engine/types/gradient.h"

namespace qor::types {
namespace {

const Color kRed = makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
const Color kWhite = makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
const Color kBlack = makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);

TEST(GradientTest, DefaultStopsAreWhiteToBlack) {
  const GradientBase gradient;
  EXPECT_EQ(gradient.getStops(), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(gradient.getColors(), (std::vector<Color>{kWhite, kBlack}));
  EXPECT_EQ(gradient.getColorStops(), defaultColorStops());
  EXPECT_EQ(defaultGradientColorStops(), defaultColorStops());
}

TEST(GradientTest, AddStopsInsertsOrRecolours) {
  struct Case {
    const char* name;
    float position;
    std::vector<float> stops;
    std::vector<Color> colors;
  };
  // A match recolours the stop and leaves its position alone: 1.0004 is clamped to 1 and paints
  // the last stop red, 0.0009 paints the one at 0. At 0.002 nothing matches, so a third stop is
  // inserted in order.
  const Case cases[] = {
      {"between the two", 0.5f, {0.0f, 0.5f, 1.0f}, {kWhite, kRed, kBlack}},
      {"clamped onto the last", 1.0004f, {0.0f, 1.0f}, {kWhite, kRed}},
      {"within 0.001 of the first", 0.0009f, {0.0f, 1.0f}, {kRed, kBlack}},
      {"below zero clamps onto the first", -3.0f, {0.0f, 1.0f}, {kRed, kBlack}},
      {"just outside the tolerance", 0.002f, {0.0f, 0.002f, 1.0f}, {kWhite, kRed, kBlack}},
      {"near the end goes before it", 0.9f, {0.0f, 0.9f, 1.0f}, {kWhite, kRed, kBlack}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GradientBase gradient;
    gradient.addStops(kRed, c.position);
    EXPECT_EQ(gradient.getStops(), c.stops);
    EXPECT_EQ(gradient.getColors(), c.colors);
  }
}

TEST(GradientTest, AddStopsKeepsOrderAcrossSeveralInsertions) {
  GradientBase gradient;
  gradient.addStops(kRed, 0.5f);
  gradient.addStops(kRed, 0.25f);
  gradient.addStops(kRed, 0.75f);
  // Added last, yet it must land between 0.5 and 0.75.
  gradient.addStops(kRed, 0.6f);
  EXPECT_EQ(gradient.getStops(), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.6f, 0.75f, 1.0f}));
}

TEST(GradientTest, AddStopsOnEmptyListAppends) {
  GradientBase gradient;
  // With no stops left there is no neighbour to compare with or insert before.
  gradient.colorStops.clear();
  gradient.addStops(kRed, 0.3f);
  ASSERT_EQ(gradient.colorStops.size(), 1u);
  EXPECT_EQ(gradient.colorStops[0], (GradientColorStop{0.3f, kRed}));
}

TEST(GradientTest, RemoveStopErasesOnlyAStopWithinTolerance) {
  GradientBase gradient;
  EXPECT_FALSE(gradient.removeStop(0.5f));
  EXPECT_EQ(gradient.colorStops.size(), 2u);
  // 0.0005 is within 0.001 of the stop at 0, so that stop goes and the result is true.
  EXPECT_TRUE(gradient.removeStop(0.0005f));
  EXPECT_EQ(gradient.getStops(), (std::vector<float>{1.0f}));
  EXPECT_TRUE(gradient.removeStop(7.0f));  // clamped to 1
  EXPECT_TRUE(gradient.colorStops.empty());
  EXPECT_FALSE(gradient.removeStop(0.0f));
}

TEST(GradientTest, FillValueGivesItsConicalGradientOnly) {
  FillValue value;
  EXPECT_FALSE(value.getConicalGradient().has_value());
  ConicalGradient conical;
  conical.centerPoint = {0.25f, 0.75f};
  value.data = conical;
  ASSERT_TRUE(value.getConicalGradient().has_value());
  EXPECT_EQ(*value.getConicalGradient(), conical);
  // Assigning another alternative replaces the conical gradient, so the optional must become empty
  // again.
  value.data = RadialGradient{};
  EXPECT_FALSE(value.getConicalGradient().has_value());
}

}  // namespace
}  // namespace qor::types
