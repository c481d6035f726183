// The pop, spin, Ken Burns, loop and text animation types: their components,
// what they write at chosen times, and their document forms.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/designblocks/blocks/animations/loop_animation_blocks.h"
#include "engine/designblocks/blocks/animations/motion_animation_blocks.h"
#include "engine/designblocks/blocks/animations/text_animation_blocks.h"
#include "engine/designblocks/tests/animation_block_fixture.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks::animation_types_tests {
namespace {

using animation::AnimationEasing;
using animation::AnimationKind;
using animation::AnimationOverrides;
constexpr float kPiF = 3.1415927f;

// Registers the animation types under test on top of the shared fixture. GoogleTest builds a new
// fixture for each test, so patched components and loaded documents do not carry over from one
// test to the next.
class AnimationTypesTest : public animation_testing::AnimationBlockFixture {
 protected:
  AnimationTypesTest() {
    types_->add(kPopAnimationBlockKey, std::make_unique<PopAnimationBlock>());
    types_->add(kSpinAnimationBlockKey, std::make_unique<SpinAnimationBlock>());
    types_->add(kKenBurnsAnimationBlockKey, std::make_unique<KenBurnsAnimationBlock>());
    types_->add(kFadeLoopAnimationBlockKey, std::make_unique<FadeLoopAnimationBlock>());
    types_->add(kJumpLoopAnimationBlockKey, std::make_unique<JumpLoopAnimationBlock>());
    types_->add(kPulsatingLoopAnimationBlockKey, std::make_unique<PulsatingLoopAnimationBlock>());
    types_->add(kSwayLoopAnimationBlockKey, std::make_unique<SwayLoopAnimationBlock>());
    types_->add(kSpinLoopAnimationBlockKey, std::make_unique<SpinLoopAnimationBlock>());
    types_->add(kSqueezeLoopAnimationBlockKey, std::make_unique<SqueezeLoopAnimationBlock>());
    types_->add(kScaleLoopAnimationBlockKey, std::make_unique<ScaleLoopAnimationBlock>());
    types_->add(kMergeTextAnimationBlockKey, std::make_unique<MergeTextAnimationBlock>());
    types_->add(kSpreadTextAnimationBlockKey, std::make_unique<SpreadTextAnimationBlock>());
    types_->add(kTypewriterTextAnimationBlockKey, std::make_unique<TypewriterTextAnimationBlock>());
  }

