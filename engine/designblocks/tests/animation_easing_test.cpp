/*
 * Checks the curves and time windows that drive block animations, without any scene or registry.
 * The first test samples evaluateEasing through a table of curve, input and expected output, and
 * the second walks a cubic Bezier to see that it does not run backwards. The last feeds
 * animationProgress with times and durations and expects either a progress value or nothing, where
 * nothing means the time lies outside the window or the input is unusable.
 */
#include <gtest/gtest.h>

#include "engine/designblocks/blocks/animations/block_animation.h"
#include "engine/designblocks/blocks/animations/easing.h"

namespace qor::animation {
namespace {

using E = AnimationEasing;

TEST(EasingTest, ValuesAtTheGivenPoints) {
  struct Case {
    E easing;
    float t;
    float expected;
  };
  // The Bezier curve EaseIn holds its ends, so 1.5 gives 1, while Linear and the power curves run
  // on: EaseInQuart gives 1.5^4 = 5.0625. The input 0.4999999 checks that the halves of
  // EaseInOutQuart meet at 0.5 without a jump.
  const Case cases[] = {
      {E::EaseIn, 0.0f, 0.0f},          {E::EaseIn, 1.0f, 1.0f},          {E::EaseIn, -0.5f, 0.0f},
      {E::EaseIn, 1.5f, 1.0f},          {E::EaseInOut, 0.5f, 0.5f},       {E::EaseIn, 0.5f, 0.31536f},
      {E::EaseOut, 0.5f, 0.68464f},     {E::EaseInOut, 0.25f, 0.12916f},  {E::EaseInBack, 0.5f, -0.0876975f},
      {E::EaseOutBack, 0.5f, 1.0876975f}, {E::EaseInSpring, 0.0f, 0.0f},  {E::EaseInSpring, 1.0f, 1.0f},
      {E::EaseOutSpring, 0.0f, 0.0f},   {E::EaseOutSpring, 1.0f, 1.0f},   {E::Linear, 1.5f, 1.5f},
      {E::EaseInQuart, 1.5f, 5.0625f},  {E::EaseInOutQuart, 0.5f, 0.5f},  {E::EaseInOutQuart, 0.4999999f, 0.5f},
      {E::EaseInQuint, 0.5f, 0.03125f}, {E::EaseOutQuint, 0.5f, 0.96875f}, {E::EaseOutQuart, 0.5f, 0.9375f},
      {E::EaseInOutQuint, 0.75f, 0.984375f}, {E::EaseInOutSpring, 0.0f, 0.0f}, {E::EaseInOutSpring, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(evaluateEasing(c.easing, c.t), c.expected, 1e-5f) << int(c.easing) << " at " << c.t;
  }
  // The spring has already overshot its end value of 1 at a tenth of the way, hence the looser
  // tolerance.
  EXPECT_NEAR(evaluateEasing(E::EaseOutSpring, 0.1f), 1.25f, 0.01f);
  // Exact ends of the Bezier curves.
  EXPECT_EQ(evaluateEasing(E::EaseOut, 0.0f), 0.0f);
  EXPECT_EQ(evaluateEasing(E::EaseInOut, 1.0f), 1.0f);
  // A value outside the sixteen curves falls back to linear.
  EXPECT_EQ(evaluateEasing(static_cast<E>(99), 0.3f), 0.3f);
}

TEST(EasingTest, BezierIsMonotoneBetweenItsEnds) {
  float previous = 0.0f;
  for (int i = 1; i <= 100; ++i) {
    // Starting at i = 1 lets previous = 0 stand for t = 0. After the loop, previous holds the
    // value at t = 1.
    const float v = cubicBezierEasing(0.42f, 0.0f, 0.58f, 1.0f, float(i) / 100.0f);
    EXPECT_GE(v, previous - 1e-6f);
    previous = v;
  }
  EXPECT_NEAR(previous, 1.0f, 1e-6f);
}

TEST(AnimationWindowTest, InOutAndLoopProgress) {
  // 0.6f widened to double is slightly more than 0.6. Using the same widened value as the duration
  // makes time 0.6f fall exactly on the end of the In window.
  const double d06 = static_cast<double>(0.6f);
  struct Case {
    AnimationKind kind;
    float time;
    double duration;
    double blockDuration;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {AnimationKind::In, 0.3f, d06, 5.0, 0.5f},
      {AnimationKind::In, 0.6f, d06, 5.0, 1.0f},
      {AnimationKind::In, 0.61f, d06, 5.0, std::nullopt},
      {AnimationKind::In, -0.3f, d06, 5.0, -0.5f},  // no lower bound
      {AnimationKind::Out, 4.4f, d06, 5.0, 0.0f},
      {AnimationKind::Out, 5.0f, d06, 5.0, 1.0f},
      {AnimationKind::Out, 4.39f, d06, 5.0, std::nullopt},
      {AnimationKind::Out, 5.6f, d06, 5.0, 2.0f},  // no upper bound
      {AnimationKind::Loop, 3.0f, 1.2, 10.0, 0.5f},
      {AnimationKind::Loop, 2.4f, 1.2, 10.0, 0.0f},
      {AnimationKind::In, 0.3f, 0.0, 5.0, std::nullopt},
      {AnimationKind::In, 0.3f, -1.0, 5.0, std::nullopt},
      {AnimationKind::Loop, 0.3f, std::nan(""), 5.0, std::nullopt},
      {AnimationKind::In, std::nanf(""), 1.0, 5.0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto p = animationProgress(c.kind, c.time, c.duration, c.blockDuration);
    // A mismatch must end the test here, because the next check dereferences the expected value as
    // soon as p is set.
    ASSERT_EQ(p.has_value(), c.expected.has_value()) << int(c.kind) << " at " << c.time;
    if (p) {
      EXPECT_NEAR(*p, *c.expected, 2e-5f) << int(c.kind) << " at " << c.time;
    }
  }
  // A block shorter than its two animations: both windows hold t = 0.5.
  EXPECT_NEAR(*animationProgress(AnimationKind::In, 0.5f, d06, 1.0), 0.8333333f, 1e-5f);
  // The Out window starts at 1.0 - 0.6 = 0.4, so 0.1 of its 0.6 has passed.
  EXPECT_NEAR(*animationProgress(AnimationKind::Out, 0.5f, d06, 1.0), 0.1666667f, 1e-5f);
}

}  // namespace
}  // namespace qor::animation
