/*
 * Checks how durations and the in, out and loop animation slots of a block limit each other. The
 * fixture builds entities straight in the registry, and each test then goes through the
 * DesignBlockActions functions and reads back Duration, BlockAnimations or RenderBlockConnections.
 * A change to a block's duration reaches its animations, and a change to an animation's duration
 * is limited by its block and can shorten the partner. The later tests cover replacing an
 * animation and handing one over to another block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::designblocks {
namespace {

using animation::BlockAnimations;
namespace actions = DesignBlockActions;

class AnimationsTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  ecs::Registry& r() { return s.registry(); }

  ecs::Entity timedBlock(double duration) {
    const ecs::Entity e = s.block();
    r().emplace<Duration>(e, Duration{duration});
    return e;
  }
  // Builds the components by hand, with an empty RenderBlockConnections set. The tests read that
  // set to see which blocks an animation counts as attached to, so it has to exist before a setter
  // is called.
  ecs::Entity animationBlock(double duration) {
    const ecs::Entity e = r().create();
    r().emplace<RenderBlockTag>(e);
    r().emplace<AnimationBlockTag>(e);
    r().emplace<Duration>(e, Duration{duration});
    r().emplace<RenderBlockConnections>(e);
    return e;
  }
  double d(ecs::Entity e) { return r().get<Duration>(e).value; }
};

// In and out must fit into the block together: 0.6 + 0.6 = 1.2 exceeds 1.0, so both drop to 0.5.
// The earlier length is not remembered, so growing the block to 10.0 leaves them at 0.5.
TEST_F(AnimationsTest, ShorterBlocksShrinkInAndOutTogetherLongerOnesKeepThem) {
  const ecs::Entity block = timedBlock(5.0);
  const ecs::Entity in = animationBlock(0.6);
  const ecs::Entity out = animationBlock(0.6);
  actions::setInAnimation(*s.scene, block, in, false);
  actions::setOutAnimation(*s.scene, block, out, false);
  actions::setDuration(*s.scene, block, 1.0);
  EXPECT_DOUBLE_EQ(d(in), 0.5);
  EXPECT_DOUBLE_EQ(d(out), 0.5);
  actions::setDuration(*s.scene, block, 10.0);
  EXPECT_DOUBLE_EQ(d(block), 10.0);
  EXPECT_DOUBLE_EQ(d(in), 0.5);
  EXPECT_DOUBLE_EQ(d(out), 0.5);

  // With no out animation, the single one may use the whole block, so it ends at 0.3 and not at
  // half of that.
  const ecs::Entity single = timedBlock(5.0);
  const ecs::Entity onlyIn = animationBlock(0.6);
  actions::setInAnimation(*s.scene, single, onlyIn, false);
  actions::setDuration(*s.scene, single, 0.3);
  EXPECT_DOUBLE_EQ(d(onlyIn), 0.3);
}

TEST_F(AnimationsTest, AnAnimationShortensItsPartner) {
  struct Case {
    double inDuration;
    double expectedIn;
    double expectedOut;
  };
  // In a block of 2.0, an in animation of 1.8 leaves 0.2 for the out animation, which had 0.6.
  // Asking for 3.0 is first cut to the block's 2.0, which leaves 0.0. The animation being set wins
  // over its partner.
  for (const Case c : {Case{1.8, 1.8, 0.2}, Case{3.0, 2.0, 0.0}}) {
    SCOPED_TRACE(c.inDuration);
    const ecs::Entity block = timedBlock(2.0);
    const ecs::Entity in = animationBlock(0.6);
    const ecs::Entity out = animationBlock(0.6);
    actions::setInAnimation(*s.scene, block, in, false);
    actions::setOutAnimation(*s.scene, block, out, false);
    actions::setDuration(*s.scene, in, c.inDuration);
    EXPECT_NEAR(d(in), c.expectedIn, 1e-12);
    // In doubles 2.0 - 1.8 comes out slightly below 0.2, hence the tolerance.
    EXPECT_NEAR(d(out), c.expectedOut, 1e-12);
  }
}

// A loop of 8.0 is cut to 5.0 with its block and stays there when the block returns to 10.0.
TEST_F(AnimationsTest, LoopsAreOnlyShortened) {
  const ecs::Entity block = timedBlock(10.0);
  const ecs::Entity loop = animationBlock(8.0);
  actions::setLoopAnimation(*s.scene, block, loop, false);
  actions::setDuration(*s.scene, block, 5.0);
  EXPECT_DOUBLE_EQ(d(loop), 5.0);
  actions::setDuration(*s.scene, block, 10.0);
  EXPECT_DOUBLE_EQ(d(loop), 5.0);
}

TEST_F(AnimationsTest, NegativeAndNaNDurationsChangeNothing) {
  const ecs::Entity block = timedBlock(2.0);
  const ecs::Entity in = animationBlock(0.6);
  actions::setInAnimation(*s.scene, block, in, false);
  int updates = 0;
  // Counts updates of Duration on any entity, so writing the old value back would also fail the
  // test, not just a changed number.
  [[maybe_unused]] auto connection = r().onUpdate<Duration>().connectCallable([&](ecs::Registry&, ecs::Entity) { ++updates; });
  // NaN needs its own case because it compares false with everything, so a plain "less than zero"
  // check would let it through.
  for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    actions::setDuration(*s.scene, block, bad);
    actions::setDuration(*s.scene, in, bad);
  }
  // Must be checked before the calls below, which do set new durations on the same block.
  EXPECT_EQ(updates, 0);
  EXPECT_DOUBLE_EQ(d(block), 2.0);
  EXPECT_DOUBLE_EQ(d(in), 0.6);
  // An endless block keeps its animations.
  actions::setDuration(*s.scene, block, std::numeric_limits<double>::infinity());
  EXPECT_EQ(d(block), std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(d(in), 0.6);
  // Zero is a valid duration and shrinks the animations to nothing.
  actions::setDuration(*s.scene, block, 0.0);
  EXPECT_DOUBLE_EQ(d(in), 0.0);
  EXPECT_FALSE(std::isnan(d(in)));
}

TEST_F(AnimationsTest, ReplacedAnimationsStayOrGoAndTheKeptOneAlwaysStays) {
  const ecs::Entity block = timedBlock(5.0);
  const ecs::Entity first = animationBlock(0.6);
  const ecs::Entity second = animationBlock(0.6);
  const ecs::Entity third = animationBlock(0.6);
  actions::setInAnimation(*s.scene, block, first, false);
  EXPECT_EQ(r().get<RenderBlockConnections>(first).connections, (std::unordered_set<ecs::Entity>{block}));
  actions::setInAnimation(*s.scene, block, second, false);
  EXPECT_TRUE(r().valid(first));
  // A replaced animation that is not destroyed stays valid but loses its connection to the block.
  EXPECT_TRUE(r().get<RenderBlockConnections>(first).connections.empty());
  EXPECT_EQ(r().get<BlockAnimations>(block).in, second);

  // Setting the same animation again, even asking to destroy the replaced
  // one, keeps it.
  actions::setInAnimation(*s.scene, block, second, true);
  EXPECT_TRUE(r().valid(second));
  EXPECT_EQ(r().get<BlockAnimations>(block).in, second);
  EXPECT_EQ(r().get<RenderBlockConnections>(second).connections, (std::unordered_set<ecs::Entity>{block}));

  actions::setInAnimation(*s.scene, block, third, true);
  EXPECT_FALSE(r().valid(second));
  EXPECT_EQ(r().get<BlockAnimations>(block).in, third);
}

TEST_F(AnimationsTest, GivingAnAnimationToAnotherBlockMovesOnlyItsConnection) {
  const ecs::Entity a = timedBlock(5.0);
  const ecs::Entity b = timedBlock(5.0);
  const ecs::Entity loop = animationBlock(1.2);
  actions::setLoopAnimation(*s.scene, a, loop, false);
  actions::setLoopAnimation(*s.scene, b, loop, false);
  // The first block's record still names the loop although the loop's connections now hold just
  // the second block. Code that needs the current owner has to look at the connections and not at
  // the record alone.
  EXPECT_EQ(r().get<BlockAnimations>(a).loop, loop);
  EXPECT_EQ(r().get<RenderBlockConnections>(loop).connections, (std::unordered_set<ecs::Entity>{b}));
}

}  // namespace
}  // namespace qor::designblocks