  // A laid-out target block of scale 1.
  Entity target(glm::vec2 position, glm::vec2 size) {
    // The qualified name is needed: this method hides the base one, and a plain target() call
    // would recurse without end.
    const Entity block = AnimationBlockFixture::target(position, size);
    reg().emplaceOrReplace<scene::Scale>(block, scene::Scale{glm::vec3(1.0f)});
    return block;
  }
  // Runs the animation on fresh overrides (or on `start`) with progress p,
  // eased progress e and local time `time`.
  const AnimationOverrides& run(Entity animation, Entity block, AnimationKind kind, float p, float e,
                                float time = 0.0f, const AnimationOverrides& start = {}) {
    // Replacing the component clears what an earlier run wrote, so a member found set afterwards
    // comes from this run or from `start`. The returned reference points at the component in the
    // registry, not at a copy. The next run on the same block changes what it shows, so finish the
    // checks on one result before running again.
    reg().emplaceOrReplace<AnimationOverrides>(block, start);
    AnimationEvaluation evaluation;
    evaluation.kind = kind;
    evaluation.progress = p;
    evaluation.easedProgress = e;
    evaluation.time = time;
    // The implementation is found through the key stored on the animation entity, so one helper
    // serves all the registered types.
    type(reg().get<DesignBlockType>(animation).key).applyAnimation(animation, block, *scene_, evaluation);
    return reg().get<AnimationOverrides>(block);
  }
  // Shorthand for tests where raw and eased progress may be equal. Types with a fixed curve of
  // their own apply it inside, so the value passed here is not eased beforehand.
  const AnimationOverrides& run(Entity animation, Entity block, AnimationKind kind, float t) {
    return run(animation, block, kind, t, t);
  }
};

TEST_F(AnimationTypesTest, NewAnimationsCarryTheirComponents) {
  struct Case {
    const char* key;
    bool loop;
    double duration;
    // Empty means that the entity carries no easing component at all, which differs from carrying
    // Linear.
    std::optional<AnimationEasing> easing;
    bool textProps;
  };
  // The durations are written as floats and widened, because the comparison below is exact and
  // 0.6f widened is not equal to the double 0.6.
  const Case cases[] = {
      {kPopAnimationBlockKey, false, 0.6f, std::nullopt, true},
      {kSpinAnimationBlockKey, false, 0.6f, AnimationEasing::Linear, true},
      {kKenBurnsAnimationBlockKey, false, 2.4f, AnimationEasing::EaseOutQuint, false},
      {kFadeLoopAnimationBlockKey, true, 1.2f, std::nullopt, false},
      {kJumpLoopAnimationBlockKey, true, 1.2f, std::nullopt, false},
      {kPulsatingLoopAnimationBlockKey, true, 0.6f, std::nullopt, false},
      {kSwayLoopAnimationBlockKey, true, 1.2f, std::nullopt, false},
      {kSpinLoopAnimationBlockKey, true, 1.2f, std::nullopt, false},
      {kSqueezeLoopAnimationBlockKey, true, 1.2f, std::nullopt, false},
      {kScaleLoopAnimationBlockKey, true, 1000000.0, AnimationEasing::EaseOutQuint, false},
      {kMergeTextAnimationBlockKey, false, 1.2f, AnimationEasing::Linear, false},
      {kSpreadTextAnimationBlockKey, false, 0.6f, AnimationEasing::Linear, false},
      {kTypewriterTextAnimationBlockKey, false, 0.6f, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const Entity a = create(c.key);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_TRUE((reg().allOf<RenderBlockTag, AnimationBlockTag>(a))) << c.key;
    // The two tags exclude each other: an animation is either a loop or an in and out animation.
    EXPECT_EQ(reg().allOf<animation::LoopAnimationTag>(a), c.loop) << c.key;
    EXPECT_EQ(reg().allOf<animation::InOutAnimationTag>(a), !c.loop) << c.key;
    EXPECT_EQ(reg().get<Duration>(a).value, c.duration) << c.key;
    const auto* easing = reg().tryGet<AnimationEasing>(a);
    // Turns the possibly null pointer into an optional, so that a missing component and a wrong
    // curve both fail the same comparison.
    EXPECT_EQ(easing != nullptr ? std::optional(*easing) : std::nullopt, c.easing) << c.key;
    EXPECT_EQ(reg().allOf<animation::TextAnimationProps>(a), c.textProps) << c.key;
  }
  EXPECT_TRUE(reg().allOf<animation::TextAnimationTag>(create(kMergeTextAnimationBlockKey)));
  EXPECT_FALSE(reg().allOf<animation::TextAnimationTag>(create(kTypewriterTextAnimationBlockKey)));
}

TEST_F(AnimationTypesTest, PopScalesAboutTheCentreAndFades) {
  const Entity pop = create(kPopAnimationBlockKey);
  const Entity block = target({200, 100}, {100, 50});
  const auto& in0 = run(pop, block, AnimationKind::In, 0.0f);
  EXPECT_FLOAT_EQ(*in0.scaleX, 0.0f);
  // At scale 0 the block has shrunk into its centre, so the origin lies there: 200 + 100 / 2 = 250
  // and 100 + 50 / 2 = 125.
  EXPECT_FLOAT_EQ(*in0.positionX, 250.0f);
  EXPECT_FLOAT_EQ(*in0.positionY, 125.0f);
  EXPECT_FLOAT_EQ(*in0.opacity, 0.0f);
  // Half way: full opacity while the spring still moves the scale.
  const float u = animation::evaluateEasing(AnimationEasing::EaseOutSpring, 0.6f);
  const auto& in6 = run(pop, block, AnimationKind::In, 0.6f);
  EXPECT_FLOAT_EQ(*in6.opacity, 1.0f);
  EXPECT_FLOAT_EQ(*in6.scaleY, u);
  // The origin moves by half of the missing width. Where the spring overshoots and u is above 1,
  // the term turns negative and the origin moves outwards.
  EXPECT_NEAR(*in6.positionX, 200.0f + (1.0f - u) * 50.0f, 1e-3f);
  reg().emplace<types::Opacity>(block, types::Opacity{0.5f});
  // Out keeps the full base opacity of 0.5 at 0.4 and has lost half of it at 0.75, which leaves
  // 0.25. The fade thus falls into the later part of the animation, when the block is already
  // shrinking.
  EXPECT_FLOAT_EQ(*run(pop, block, AnimationKind::Out, 0.4f).opacity, 0.5f);
  EXPECT_FLOAT_EQ(*run(pop, block, AnimationKind::Out, 0.75f).opacity, 0.25f);
  EXPECT_FLOAT_EQ(*run(pop, block, AnimationKind::Out, 1.0f).scaleX, 0.0f);
  // Pop has no settings of its own, so its document holds the version alone.
  EXPECT_EQ(save(pop), Json({{"version", 1}}));
}

TEST_F(AnimationTypesTest, SpinTurnsAboutTheCentre) {
  const Entity spin = create(kSpinAnimationBlockKey);
  const Entity block = target({200, 100}, {100, 50});
  const auto& in0 = run(spin, block, AnimationKind::In, 0.0f);
  // In starts one full turn before the resting angle and ends on it, so a clockwise spin begins at
  // a negative rotation.
  EXPECT_FLOAT_EQ(*in0.rotation, -2.0f * kPiF);
  EXPECT_FLOAT_EQ(*in0.opacity, 0.0f);
  const auto& in1 = run(spin, block, AnimationKind::In, 1.0f);
  EXPECT_FLOAT_EQ(*in1.rotation, 0.0f);
  // Turning about the centre also moves the origin. After the last step it has to be back at the
  // block's own position.
  EXPECT_NEAR(*in1.positionX, 200.0f, 1e-3f);
  // Out, counter-clockwise, a quarter turn: the centre (250, 125) stays.
  reg().patch<SpinAnimation>(spin, [](SpinAnimation& p) {
    p.direction = SpinAnimationDirection::CounterClockwise;
    p.intensity = 0.25f;
    p.fade = false;
  });
  const auto& out1 = run(spin, block, AnimationKind::Out, 1.0f);
  // A quarter turn is 0.25 * 2 pi = pi / 2, negative for counter-clockwise. Out begins at the
  // resting angle and adds the turn.
  EXPECT_FLOAT_EQ(*out1.rotation, -kPiF / 2.0f);
  EXPECT_FALSE(out1.opacity.has_value());
  // The origin turned by -90 degrees about the centre: (250 - 25, 125 + 50).
  EXPECT_NEAR(*out1.positionX, 225.0f, 1e-3f);
  EXPECT_NEAR(*out1.positionY, 175.0f, 1e-3f);
  // Intensity beyond 1 turns like 1; below 0 not at all; the block's own
  // rotation is the base.
  reg().patch<SpinAnimation>(spin, [](SpinAnimation& p) { p.intensity = -1.0f; });
  reg().emplace<scene::EulerRotation>(block, scene::EulerRotation{glm::vec3(0.0f, 0.0f, 0.3f)});
  // The intensity of -1 counts as 0, leaving just the block's own 0.3.
  EXPECT_FLOAT_EQ(*run(spin, block, AnimationKind::Out, 0.5f).rotation, 0.3f);
  reg().patch<SpinAnimation>(spin, [](SpinAnimation& p) { p.intensity = 1.5f; });
  EXPECT_FLOAT_EQ(*run(spin, block, AnimationKind::Out, 1.0f).rotation, 0.3f - 2.0f * kPiF);
  // The document keeps the 1.5 as set. The limit applies while animating, so saving and loading
  // does not alter the setting.
  EXPECT_EQ(save(spin), Json({{"version", 1}, {"direction", 1}, {"intensity", 1.5}, {"fade", false}}));
  ASSERT_TRUE(load(spin, Json({{"version", 1}, {"direction", 0}, {"intensity", 0.5}, {"fade", true}})).hasValue());
  EXPECT_EQ(reg().get<SpinAnimation>(spin), (SpinAnimation{{}, SpinAnimationDirection::Clockwise, 0.5f, true}));
}

TEST_F(AnimationTypesTest, KenBurnsMovesTheContentNotTheBlock) {
  const Entity kb = create(kKenBurnsAnimationBlockKey);
  const Entity block = target({0, 0}, {100, 50});
  // Without a crop: only the zoom about the centre, no pan.
  run(kb, block, AnimationKind::In, 0.0f);
  // Taken as a copy, so it stays as it is when the next run writes the animated crop again.
  const auto crop0 = reg().get<animation::Animated<types::Crop>>(block);
  // The default zoom intensity of 0.5 makes the start 1 + 0.5 times the block's own scale.
  EXPECT_FLOAT_EQ(crop0.scaleX, 1.5f);
  EXPECT_NEAR(crop0.translationX, -0.25f, 1e-5f);  // the centre stays: 50 - 1.5 * 50 = -25 of 100
  EXPECT_NEAR(crop0.translationY, -0.25f, 1e-5f);
  EXPECT_FALSE(reg().get<AnimationOverrides>(block).opacity.has_value());
  run(kb, block, AnimationKind::In, 1.0f);
  const auto own = reg().get<animation::Animated<types::Crop>>(block);
  // In ends on the block's own crop, which without a crop component means scale 1 and no offset.
  EXPECT_FLOAT_EQ(own.scaleX, 1.0f);
  EXPECT_NEAR(own.translationX, 0.0f, 1e-6f);
  EXPECT_NEAR(own.translationY, 0.0f, 1e-6f);
  // A centred crop enlarged by 2: room to the right is (2 - 1) * 100 / 2.
  reg().emplace<types::Crop>(block, types::Crop{2.0f, 2.0f, 0.0f, -0.5f, -0.5f});
  // A zoom intensity of 0 takes the zoom out, so that the pan can be checked by itself.
  reg().patch<KenBurnsAnimation>(kb, [](KenBurnsAnimation& p) { p.zoomIntensity = 0.0f; });
  run(kb, block, AnimationKind::In, 0.0f);
  const auto moved = reg().get<animation::Animated<types::Crop>>(block);
  EXPECT_FLOAT_EQ(moved.scaleX, 2.0f);
  EXPECT_NEAR(moved.translationX, -0.5f - 50.0f / 100.0f, 1e-5f);  // moved left by the room
  // The default direction pans along x alone, so y keeps the crop's own value.
  EXPECT_NEAR(moved.translationY, -0.5f, 1e-5f);
  // zoomIntensity -1 starts at half scale; a direction beyond 3 moves up.
  reg().patch<KenBurnsAnimation>(kb, [](KenBurnsAnimation& p) {
    p.zoomIntensity = -1.0f;
    p.direction = static_cast<KenBurnsAnimationDirection>(9);
    p.fade = true;
  });
  const auto& faded = run(kb, block, AnimationKind::In, 0.0f);
  EXPECT_FLOAT_EQ(*faded.opacity, 0.0f);
  // Half of the block's own crop scale: 2 * 0.5 = 1. The zoom multiplies the crop and does not
  // replace it.
  EXPECT_FLOAT_EQ(reg().get<animation::Animated<types::Crop>>(block).scaleX, 1.0f);
  EXPECT_FLOAT_EQ(reg().get<types::Crop>(block).scaleX, 2.0f) << "the block's own crop is never changed";
  const Json form = save(kb);
  EXPECT_EQ(form.size(), 6u);
  // Sorted by name, cropScaleSet would come before version, so this also shows that documents keep
  // the order in which their members are written.
  EXPECT_EQ(form.begin().key(), "version");
  EXPECT_EQ(form["cropScaleSet"], false);
}

TEST_F(AnimationTypesTest, CycleLoopsAtChosenTimes) {
  const Entity block = target({0, 0}, {100, 200});
  // Taken from the curve itself and not written as 0.5, because the comparisons below allow little
  // rounding. At a quarter of the period a loop is half way through its first half.
  const float half = animation::evaluateEasing(AnimationEasing::EaseInOut, 0.5f);

  const Entity fade = create(kFadeLoopAnimationBlockKey);
  // The fade loop starts hidden, reaches full opacity in the middle of the period, and eases each
  // half separately.
  EXPECT_FLOAT_EQ(*run(fade, block, AnimationKind::Loop, 0.0f).opacity, 0.0f);
  EXPECT_FLOAT_EQ(*run(fade, block, AnimationKind::Loop, 0.5f).opacity, 1.0f);
  EXPECT_FLOAT_EQ(*run(fade, block, AnimationKind::Loop, 0.25f).opacity, half);

  const Entity jump = create(kJumpLoopAnimationBlockKey);  // intensity 0.5, up: A = 100
  // The amplitude is the intensity times the block's height, 0.5 * 200 = 100. The jump swings from
  // 100 below the resting place to 100 above it.
  EXPECT_FLOAT_EQ(*run(jump, block, AnimationKind::Loop, 0.0f).positionY, 100.0f);
  EXPECT_FLOAT_EQ(*run(jump, block, AnimationKind::Loop, 0.5f).positionY, -100.0f);
  EXPECT_FLOAT_EQ(*run(jump, block, AnimationKind::Loop, 0.5f).positionX, 0.0f);
  // Relative to what an in animation wrote before it.
  AnimationOverrides moved;
  moved.positionX = 30.0f;
  moved.positionY = 40.0f;
  EXPECT_FLOAT_EQ(*run(jump, block, AnimationKind::Loop, 0.0f, 0.0f, 0.0f, moved).positionY, 140.0f);
  reg().patch<JumpLoopAnimation>(jump, [](JumpLoopAnimation& p) { p.direction = static_cast<JumpLoopAnimationDirection>(7); });
  // A quarter of the period is the middle of the swing, where the offset is 0. An unknown
  // direction still has to write a finite position there.
  EXPECT_FLOAT_EQ(*run(jump, block, AnimationKind::Loop, 0.25f).positionY, 0.0f);

  const Entity pulse = create(kPulsatingLoopAnimationBlockKey);
  // The pulse peaks after a third of the period and not in the middle. Just before the end it is
  // close to 1 again, so the next period starts without a jump.
  EXPECT_FLOAT_EQ(*run(pulse, block, AnimationKind::Loop, 0.33333334f).scaleX, 1.25f);
  EXPECT_NEAR(*run(pulse, block, AnimationKind::Loop, 0.99999f).scaleX, 1.0f, 1e-4f);
  // The centre (50, 100) stays at the peak.
  EXPECT_FLOAT_EQ(*run(pulse, block, AnimationKind::Loop, 0.33333334f).positionX, 50.0f - 1.25f * 50.0f);

  const Entity sway = create(kSwayLoopAnimationBlockKey);
  // The block sways between -45 and 45 degrees, pi / 4 to either side of its resting angle.
  EXPECT_FLOAT_EQ(*run(sway, block, AnimationKind::Loop, 0.0f).rotation, -0.7853982f);
  EXPECT_FLOAT_EQ(*run(sway, block, AnimationKind::Loop, 0.5f).rotation, 0.7853982f);

  const Entity spin = create(kSpinLoopAnimationBlockKey);
  // The spin loop turns evenly: a quarter of the period is a quarter of a full turn.
  EXPECT_FLOAT_EQ(*run(spin, block, AnimationKind::Loop, 0.25f).rotation, 0.25f * 6.2831855f);
  reg().patch<SpinLoopAnimation>(spin, [](SpinLoopAnimation& p) { p.direction = SpinAnimationDirection::CounterClockwise; });
  const auto& turned = run(spin, block, AnimationKind::Loop, 0.25f);
  EXPECT_FLOAT_EQ(*turned.rotation, -0.25f * 6.2831855f);
  // The origin turned by -90 degrees about the centre (50, 100).
  EXPECT_NEAR(*turned.positionX, 50.0f - 100.0f, 1e-3f);
  EXPECT_NEAR(*turned.positionY, 100.0f + 50.0f, 1e-3f);

  const Entity squeeze = create(kSqueezeLoopAnimationBlockKey);
  const auto& middle = run(squeeze, block, AnimationKind::Loop, 0.5f);
  // Width and height take turns: in the middle the width is down to 0.7 with the height at 1, and
  // at the start of the period it is the height that is 0.7.
  EXPECT_FLOAT_EQ(*middle.scaleX, 0.7f);
  EXPECT_FLOAT_EQ(*middle.scaleY, 1.0f);
  // The width shrinks by 0.3 of 100, and half of that, 15, goes to the left side to keep the
  // centre.
  EXPECT_FLOAT_EQ(*middle.positionX, 0.3f * 50.0f);
  EXPECT_FLOAT_EQ(*run(squeeze, block, AnimationKind::Loop, 0.0f).scaleY, 0.7f);
  // A loop scales what the in animation scaled: its centre stays too.
  AnimationOverrides scaled;
  scaled.scaleX = 2.0f;
  scaled.scaleY = 2.0f;
  const auto& twice = run(squeeze, block, AnimationKind::Loop, 0.5f, 0.5f, 0.0f, scaled);
  EXPECT_FLOAT_EQ(*twice.scaleX, 1.4f);
  // At scale 2 the centre lies 100 from the origin. Scaled to 1.4 it would lie at 70, so the
  // origin moves by the missing 30.
  EXPECT_FLOAT_EQ(*twice.positionX, 0.3f * 100.0f);
}

// The factor depends on the seconds since the start, not on progress. With an easing duration of
// 0.5 the samples fit this course: 1 until 1.0, shrinking until 1.5, held at 0.5 until 2.5, then
// back to 1 at 3.0. So 1.25 and 2.75 are each half way through a ramp.
TEST_F(AnimationTypesTest, ScaleLoopFollowsTheLocalTime) {
  ScaleLoopAnimation props;
  props.easingDuration = 0.5;
  const float e = animation::evaluateEasing(AnimationEasing::EaseOutQuint, 0.5f);
  const struct {
    float time;
    float scale;
  } cases[] = {{0.5f, 1.0f}, {1.25f, 1.0f - 0.5f * e}, {2.0f, 0.5f}, {2.75f, 0.5f + 0.5f * e}, {3.0f, 1.0f}, {9.0f, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(loops::scaleLoopFactor(props, AnimationEasing::EaseOutQuint, c.time), c.scale) << c.time;
  }
  props.easingDuration = 0.0;  // jumps, never divides
  // Without ramps the change happens at once: the small scale begins at 1.0 and, after a hold of
  // one second, ends at 2.0.
  EXPECT_FLOAT_EQ(loops::scaleLoopFactor(props, AnimationEasing::EaseOutQuint, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(loops::scaleLoopFactor(props, AnimationEasing::EaseOutQuint, 2.0f), 1.0f);

  const Entity loop = create(kScaleLoopAnimationBlockKey);
  const Entity block = target({200, 100}, {100, 50});
  // Progress stays 0 here and the time alone is 2, so a loop that looked at progress would not
  // reach 0.5.
  const auto& held = run(loop, block, AnimationKind::Loop, 0.0f, 0.0f, 2.0f);  // holding 0.5
  EXPECT_FLOAT_EQ(*held.scaleX, 0.5f);
  // The default direction scales about the centre: half of the lost width of 50 moves the origin
  // from 200 to 225.
  EXPECT_FLOAT_EQ(*held.positionX, 225.0f);
  reg().patch<ScaleLoopAnimation>(loop, [](ScaleLoopAnimation& p) { p.direction = GrowAnimationDirection::TopLeft; });
  // TopLeft fixes the origin itself, so the position stays at 200 while the scale is 0.5.
  EXPECT_FLOAT_EQ(*run(loop, block, AnimationKind::Loop, 0.0f, 0.0f, 2.0f).positionX, 200.0f);
  reg().patch<ScaleLoopAnimation>(loop, [](ScaleLoopAnimation& p) { p.direction = GrowAnimationDirection::Horizontal; });
  const auto& horizontal = run(loop, block, AnimationKind::Loop, 0.0f, 0.0f, 2.0f);
  // Horizontal scales the width alone; scale and position in y keep their resting values.
  EXPECT_FLOAT_EQ(*horizontal.scaleY, 1.0f);
  EXPECT_FLOAT_EQ(*horizontal.positionY, 100.0f);
  const Json form = save(loop);
  EXPECT_EQ(form.size(), 7u);
  Json missing = form;
  missing.erase("holdDuration");
  // A document without one of the expected members is refused and not filled up with a default.
  EXPECT_FALSE(load(loop, missing).hasValue());
}

TEST_F(AnimationTypesTest, LoopDocumentForms) {
  // Loops without settings save just their version.
  EXPECT_EQ(save(create(kFadeLoopAnimationBlockKey)), Json({{"version", 1}}));
  EXPECT_EQ(save(create(kSqueezeLoopAnimationBlockKey)), Json({{"version", 1}}));
  const Entity jump = create(kJumpLoopAnimationBlockKey);
  EXPECT_EQ(save(jump), Json({{"version", 1}, {"intensity", 0.5}, {"direction", 0}}));
  // A negative direction makes loading fail, whereas a number above the enum's range is accepted,
  // as the next document shows.
  EXPECT_FALSE(load(jump, Json({{"version", 1}, {"intensity", 0.5}, {"direction", -1}})).hasValue());
  ASSERT_TRUE(load(jump, Json({{"version", 1}, {"intensity", 3.0}, {"direction", 258}})).hasValue());
  // The stored 258 is reduced to its low byte, 258 - 256 = 2, which is Down.
  EXPECT_EQ(reg().get<JumpLoopAnimation>(jump).direction, JumpLoopAnimationDirection::Down);
  EXPECT_FLOAT_EQ(reg().get<JumpLoopAnimation>(jump).intensity, 3.0f) << "clamped only when animating";
}

TEST_F(AnimationTypesTest, TextAnimationsAsWholeBlocks) {
  // Merge needs the page the block belongs to, so the page is a laid-out block of its own and is
  // linked through PageRef.
  const Entity page = target({0, 0}, {1000, 800});
  const Entity block = target({200, 100}, {200, 50});
  reg().emplace<PageRef>(block, PageRef{page});
  const Entity merge = create(kMergeTextAnimationBlockKey);
  // Left on a whole block (counted as an odd line): moves along the positive
  // x axis, so it enters from 50 to the left.
  const auto& in0 = run(merge, block, AnimationKind::In, 0.0f);
  EXPECT_FLOAT_EQ(*in0.positionX, 150.0f);
  EXPECT_FLOAT_EQ(*in0.opacity, 0.0f);
  // The opacity is already full half way through, as with pop; the second half is movement alone.
  EXPECT_FLOAT_EQ(*run(merge, block, AnimationKind::In, 0.5f).opacity, 1.0f);
  const Entity lonely = target({0, 0}, {10, 10});
  // This block has no PageRef, so the animation writes nothing at all, neither position nor
  // opacity.
  EXPECT_EQ(run(merge, lonely, AnimationKind::In, 0.5f), AnimationOverrides{});
  animation::TextAnimationOverride description;
  // Beyond animating a whole block, merge describes how a text is to be split: by words, with an
  // overlap of 0.4.
  EXPECT_TRUE(type(kMergeTextAnimationBlockKey).getTextAnimationProps(merge, *scene_, description));
  EXPECT_EQ(description.props.writingStyle, animation::TextAnimationWritingStyle::Word);
  EXPECT_FLOAT_EQ(description.props.overlap, 0.4f);
  // The parity says which lines move forward. With the default direction Left it is the odd ones,
  // matching the movement of the whole block above.
  EXPECT_EQ(description.forwardLineParity, 1);
  // The direction is kept in documents; a version 1 document keeps the
  // current one.
  reg().patch<MergeTextAnimation>(merge, [](MergeTextAnimation& p) { p.direction = MergeTextAnimationDirection::Right; });
  EXPECT_EQ(save(merge), Json({{"version", 2}, {"intensity", 0.5}, {"direction", 0}}));
  // The loaded document has no direction. Resetting it to the default would turn Right back into
  // Left.
  ASSERT_TRUE(load(merge, Json({{"version", 1}, {"intensity", 0.25}})).hasValue());
  EXPECT_EQ(reg().get<MergeTextAnimation>(merge).direction, MergeTextAnimationDirection::Right);

  const Entity spread = create(kSpreadTextAnimationBlockKey);
  // A unit at the right edge starts intensity * W / 2 further right.
  AnimationOverrides unit;
  AnimationEvaluation start;
  type(kSpreadTextAnimationBlockKey)
      .evaluateAnimation(spread, *scene_, start, unit, {390.0f, 100.0f}, {20.0f, 50.0f}, AnimationTarget{block});
  // The unit's centre, 390 + 20 / 2 = 400, lies on the block's right edge at 200 + 200, where the
  // spread reaches its full 100.
  EXPECT_FLOAT_EQ(*unit.positionX, 390.0f + 200.0f * 0.5f);
  EXPECT_FLOAT_EQ(*unit.opacity, 0.0f);

  const Entity typewriter = create(kTypewriterTextAnimationBlockKey);
  EXPECT_FLOAT_EQ(*run(typewriter, block, AnimationKind::In, 0.9f).opacity, 0.0f);
  // As a whole block the typewriter hides everything until progress 1. Then it leaves opacity
  // unset, so the block's own value applies.
  EXPECT_FALSE(run(typewriter, block, AnimationKind::In, 1.0f).opacity.has_value());
  ASSERT_TRUE(load(typewriter, Json({{"version", 1}, {"writingStyle", 257}})).hasValue());
  // As with the jump direction, 257 is reduced to its low byte, 1, which is Word.
  EXPECT_EQ(reg().get<TypewriterTextAnimation>(typewriter).writingStyle, TypewriterTextAnimationWritingStyle::Word);
}

}  // namespace
}  // namespace qor::designblocks::animation_types_tests
