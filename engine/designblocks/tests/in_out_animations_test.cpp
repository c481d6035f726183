/*
 * Checks how six in/out animation types turn a progress value into overrides on a target block,
 * how their documents load and save, and when an animation attached to a block takes effect. The
 * tests that look at motion go through run, which evaluates a single moment and hands back the
 * AnimationOverrides component found on the target. The last test attaches animations with
 * setInAnimation and setOutAnimation and asks animatedBlockState instead, so durations and time
 * windows take part as well. The fixture constructor registers the types that the tests later look
 * up by key.
 */
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/blocks/animations/block_animation.h"
#include "engine/designblocks/blocks/animations/in_out_animation_blocks.h"
#include "engine/designblocks/tests/animation_block_fixture.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {
namespace {

using animation::AnimationKind;
using animation::AnimationOverrides;
// Angles of a slide are in radians and held as float; half of this value turns the slide from the
// x axis to the y axis.
constexpr float kPiF = 3.1415927f;

class InOutAnimationsTest : public animation_testing::AnimationBlockFixture {
 protected:
  // The unique_ptr hands each block type over to the registry. A test for another in/out type
  // needs its key added here before it can create or run it.
  InOutAnimationsTest() {
    types_->add(kFadeAnimationBlockKey, std::make_unique<FadeAnimationBlock>());
    types_->add(kSlideAnimationBlockKey, std::make_unique<SlideAnimationBlock>());
    types_->add(kPanAnimationBlockKey, std::make_unique<PanAnimationBlock>());
    types_->add(kWipeAnimationBlockKey, std::make_unique<WipeAnimationBlock>());
    types_->add(kZoomAnimationBlockKey, std::make_unique<ZoomAnimationBlock>());
    types_->add(kGrowAnimationBlockKey, std::make_unique<GrowAnimationBlock>());
  }

  // A 1000 x 500 page holding a 100 x 50 block at (200, 100).
  Entity blockOnPage() {
    // The page starts at the origin, so its edges lie at x = 0 and 1000 and y = 0 and 500, which
    // the expected slide positions rely on.
    page_ = target({0, 0}, {1000, 500});
    const Entity block = target({200, 100}, {100, 50});
    // Parent and PageRef are separate links and both are set here. The pan test later removes
    // PageRef alone and then expects no motion.
    reg().emplace<scene::Parent>(block, scene::Parent{page_});
    reg().emplace<PageRef>(block, PageRef{page_});
    return block;
  }
  // Applies one animation at one moment and returns a reference into the registry. The next run on
  // the same block removes that component, so a caller that needs two results at the same time
  // must copy the first, as the zoom test does.
  const AnimationOverrides& run(const std::string& key, Entity animation, Entity block, AnimationKind kind, float t) {
    // Values left by an earlier run would otherwise still be set, and a check that a field is
    // empty would no longer speak for this call alone.
    if (reg().allOf<AnimationOverrides>(block)) reg().remove<AnimationOverrides>(block);
    AnimationEvaluation e;
    e.kind = kind;
    // Raw and eased progress get the same value, so these tests cannot tell which of the two a
    // type reads.
    e.progress = t;
    e.easedProgress = t;
    type(key).applyAnimation(animation, block, *scene_, e);
    return reg().get<AnimationOverrides>(block);
  }

