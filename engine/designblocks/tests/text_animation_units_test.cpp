// The staggered schedule of text animation units, the word split and the
// reversed word order of alternate lines.
#include <gtest/gtest.h>

#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/designblocks/blocks/animations/text_animation_units.h"

namespace qor::animation {
namespace {

TEST(TextAnimationUnits, ScheduleByOverlap) {
  const struct {
    std::int32_t units;
    double duration;
    float overlap;
    double unitDuration;
    double step;
  } cases[] = {
      {4, 2.0, 0.0f, 0.5, 0.5},   // one after another
      {4, 2.0, 1.0f, 2.0, 0.0},   // all together
      {5, 1.0, 0.0f, 0.2, 0.2},   // five characters of 0.2 s
      {1, 2.0, 0.3f, 2.0, 0.0},   // a single unit spans the animation
      {0, 2.0, 0.0f, 2.0, 0.0},   // no units counts as one
  };
  for (const auto& c : cases) {
    const TextUnitSchedule s = textUnitSchedule(c.units, c.duration, c.overlap);
    EXPECT_NEAR(s.unitDuration, c.unitDuration, 1e-9) << c.units << " " << c.overlap;
    EXPECT_NEAR(s.step, c.step, 1e-9) << c.units << " " << c.overlap;
  }
  // Unit 2 of four over 2 s starts at 1 s and ends at 1.5 s; character 3 of
  // five over 1 s runs from 0.6 s to 0.8 s.
  const TextUnitSchedule four = textUnitSchedule(4, 2.0, 0.0f);
  EXPECT_NEAR(textUnitProgress(four, 0.5f, 2), 0.0, 1e-9);
  EXPECT_NEAR(textUnitProgress(four, 0.75f, 2), 1.0, 1e-9);
  const TextUnitSchedule five = textUnitSchedule(5, 1.0, 0.0f);
  EXPECT_NEAR(textUnitProgress(five, 0.7f, 3), 0.5, 1e-6);
}

TEST(TextAnimationUnits, VisibilityByKind) {
  const TextUnitSchedule four = textUnitSchedule(4, 2.0, 0.0f);
  // In at progress 0: unit 0 is drawn, unit 1 not yet.
  EXPECT_TRUE(textUnitEasedProgress(AnimationKind::In, textUnitProgress(four, 0.0f, 0), AnimationEasing::Linear));
  EXPECT_FALSE(textUnitEasedProgress(AnimationKind::In, textUnitProgress(four, 0.0f, 1), AnimationEasing::Linear));
  // Out at progress 1: p is 4, 3, 2, 1; only the last unit is drawn.
  for (std::int32_t i = 0; i < 4; ++i) {
    const auto eased = textUnitEasedProgress(AnimationKind::Out, textUnitProgress(four, 1.0f, i), AnimationEasing::Linear);
    EXPECT_EQ(eased.has_value(), i == 3) << i;
  }
  // A loop always draws, clamped; the easing applies to the clamped value.
  EXPECT_EQ(*textUnitEasedProgress(AnimationKind::Loop, 7.0, AnimationEasing::Linear), 1.0f);
  EXPECT_EQ(*textUnitEasedProgress(AnimationKind::In, 0.5, AnimationEasing::EaseInQuart), 0.0625f);
}

TEST(TextAnimationUnits, WordEndsCarryTheFollowingSpace) {
  EXPECT_EQ(textWordEnds("ab  cd"), (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(textWordEnds("ab "), (std::vector<std::int32_t>{2, 2})) << "a trailing space leaves an empty word";
  EXPECT_EQ(textWordEnds(""), std::vector<std::int32_t>{});
  EXPECT_EQ(textWordEnds("a\tb\nc"), (std::vector<std::int32_t>{1, 3, 4}));
}

TEST(TextAnimationUnits, AlternateLinesReverseTheirWords) {
  // "abc " on line 0, "def" on line 1: one word each.
  const auto ends = textWordEnds("abc def");
  const auto perLine = textWordsPerLine(ends, {{0, 4}, {4, 7}});
  EXPECT_EQ(perLine, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(textWordUnitIndex(0, 0, true, 0, perLine), 0);
  EXPECT_EQ(textWordUnitIndex(1, 1, true, 0, perLine), 1);
  // Two words per line: line 1 runs backwards with parity 0.
  const auto four = textWordsPerLine(textWordEnds("a b c d"), {{0, 4}, {4, 7}});
  EXPECT_EQ(four, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(textWordUnitIndex(2, 1, true, 0, four), 3);
  EXPECT_EQ(textWordUnitIndex(3, 1, true, 0, four), 2);
  EXPECT_EQ(textWordUnitIndex(0, 0, true, 1, four), 1) << "parity 1 reverses line 0";
  EXPECT_EQ(textWordUnitIndex(2, 1, false, 0, four), 2);
}

}  // namespace
}  // namespace qor::animation
