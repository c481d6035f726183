/*
 * Checks the arithmetic behind the block animations on plain values, without a scene. Most tests
 * build an evaluation with at(), pass it to one function together with an empty
 * AnimationOverrides, and read back which members were set and to what. An unset member matters as
 * much as a value, since it means the animation leaves that property alone. The crop, fade and
 * pulse helpers return their result instead of writing overrides, and scaleOverridesAboutCenter is
 * also run on overrides that are already filled, as when animations stack.
 */
#include <array>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/designblocks/blocks/animations/animation_maths.h"
#include "engine/designblocks/base/transform_math.h"

namespace qor::designblocks::animmath {
namespace {

using animation::AnimationKind;
using animation::AnimationOverrides;
using Rect4 = std::array<float, 4>;

// Progress and eased progress are separate arguments so that a test can give them different values
// and show which of the two a function reads.
AnimationEvaluation at(AnimationKind kind, float progress, float eased) {
  AnimationEvaluation e;
  e.kind = kind;
  e.progress = progress;
  e.easedProgress = eased;
  return e;
}

// A rect is x, y, width and height as fractions of the block. The tolerance is absolute because
// many expected components are 0.
void expectRect(const Rect4& actual, const Rect4& expected) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

TEST(MoreAnimationMaths, FixedCurves) {
  EXPECT_FLOAT_EQ(easeInOut(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(easeInOut(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(easeInOut(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(easeInOut(1.5f), 1.0f);
  EXPECT_NEAR(easeInOut(0.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(easeInOut(0.25f), 0.12916f, 1e-5f);
  EXPECT_FLOAT_EQ(easeInOutQuint(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(easeInOutQuint(1.0f), 1.0f);
  // The halves mirror each other: 16 * 0.25^5 = 0.015625 here, and 1 - 0.5^5 * 0.5 = 0.984375 at
  // 0.75.
  EXPECT_FLOAT_EQ(easeInOutQuint(0.25f), 16.0f * std::pow(0.25f, 5.0f));
  EXPECT_FLOAT_EQ(easeInOutQuint(0.75f), 1.0f - std::pow(0.5f, 5.0f) * 0.5f);
}

TEST(MoreAnimationMaths, BaselineInUpRisesIntoItsBounds) {
  const BaselineAnimation props;  // Up
  // The matrix carries the same offset as the position argument, so the block sits at (10, 20) in
  // its parent.
  const glm::mat4 l2p = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 20.0f, 0.0f));
  AnimationOverrides start;
  evaluateBaseline(props, at(AnimationKind::In, 0.0f, 0.0f), l2p, glm::vec4(0.0f), {10, 20}, {100, 50}, start);
  // At the start the clip has no height and the block stands one full height too low, at 20 + 50 =
  // 70. It then rises while the clip opens.
  expectRect(*start.clipRect, {0, 0, 1, 0});
  EXPECT_FLOAT_EQ(*start.positionX, 10.0f);
  EXPECT_FLOAT_EQ(*start.positionY, 70.0f);

  AnimationOverrides end;
  evaluateBaseline(props, at(AnimationKind::In, 1.0f, 1.0f), l2p, glm::vec4(0.0f), {10, 20}, {100, 50}, end);
  expectRect(*end.clipRect, {0, 0, 1, 1});
  EXPECT_FLOAT_EQ(*end.positionX, 10.0f);
  EXPECT_FLOAT_EQ(*end.positionY, 20.0f);
}

// Clip and travel belong together: the clip moved by the travel stays within the block's resting
// bounds. For Right and In, the clip covers 0.75 to 1 and the travel is -0.75, so the visible
// strip lies at 0 to 0.25. Changing one without the other would let content show outside the
// block.
TEST(MoreAnimationMaths, BaselineClipAndTravelByDirection) {
  struct Case {
    BaselineAnimationDirection direction;
    AnimationKind kind;
    Rect4 clip;
    glm::vec2 travel;  // in multiples of the visual width and height
  };
  // Eased progress 0.25: shown 0.25 for In, 0.75 otherwise.
  const Case cases[] = {
      {BaselineAnimationDirection::Right, AnimationKind::In, {0.75f, 0, 0.25f, 1}, {-0.75f, 0}},
      {BaselineAnimationDirection::Down, AnimationKind::In, {0, 0.75f, 1, 0.25f}, {0, -0.75f}},
      {BaselineAnimationDirection::Left, AnimationKind::In, {0, 0, 0.25f, 1}, {0.75f, 0}},
      {BaselineAnimationDirection::Up, AnimationKind::Out, {0, 0.25f, 1, 0.75f}, {0, -0.25f}},
      {BaselineAnimationDirection::Right, AnimationKind::Out, {0, 0, 0.75f, 1}, {0.25f, 0}},
      {BaselineAnimationDirection::Down, AnimationKind::Out, {0, 0, 1, 0.75f}, {0, 0.25f}},
      {BaselineAnimationDirection::Left, AnimationKind::Out, {0.25f, 0, 0.75f, 1}, {-0.25f, 0}},
      // A loop behaves as an out animation.
      {BaselineAnimationDirection::Up, AnimationKind::Loop, {0, 0.25f, 1, 0.75f}, {0, -0.25f}},
  };
  for (const auto& c : cases) {
    BaselineAnimation props;
    props.direction = c.direction;
    AnimationOverrides o;
    // With an identity matrix and position (0, 0) the written position is the travel itself: -0.75
    // of a width of 100 is -75.
    evaluateBaseline(props, at(c.kind, 0.25f, 0.25f), glm::mat4(1.0f), glm::vec4(0.0f), {0, 0}, {100, 50}, o);
    // expectRect reports just the component, so the trace names the case: the tens hold the
    // direction, the units the kind.
    SCOPED_TRACE(static_cast<int>(c.direction) * 10 + static_cast<int>(c.kind));
    expectRect(*o.clipRect, c.clip);
    EXPECT_NEAR(*o.positionX, c.travel.x * 100.0f, 1e-4f);
    EXPECT_NEAR(*o.positionY, c.travel.y * 50.0f, 1e-4f);
  }
}

TEST(MoreAnimationMaths, BaselineFollowsRotationAndVisualOutsets) {
  // Rotated by 90 degrees: the block's vertical axis is the parent's -x.
  glm::mat4 l2p = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 20.0f, 0.0f));
  // glm multiplies the rotation on the right, so the block turns about its own origin at (10, 20)
  // and not about the parent's.
  l2p = glm::rotate(l2p, std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 0, 1));
  AnimationOverrides rotated;
  evaluateBaseline(BaselineAnimation{}, at(AnimationKind::In, 0.0f, 0.0f), l2p, glm::vec4(0.0f), {10, 20},
                   {100, 50}, rotated);
  // One height down in the block, (0, 50), becomes (-50, 0) in the parent. The travel therefore
  // shows up in x, and y keeps its 20.
  EXPECT_NEAR(*rotated.positionX, 10.0f - 50.0f, 1e-4f);
  EXPECT_NEAR(*rotated.positionY, 20.0f, 1e-4f);

  // Outsets of 10 at top and bottom make a 100 high block travel 120.
  AnimationOverrides outset;
  evaluateBaseline(BaselineAnimation{}, at(AnimationKind::In, 0.0f, 0.0f), glm::mat4(1.0f),
                   glm::vec4(0.0f, 10.0f, 0.0f, 10.0f), {0, 0}, {50, 100}, outset);
  // The travel is the visual height, 10 + 100 + 10. With the bare height of 100, the outsets would
  // still overlap the resting bounds at the start.
  EXPECT_FLOAT_EQ(*outset.positionY, 120.0f);
}

TEST(MoreAnimationMaths, BaselineWithUnusableInputsWritesNoNonFiniteValues) {
  BaselineAnimation props;
  // A value outside the enum gives neither clip nor travel, but the resting position (3, 4) is
  // still written.
  props.direction = static_cast<BaselineAnimationDirection>(7);
  AnimationOverrides o;
  evaluateBaseline(props, at(AnimationKind::In, 0.5f, 0.5f), glm::mat4(1.0f), glm::vec4(0.0f), {3, 4}, {10, 10}, o);
  EXPECT_FALSE(o.clipRect.has_value());
  EXPECT_FLOAT_EQ(*o.positionX, 3.0f);
  EXPECT_FLOAT_EQ(*o.positionY, 4.0f);

  AnimationOverrides singular;
  // A zero matrix cannot be inverted. Leaving the position unset keeps the block where it is
  // instead of writing infinities or NaN.
  evaluateBaseline(BaselineAnimation{}, at(AnimationKind::In, 0.5f, 0.5f), glm::mat4(0.0f), glm::vec4(0.0f), {3, 4},
                   {10, 10}, singular);
  EXPECT_FALSE(singular.positionX.has_value());
  EXPECT_FALSE(singular.positionY.has_value());
}

TEST(MoreAnimationMaths, BlockSwipeGrowsAndShrinks) {
  // Each half of the swipe runs the curve over its own range: u = 0.25 is 2 * 0.25 = 0.5 into
  // growing, u = 0.75 is 2 * 0.75 - 1 = 0.5 into shrinking. So one k serves both.
  const float k = easeInOutQuint(0.5f);
  BlockSwipeTextAnimation props;  // Right
  props.blockColor = types::makeSRGBColor(1, 0, 0, 1);
  AnimationOverrides first;
  // The eased value 0.9 is a decoy: the expected width follows from progress 0.25, as the swipe
  // applies its own fixed curve.
  evaluateBlockSwipe(props, at(AnimationKind::In, 0.25f, 0.9f), first);
  expectRect(first.blockSwipe->rect, {0, 0, k, 1});
  EXPECT_EQ(first.blockSwipe->color, props.blockColor);
  EXPECT_TRUE(first.blockSwipe->useTextColor);
  AnimationOverrides second;
  evaluateBlockSwipe(props, at(AnimationKind::In, 0.75f, 0.1f), second);
  // The bar grows from the left edge, then its left edge follows to the right: the rect starts at
  // k and still ends at 1.
  expectRect(second.blockSwipe->rect, {k, 0, 1 - k, 1});
  for (float u : {0.0f, 1.0f}) {
    AnimationOverrides o;
    evaluateBlockSwipe(props, at(AnimationKind::In, u, u), o);
    // Component 2 is the width, the side that changes for Right. It is 0 at both ends, so no bar
    // remains before or after the animation.
    EXPECT_FLOAT_EQ(o.blockSwipe->rect[2], 0.0f);
  }
  struct Case {
    BlockSwipeTextAnimationDirection direction;
    float u;
    Rect4 rect;
  };
  // The direction names the way the bar moves. Up grows from the bottom edge, with y = 1 - k and
  // height k, and then shrinks towards the top, with y = 0 and height 1 - k.
  const Case cases[] = {
      {BlockSwipeTextAnimationDirection::Up, 0.25f, {0, 1 - k, 1, k}},
      {BlockSwipeTextAnimationDirection::Up, 0.75f, {0, 0, 1, 1 - k}},
      {BlockSwipeTextAnimationDirection::Down, 0.25f, {0, 0, 1, k}},
      {BlockSwipeTextAnimationDirection::Down, 0.75f, {0, k, 1, 1 - k}},
      {BlockSwipeTextAnimationDirection::Left, 0.25f, {1 - k, 0, k, 1}},
      {BlockSwipeTextAnimationDirection::Left, 0.75f, {0, 0, 1 - k, 1}},
  };
  for (const auto& c : cases) {
    props.direction = c.direction;
    AnimationOverrides o;
    evaluateBlockSwipe(props, at(AnimationKind::Loop, c.u, c.u), o);
    expectRect(o.blockSwipe->rect, c.rect);
  }
}

TEST(MoreAnimationMaths, BlockSwipeHidesTheContentWhileCovered) {
  const BlockSwipeTextAnimation props;
  struct Case {
    AnimationKind kind;
    float u;
    bool hidden;
  };
  // At u = 0.5 the bar covers the whole block, so the content can change state there unseen. In
  // hides it up to and including 0.5, and Out from 0.5 on.
  const Case cases[] = {{AnimationKind::In, 0.2f, true},   {AnimationKind::In, 0.5f, true},
                        {AnimationKind::In, 0.6f, false},  {AnimationKind::Out, 0.4f, false},
                        {AnimationKind::Out, 0.5f, true},  {AnimationKind::Out, 1.0f, true},
                        {AnimationKind::Loop, 0.2f, false}};
  for (const auto& c : cases) {
    AnimationOverrides o;
    evaluateBlockSwipe(props, at(c.kind, c.u, c.u), o);
    // Opacity is set just while hidden. Writing 1 otherwise would override the block's own opacity
    // or one from another animation.
    EXPECT_EQ(o.opacity.has_value(), c.hidden) << static_cast<int>(c.kind) << " " << c.u;
    if (c.hidden) {
      EXPECT_FLOAT_EQ(*o.opacity, 0.0f);
    }
  }
  // An unknown direction leaves every member alone.
  BlockSwipeTextAnimation bad;
  bad.direction = static_cast<BlockSwipeTextAnimationDirection>(9);
  AnimationOverrides untouched;
  evaluateBlockSwipe(bad, at(AnimationKind::In, 0.2f, 0.2f), untouched);
  EXPECT_EQ(untouched, AnimationOverrides{});
}

TEST(MoreAnimationMaths, BlurClampsIntensityAndFadesFromBaseOpacity) {
  struct Case {
    float intensity;
    AnimationKind kind;
    float eased;
    float base;
    float blur;
    float opacity;
  };
  // In blurs by intensity * (1 - eased) and fades by base * eased; Out swaps the two factors. An
  // intensity of 3 counts as 1, giving 1 * 0.75, and -1 counts as 0. For Out with 0.5, the blur is
  // 0.5 * 0.25 = 0.125 and the opacity 0.5 * 0.75 = 0.375.
  const Case cases[] = {
      {3.0f, AnimationKind::In, 0.25f, 1.0f, 0.75f, 0.25f},
      {-1.0f, AnimationKind::In, 0.25f, 1.0f, 0.0f, 0.25f},
      {0.5f, AnimationKind::Out, 0.25f, 0.5f, 0.125f, 0.375f},
      {1.0f, AnimationKind::In, 1.0f, 0.5f, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    BlurAnimation props;
    props.intensity = c.intensity;
    AnimationOverrides o;
    evaluateBlur(props, at(c.kind, c.eased, c.eased), c.base, o);
    EXPECT_FLOAT_EQ(*o.blur, c.blur);
    EXPECT_FLOAT_EQ(*o.opacity, c.opacity);
  }
  BlurAnimation noFade;
  noFade.fade = false;
  AnimationOverrides o;
  evaluateBlur(noFade, at(AnimationKind::In, 0.5f, 0.5f), 1.0f, o);
  EXPECT_FALSE(o.opacity.has_value());
}

TEST(MoreAnimationMaths, CropZoomSettlesOnTheOwnCrop) {
  const CropZoomAnimation props;  // 1.25
  const types::Crop none;
  const types::Crop start = cropZoomCrop(props, at(AnimationKind::In, 0, 0), none, {200, 100});
  EXPECT_FLOAT_EQ(start.scaleX, 1.25f);
  EXPECT_FLOAT_EQ(start.scaleY, 1.25f);
  // Crop translations are fractions of the frame. Keeping the centre at scale 1.25 takes (1 -
  // 1.25) / 2 = -0.125 on both axes, whatever the frame's proportions.
  EXPECT_NEAR(start.translationX, -0.125f, 1e-6f);
  EXPECT_NEAR(start.translationY, -0.125f, 1e-6f);
  const types::Crop end = cropZoomCrop(props, at(AnimationKind::In, 1, 1), none, {200, 100});
  // Compared exactly: at the end the block's own crop must come back without a rounding remainder.
  EXPECT_EQ(end, none);
  const types::Crop outEnd = cropZoomCrop(props, at(AnimationKind::Out, 1, 1), none, {200, 100});
  EXPECT_FLOAT_EQ(outEnd.scaleX, 1.25f);

  CropZoomAnimation shrink;
  // A scale below 1 would uncover the frame's edges, so it acts like 1 and the crop stays put at
  // each of the sampled points.
  shrink.scale = 0.5f;
  for (float e : {0.0f, 0.3f, 1.0f}) {
    const types::Crop c = cropZoomCrop(shrink, at(AnimationKind::In, e, e), none, {200, 100});
    EXPECT_NEAR(c.scaleX, 1.0f, 1e-6f);
    EXPECT_NEAR(c.translationX, 0.0f, 1e-6f);
  }
}

TEST(MoreAnimationMaths, CropZoomKeepsTheCentredContentPoint) {
  const CropZoomAnimation props;
  types::Crop crop;
  // Unequal scales, a rotation and an offset together show that the zoom works about the frame's
  // centre and not about the crop's origin.
  crop.scaleX = 1.5f;
  crop.scaleY = 1.2f;
  crop.rotation = 0.4f;
  crop.translationX = -0.1f;
  crop.translationY = 0.05f;
  const glm::vec2 frame{300, 120};
  const types::Crop z = cropZoomCrop(props, at(AnimationKind::In, 0.3f, 0.3f), crop, frame);
  // Rebuilds the crop as a matrix in frame units, turning the fractional translations back into
  // lengths.
  auto matrix = [&](const types::Crop& c) {
    return types::composeTransform({c.translationX * frame.x, c.translationY * frame.y, 0}, {0, 0, c.rotation},
                            {c.scaleX, c.scaleY, 1});
  };
  const glm::vec4 centre(frame.x / 2, frame.y / 2, 0, 1);
  // Finds the content point that the own crop shows in the centre. The zoomed crop must map that
  // same point to the centre again.
  const glm::vec4 content = glm::inverse(matrix(crop)) * centre;
  const glm::vec4 after = matrix(z) * content;
  EXPECT_NEAR(after.x, centre.x, 1e-3f);
  EXPECT_NEAR(after.y, centre.y, 1e-3f);
  EXPECT_GT(z.scaleX, crop.scaleX);
  EXPECT_FLOAT_EQ(z.rotation, crop.rotation);

  // A frame without extent scales but writes no infinite translation.
  const types::Crop flat = cropZoomCrop(props, at(AnimationKind::In, 0, 0), crop, {0, 120});
  // Turning the translation into a fraction divides by the frame width, which is 0 here. The scale
  // needs no such division and still becomes 1.25 * 1.5.
  EXPECT_TRUE(std::isfinite(flat.translationX) && std::isfinite(flat.translationY));
  EXPECT_FLOAT_EQ(flat.scaleX, 1.25f * 1.5f);
}

TEST(MoreAnimationMaths, CropZoomFadeOnlyWhenAsked) {
  // The fade follows the eased value and starts from the base opacity: 0.5 * 0.4 = 0.2 for In, 0.5
  // * (1 - 0.4) = 0.3 for Out.
  EXPECT_FLOAT_EQ(*cropZoomOpacity(CropZoomAnimation{}, at(AnimationKind::In, 0, 0.4f), 0.5f), 0.2f);
  EXPECT_FLOAT_EQ(*cropZoomOpacity(CropZoomAnimation{}, at(AnimationKind::Out, 0, 0.4f), 0.5f), 0.3f);
  CropZoomAnimation noFade;
  noFade.fade = false;
  EXPECT_FALSE(cropZoomOpacity(noFade, at(AnimationKind::In, 0, 0.4f), 1.0f).has_value());
}

TEST(MoreAnimationMaths, LoopsPulseOncePerPeriod) {
  BlurLoopAnimation blur;
  blur.intensity = 0.8f;
  // The blur starts and ends a period at 0 and peaks half way, so repeated periods join without a
  // jump. The peak is the intensity, limited to 1.
  EXPECT_FLOAT_EQ(blurLoopBlur(blur, 0.0f), 0.0f);
  EXPECT_NEAR(blurLoopBlur(blur, 0.5f), 0.8f, 1e-6f);
  EXPECT_NEAR(blurLoopBlur(blur, 1.0f), 0.0f, 1e-6f);
  blur.intensity = 4.0f;
  EXPECT_NEAR(blurLoopBlur(blur, 0.5f), 1.0f, 1e-6f);

  BreathingLoopAnimation breathing;
  EXPECT_FLOAT_EQ(breathingFactor(breathing, 0.0f), 1.0f);
  EXPECT_NEAR(breathingFactor(breathing, 0.5f), 1.25f, 1e-6f);
  EXPECT_NEAR(breathingFactor(breathing, 1.0f), 1.0f, 1e-6f);
  breathing.intensity = 1.0f;
  // The peaks fit 1.25 + 1.25 * intensity: 1.875 at 0.5 and 2.5 at 1.
  EXPECT_NEAR(breathingFactor(breathing, 0.5f), 2.5f, 1e-6f);
  breathing.intensity = 0.5f;
  EXPECT_NEAR(breathingFactor(breathing, 0.5f), 1.875f, 1e-6f);
}

TEST(MoreAnimationMaths, ScalingAboutTheCentreKeepsTheCentre) {
  ScaleAboutCenterInput input;
  input.position = {10, 20};
  input.size = {100, 50};
  AnimationOverrides o;
  scaleOverridesAboutCenter(input, o, 2.0f);
  EXPECT_FLOAT_EQ(*o.scaleX, 2.0f);
  // The position is the block's origin, so keeping the centre moves it back by half of the growth:
  // (2 - 1) * 100 / 2 = 50 in x and 25 in y.
  EXPECT_FLOAT_EQ(*o.positionX, 10.0f - 50.0f);
  EXPECT_FLOAT_EQ(*o.positionY, 20.0f - 25.0f);

  // On top of another animation's scale of 2 the factors multiply.
  AnimationOverrides scaled;
  scaled.scaleX = 2.0f;
  scaled.scaleY = 2.0f;
  scaled.positionX = 0.0f;
  scaled.positionY = 0.0f;
  scaleOverridesAboutCenter(input, scaled, 1.5f);
  EXPECT_FLOAT_EQ(*scaled.scaleX, 3.0f);
  // The shift starts from the overridden position 0, not from the input's 10, and counts the
  // growth from scale 2 to 3.
  EXPECT_FLOAT_EQ(*scaled.positionX, -(3.0f - 2.0f) * 50.0f);

  // A rotated frame keeps its centre too.
  input.rotation = std::numbers::pi_v<float> / 2.0f;
  AnimationOverrides turned;
  scaleOverridesAboutCenter(input, turned, 2.0f);
  // Half the size, (50, 25) at scale 1, turns into (-25, 50). The centre is then (10 - 25, 20 +
  // 50) = (-15, 70), and the doubled block has to hit the same point.
  const auto centre = [&](glm::vec2 pos, float s) {
    const glm::vec2 half = input.size * 0.5f * s;
    return glm::vec2(pos.x - half.y, pos.y + half.x);  // rotated by 90 degrees
  };
  const glm::vec2 before = centre(input.position, 1.0f);
  const glm::vec2 after = centre({*turned.positionX, *turned.positionY}, 2.0f);
  EXPECT_NEAR(after.x, before.x, 1e-4f);
  EXPECT_NEAR(after.y, before.y, 1e-4f);

  AnimationOverrides none;
  // A factor of 0 or NaN writes nothing. Both calls share one object, so the single comparison
  // covers them.
  scaleOverridesAboutCenter(input, none, 0.0f);
  scaleOverridesAboutCenter(input, none, std::nanf(""));
  EXPECT_EQ(none, AnimationOverrides{});
}

}  // namespace
}  // namespace qor::designblocks::animmath