  Entity page_ = ecs::nullEntity;
};

TEST_F(InOutAnimationsTest, NewAnimationsCarryTheSharedComponents) {
  for (const char* key : {kFadeAnimationBlockKey, kSlideAnimationBlockKey, kPanAnimationBlockKey,
                          kWipeAnimationBlockKey, kZoomAnimationBlockKey, kGrowAnimationBlockKey}) {
    const Entity a = create(key);
    // The extra parentheses keep the macro from splitting the template argument list at its
    // commas.
    EXPECT_TRUE((reg().allOf<RenderBlockTag, AnimationBlockTag, animation::InOutAnimationTag>(a))) << key;
    // The default is the float 0.6 widened to double, about 0.6000000238. An exact comparison with
    // the double 0.6 would fail.
    EXPECT_EQ(reg().get<Duration>(a).value, static_cast<double>(0.6f)) << key;
    EXPECT_EQ(reg().get<animation::AnimationEasing>(a), animation::AnimationEasing::Linear) << key;
    EXPECT_EQ(reg().get<animation::TextAnimationProps>(a).writingStyle, animation::TextAnimationWritingStyle::Line);
  }
  EXPECT_EQ(reg().get<WipeAnimation>(create(kWipeAnimationBlockKey)).direction, WipeAnimationDirection::Right);
}

TEST_F(InOutAnimationsTest, FadeFollowsTheTargetsOpacity) {
  const Entity fade = create(kFadeAnimationBlockKey);
  const Entity block = target({0, 0}, {10, 10});
  // A target without an Opacity component counts as fully opaque, so a quarter of the way in gives
  // 0.25.
  EXPECT_FLOAT_EQ(*run(kFadeAnimationBlockKey, fade, block, AnimationKind::In, 0.25f).opacity, 0.25f);
  reg().emplace<types::Opacity>(block, types::Opacity{0.8f});
  // Progress multiplies the target's own opacity: in gives 0.8 x 0.25 = 0.2, out gives 0.8 x (1 -
  // 0.25) = 0.6.
  EXPECT_FLOAT_EQ(*run(kFadeAnimationBlockKey, fade, block, AnimationKind::In, 0.25f).opacity, 0.2f);
  EXPECT_FLOAT_EQ(*run(kFadeAnimationBlockKey, fade, block, AnimationKind::Out, 0.25f).opacity, 0.6f);
  // A loop given to an in/out type plays as out.
  EXPECT_FLOAT_EQ(*run(kFadeAnimationBlockKey, fade, block, AnimationKind::Loop, 0.25f).opacity, 0.6f);
  EXPECT_FALSE(run(kFadeAnimationBlockKey, fade, block, AnimationKind::In, 0.25f).positionX.has_value());
}

TEST_F(InOutAnimationsTest, SlideStartsAndEndsJustOutsideThePage) {
  const Entity slide = create(kSlideAnimationBlockKey);
  const Entity block = blockOnPage();
  const auto& in0 = run(kSlideAnimationBlockKey, slide, block, AnimationKind::In, 0.0f);
  // The block is 100 wide, so x = -100 puts its right edge exactly on the page's left edge. The
  // default direction moves along x only, which leaves y at 100.
  EXPECT_NEAR(*in0.positionX, -100.0f, 1e-3f);
  EXPECT_NEAR(*in0.positionY, 100.0f, 1e-3f);
  EXPECT_FALSE(in0.opacity.has_value());
  EXPECT_NEAR(*run(kSlideAnimationBlockKey, slide, block, AnimationKind::In, 1.0f).positionX, 200.0f, 1e-3f);
  reg().patch<SlideAnimation>(slide, [](SlideAnimation& p) { p.direction = kPiF / 2; });
  // With a quarter turn the block leaves downwards: y = 500 puts its top edge on the bottom edge
  // of the page.
  EXPECT_NEAR(*run(kSlideAnimationBlockKey, slide, block, AnimationKind::Out, 1.0f).positionY, 500.0f, 1e-3f);
  // A centre beyond the grown area: nothing at all, not even the fade.
  reg().patch<SlideAnimation>(slide, [](SlideAnimation& p) { p.fade = true; });
  // The position is held in the frame and in the transform, so both are moved. Column 3 of a glm
  // matrix is the translation. The centre ends up at x = 2000 + 50, far beyond the 1000 wide page.
  reg().patch<DesignBlockFrame>(block, [](DesignBlockFrame& f) { f.origin.x = 2000.0f; });
  reg().patch<scene::LocalToParent>(block, [](scene::LocalToParent& m) { m.value[3].x = 2000.0f; });
  EXPECT_EQ(run(kSlideAnimationBlockKey, slide, block, AnimationKind::In, 0.5f), AnimationOverrides{});
  // No parent: no motion.
  const Entity lonely = target({0, 0}, {10, 10});
  EXPECT_EQ(run(kSlideAnimationBlockKey, slide, lonely, AnimationKind::In, 0.5f), AnimationOverrides{});
}

TEST_F(InOutAnimationsTest, PanMovesByAFractionOfThePage) {
  const Entity pan = create(kPanAnimationBlockKey);
  const Entity block = blockOnPage();
  // A new pan shifts by 100, a tenth of the page width. In runs from 200 - 100 to 200 and out goes
  // on from 200 to 300, so both move the same way.
  EXPECT_NEAR(*run(kPanAnimationBlockKey, pan, block, AnimationKind::In, 0.0f).positionX, 100.0f, 1e-4f);
  EXPECT_NEAR(*run(kPanAnimationBlockKey, pan, block, AnimationKind::In, 1.0f).positionX, 200.0f, 1e-4f);
  EXPECT_NEAR(*run(kPanAnimationBlockKey, pan, block, AnimationKind::Out, 1.0f).positionX, 300.0f, 1e-4f);
  // Pan fades by default. At the midpoint in and out agree, since 0.5 equals 1 - 0.5.
  EXPECT_FLOAT_EQ(*run(kPanAnimationBlockKey, pan, block, AnimationKind::Out, 0.5f).opacity, 0.5f);
  EXPECT_FLOAT_EQ(*run(kPanAnimationBlockKey, pan, block, AnimationKind::In, 0.5f).opacity, 0.5f);
  // The Parent link stays, so it is the PageRef that pan depends on. Without it even the fade is
  // dropped.
  reg().remove<PageRef>(block);
  EXPECT_EQ(run(kPanAnimationBlockKey, pan, block, AnimationKind::In, 0.5f), AnimationOverrides{});
}

TEST_F(InOutAnimationsTest, WipeClipsByDirection) {
  const Entity wipe = create(kWipeAnimationBlockKey);
  const Entity block = target({0, 0}, {10, 10});
  struct Case {
    WipeAnimationDirection direction;
    AnimationKind kind;
    float t;
    // Holds x, y, width and height as fractions of the block. A right wipe shows {0, 0, 0.25, 1} a
    // quarter of the way in and {0.25, 0, 0.75, 1} a quarter of the way out: the edge travels to
    // the right in both cases.
    std::array<float, 4> clip;
  };
  // The rows with progress 0 or 1 pin down the ends. Up starts as a strip of no height at the
  // bottom edge, y = 1, and grows to the whole block; left ends with no width at x = 0.
  const Case cases[] = {
      {WipeAnimationDirection::Right, AnimationKind::In, 0.25f, {0, 0, 0.25f, 1}},
      {WipeAnimationDirection::Right, AnimationKind::Out, 0.25f, {0.25f, 0, 0.75f, 1}},
      {WipeAnimationDirection::Up, AnimationKind::In, 0.0f, {0, 1, 1, 0}},
      {WipeAnimationDirection::Up, AnimationKind::In, 1.0f, {0, 0, 1, 1}},
      {WipeAnimationDirection::Left, AnimationKind::Out, 1.0f, {0, 0, 0, 1}},
      {WipeAnimationDirection::Down, AnimationKind::Out, 0.5f, {0, 0.5f, 1, 0.5f}},
  };
  for (const auto& c : cases) {
    reg().patch<WipeAnimation>(wipe, [&](WipeAnimation& p) { p.direction = c.direction; });
    const auto& o = run(kWipeAnimationBlockKey, wipe, block, c.kind, c.t);
    // Stops the test before the next line would dereference an empty optional.
    ASSERT_TRUE(o.clipRect.has_value());
    // Exact comparison works because each progress in the table is a binary fraction that float
    // holds without rounding.
    EXPECT_EQ(*o.clipRect, c.clip) << int(c.direction);
    EXPECT_FALSE(o.positionX || o.scaleX || o.opacity);
  }
  // A direction that no case handles produces no clip at all. Such a value can come from a
  // document: DocumentsAtEachVersion loads 260 as 4.
  reg().patch<WipeAnimation>(wipe, [](WipeAnimation& p) { p.direction = static_cast<WipeAnimationDirection>(4); });
  EXPECT_FALSE(run(kWipeAnimationBlockKey, wipe, block, AnimationKind::In, 0.5f).clipRect.has_value());
}

TEST_F(InOutAnimationsTest, ZoomAndGrowKeepTheirFixedPoint) {
  const Entity zoom = create(kZoomAnimationBlockKey);
  const Entity block = target({200, 100}, {100, 50});
  const auto z0 = run(kZoomAnimationBlockKey, zoom, block, AnimationKind::In, 0.0f);
  // The centre (250, 125) stays put while the size grows by 2.5: x = 250 - 2.5 x 50 = 125 and y =
  // 125 - 2.5 x 25 = 62.5.
  EXPECT_FLOAT_EQ(*z0.positionX, 125.0f);
  EXPECT_FLOAT_EQ(*z0.positionY, 62.5f);
  EXPECT_FLOAT_EQ(*z0.scaleX, 2.5f);
  const auto z1 = run(kZoomAnimationBlockKey, zoom, block, AnimationKind::Out, 1.0f);
  EXPECT_FLOAT_EQ(*z1.scaleY, 2.5f);
  EXPECT_FLOAT_EQ(*z1.opacity, 0.0f);

  const Entity grow = create(kGrowAnimationBlockKey);
  struct Case {
    GrowAnimationDirection direction;
    float t;
    // Expected position and scale for the block at (200, 100) with size 100 x 50.
    float x, y, sx, sy;
  };
  // The position makes up for the scale so that the fixed point does not move. All at 0.5 gives x
  // = 200 + (100 - 50) / 2 = 225; top left keeps (200, 100) at any scale; bottom right at 0
  // collapses onto (300, 150). Horizontal leaves y and its scale alone, and an unknown direction
  // leaves the block in place at full size.
  const Case cases[] = {
      {GrowAnimationDirection::All, 0.0f, 250, 125, 0, 0},
      {GrowAnimationDirection::All, 0.5f, 225, 112.5f, 0.5f, 0.5f},
      {GrowAnimationDirection::TopLeft, 0.3f, 200, 100, 0.3f, 0.3f},
      {GrowAnimationDirection::BottomRight, 0.0f, 300, 150, 0, 0},
      {GrowAnimationDirection::Horizontal, 0.0f, 250, 100, 0, 1},
      {static_cast<GrowAnimationDirection>(7), 0.0f, 200, 100, 1, 1},
  };
  for (const auto& c : cases) {
    reg().patch<GrowAnimation>(grow, [&](GrowAnimation& p) { p.direction = c.direction; });
    const auto o = run(kGrowAnimationBlockKey, grow, block, AnimationKind::In, c.t);
    EXPECT_FLOAT_EQ(*o.positionX, c.x) << int(c.direction);
    EXPECT_FLOAT_EQ(*o.positionY, c.y) << int(c.direction);
    EXPECT_FLOAT_EQ(*o.scaleX, c.sx) << int(c.direction);
    EXPECT_FLOAT_EQ(*o.scaleY, c.sy) << int(c.direction);
  }
  // A singular transform writes nothing instead of NaN positions.
  reg().patch<scene::LocalToParent>(block, [](scene::LocalToParent& m) { m.value = glm::mat4(0.0f); });
  EXPECT_FALSE(run(kGrowAnimationBlockKey, grow, block, AnimationKind::In, 0.5f).positionX.has_value());
}

TEST_F(InOutAnimationsTest, DocumentsAtEachVersion) {
  const Entity fade = create(kFadeAnimationBlockKey);
  // A fade has no settings of its own, so its document holds the version and nothing else.
  EXPECT_EQ(save(fade), (Json{{"version", 1}}));
  const Entity slide = create(kSlideAnimationBlockKey);
  // Switched on first, so that the false after loading proves that a version 1 document sets the
  // field and does not merely leave it.
  reg().patch<SlideAnimation>(slide, [](SlideAnimation& p) { p.fade = true; });
  ASSERT_TRUE(load(slide, Json{{"version", 1}, {"direction", 1.5}}));
  EXPECT_FLOAT_EQ(reg().get<SlideAnimation>(slide).direction, 1.5f);
  EXPECT_FALSE(reg().get<SlideAnimation>(slide).fade);
  // Saving writes version 2 whatever version was loaded. The value 1.5 is exact in float and so
  // compares equal as JSON.
  EXPECT_EQ(save(slide), (Json{{"version", 2}, {"direction", 1.5}, {"fade", false}}));

  const Entity grow = create(kGrowAnimationBlockKey);
  ASSERT_TRUE(load(grow, Json{{"version", 1}, {"direction", 3}}));
  EXPECT_EQ(reg().get<GrowAnimation>(grow).direction, GrowAnimationDirection::TopLeft);
  EXPECT_EQ(reg().get<GrowAnimation>(grow).scaleFactor, 0.0f);

  const Entity wipe = create(kWipeAnimationBlockKey);
  // 260 is accepted and comes out as 260 - 256 = 4, while a negative or fractional direction fails
  // the load.
  ASSERT_TRUE(load(wipe, Json{{"version", 1}, {"direction", 260}}));
  EXPECT_EQ(static_cast<int>(reg().get<WipeAnimation>(wipe).direction), 4);
  EXPECT_FALSE(load(wipe, Json{{"version", 1}, {"direction", -1}}));
  EXPECT_FALSE(load(wipe, Json{{"version", 1}, {"direction", 1.5}}));

  const Entity pan = create(kPanAnimationBlockKey);
  const Json panDoc = save(pan);
  EXPECT_EQ(panDoc["version"], 1);
  EXPECT_EQ(panDoc["fade"], true);
  EXPECT_FALSE(load(pan, Json{{"version", 1}, {"direction", 0.0}}));  // missing keys
}

TEST_F(InOutAnimationsTest, BlockAnimationsApplyInTheirWindows) {
  const Entity block = blockOnPage();
  // With five seconds of block time the in window covers about 0 to 0.6 and the out window about
  // 4.4 to 5, so they do not overlap.
  reg().emplaceOrReplace<Duration>(block, Duration{5.0});
  const Entity fadeIn = create(kFadeAnimationBlockKey);
  const Entity fadeOut = create(kFadeAnimationBlockKey);
  DesignBlockActions::setInAnimation(*scene_, block, fadeIn, false);
  DesignBlockActions::setOutAnimation(*scene_, block, fadeOut, false);
  // Taken from the stored float duration, so that it falls on the midpoint, where a fade gives 0.5
  // in either direction.
  const double half = static_cast<double>(0.6f) / 2.0;
  auto state = animation::animatedBlockState(services, block, half);
  EXPECT_TRUE(state.animated);
  EXPECT_NEAR(state.opacity, 0.5f, 1e-5f);
  // Two seconds lies between the windows, so the block shows its own state.
  state = animation::animatedBlockState(services, block, 2.0);
  EXPECT_FALSE(state.animated);
  EXPECT_FLOAT_EQ(state.opacity, 1.0f);
  EXPECT_NEAR(animation::animatedBlockState(services, block, 5.0 - half).opacity, 0.5f, 1e-5f);
  // The playback time reaches the animation through LocalPlaybackTime.
  reg().emplaceOrReplace<LocalPlaybackTime>(block, LocalPlaybackTime{0.0});
  EXPECT_NEAR(animation::animatedBlockState(services, block).opacity, 0.0f, 1e-6f);
  // Not included in export: applies in the editor only.
  reg().patch<CommonDesignBlockProps>(fadeIn, [](CommonDesignBlockProps& p) { p.exportable = false; });
  EXPECT_TRUE(animation::animatedBlockState(services, block, 0.0, false).animated);
  EXPECT_FALSE(animation::animatedBlockState(services, block, 0.0, true).animated);

  // A slide-in at time 0 lies outside the page.
  const Entity slide = create(kSlideAnimationBlockKey);
  DesignBlockActions::setInAnimation(*scene_, block, slide, false);
  state = animation::animatedBlockState(services, block, 0.0);
  // The right edge must not pass x = 0; the small tolerance covers float rounding.
  EXPECT_LE(state.position.x + state.size.x, 1e-3f);
  // Zero or NaN durations mean no animation.
  reg().patch<Duration>(slide, [](Duration& d) { d.value = std::nan(""); });
  EXPECT_FALSE(animation::animatedBlockState(services, block, 0.0).animated);
}

}  // namespace
}  // namespace qor::designblocks
