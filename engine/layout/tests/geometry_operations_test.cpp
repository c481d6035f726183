// Position and size setters, rotation and flip, align and distribute.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/layout/align_distribute.h"
#include "engine/layout/rotation_flip.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/appearance.h"

namespace qor::layout::testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Top and bottom keep their defaults, so comparing with a whole Position also proves that a
// horizontal setter left the vertical edges alone.
Position edgesOf(LayoutValue left, LayoutValue right) {
  Position p;
  p.left = left;
  p.right = right;
  return p;
}

class Setters : public LayoutFixture {
 protected:
  int positionAdds = 0;
  int positionUpdates = 0;
  // Counts from the call on: a Position added earlier in the test is not in the numbers. The
  // scoped connections are declared after the counters and so end before them, which keeps a
  // callback from writing to a counter that is gone.
  void countPositionSignals() {
    added_ = ecs::Sink(scene().getComponentAddedSignal<Position>()).connectCallable(
        [this](const entities::ComponentAddedEvent<Position>&) { ++positionAdds; });
    updated_ = ecs::Sink(scene().getComponentUpdatedSignal<Position>()).connectCallable(
        [this](const entities::ComponentUpdatedEvent<Position>&) { ++positionUpdates; });
  }

 private:
  ecs::ScopedConnection added_;
  ecs::ScopedConnection updated_;
};

TEST_F(Setters, SetPositionWritesTheNearEdgeAndClearsTheFarOne) {
  countPositionSignals();
  const Entity b = block();
  setPositionX(scene(), b, 30);
  EXPECT_EQ(reg().get<Position>(b), edgesOf(LayoutValue::designUnits(30), LayoutValue::undefined()));
  EXPECT_EQ(positionAdds, 1);
  // On a block without Position one call gives two signals: the component is added first, then
  // updated with the value.
  EXPECT_EQ(positionUpdates, 1);

  // A reference into the registry, so the checks below see what the setters write to the component
  // without fetching it again.
  auto& p = reg().get<Position>(b);
  p.left = LayoutValue::percent(0.2f);
  p.right = LayoutValue::designUnits(10);
  setPositionX(scene(), b, 0.5f);
  // The number is taken in the unit the edge already has: 0.5 on a Percent edge means half of the
  // parent, not half a design unit.
  EXPECT_EQ(p.left, LayoutValue::percent(0.5f));
  EXPECT_EQ(p.right.unit, LayoutUnit::Undefined);
  setPositionY(scene(), b, 7);
  EXPECT_EQ(p.top, LayoutValue::designUnits(7));
  // Numbers that are not finite, and dead blocks, change nothing.
  setPositionY(scene(), b, kNaN);
  setPositionX(scene(), b, std::numeric_limits<float>::infinity());
  EXPECT_EQ(p.top, LayoutValue::designUnits(7));
  EXPECT_EQ(p.left, LayoutValue::percent(0.5f));
  const Entity dead = block();
  reg().destroy(dead);
  // No expectation follows these three calls; the test asks only that a destroyed entity passes
  // through them without a failure.
  setPositionX(scene(), dead, 1);
  setWidth(scene(), dead, 1);
  moveBy(scene(), dead, {1, 1}, false);
}

// Member positions are in the page's coordinates, like the group's own, so moving a group means
// shifting each member by the same distance.
TEST_F(Setters, GroupPositionMovesItsMembersTrackItself) {
  const Entity page = block();
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<Position>(group, 100.0f, 0.0f);
  const Entity a = child(group);
  reg().emplace<Position>(a, 100.0f, 5.0f);
  // This nested group has no Position of its own; the shift still has to reach the block inside
  // it.
  const Entity inner = child(group);
  reg().emplace<designblocks::Group>(inner);
  const Entity b = child(inner);
  reg().emplace<Position>(b, 120.0f, 5.0f);
  const Entity generated = child(group);
  reg().emplace<designblocks::GeneratedDesignBlockTag>(generated);
  reg().emplace<Position>(generated, 1.0f, 1.0f);
  setPositionX(scene(), group, 150);
  // The group reads the value it was given until the next update derives it
  // from the moved members.
  EXPECT_EQ(reg().get<Position>(group).left.value, 150.0f);
  // The group goes from 100 to 150, a distance of 50, so 100 becomes 150 here and the nested 120
  // becomes 170. The generated block keeps its 1.
  EXPECT_EQ(reg().get<Position>(a).left.value, 150.0f);
  EXPECT_EQ(reg().get<Position>(b).left.value, 170.0f);
  EXPECT_EQ(reg().get<Position>(generated).left.value, 1.0f);

  const Entity track = child(page);
  reg().emplace<designblocks::Track>(track);
  const Entity clip = child(track);
  reg().emplace<Position>(clip, 3.0f, 3.0f);
  // A track takes the value alone: its clip stays at 3, where a group's member would have moved.
  setPositionX(scene(), track, 9);
  EXPECT_EQ(reg().get<Position>(track).left.value, 9.0f);
  EXPECT_EQ(reg().get<Position>(clip).left.value, 3.0f);
}

TEST_F(Setters, MoveByShiftsDesignUnitEdges) {
  const Entity b = block();
  Position p;
  p.left = LayoutValue::designUnits(10.4f);
  p.right = LayoutValue::designUnits(5);
  reg().emplace<Position>(b, p);
  countPositionSignals();
  moveBy(scene(), b, {2, 0}, true);
  // 10.4 + 2 is 12.4, rounded to 12. The right edge is a distance from the parent's far side, so
  // it shrinks by the same 2, from 5 to 3.
  EXPECT_EQ(reg().get<Position>(b).left.value, 12.0f);
  EXPECT_EQ(reg().get<Position>(b).right.value, 3.0f);
  // Both edges change within a single update, so listeners never see a block with one edge moved.
  EXPECT_EQ(positionUpdates, 1);
  // An offset that is not a number and one of zero are both dropped before any write, so the count
  // stays at 1.
  moveBy(scene(), b, {0, kNaN}, false);
  moveBy(scene(), b, {0, 0}, false);
  EXPECT_EQ(positionUpdates, 1);

  // Without Position: one is added, nothing moves, no update follows.
  const Entity bare = block();
  moveBy(scene(), bare, {5, 5}, false);
  EXPECT_EQ(positionAdds, 1);
  EXPECT_EQ(positionUpdates, 1);

  // A Percent edge becomes design units against the parent's extent.
  const Entity parent = block();
  setFrame(parent, 0, 0, 200, 100);
  const Entity pc = child(parent);
  Position percent;
  percent.left = LayoutValue::percent(0.25f);
  reg().emplace<Position>(pc, percent);
  moveBy(scene(), pc, {10, 0}, true);
  // A quarter of the parent's 200 is 50, and the offset of 10 makes 60. The frame set above
  // supplies the 200, as no layout pass runs in this test.
  EXPECT_EQ(reg().get<Position>(pc).left, LayoutValue::designUnits(60));
}

TEST_F(Setters, SizeSettersAndModes) {
  const Entity b = block();
  setWidth(scene(), b, 40);
  EXPECT_EQ(reg().get<Size>(b).width, LayoutValue::designUnits(40));
  // The Size that setWidth adds leaves the other extent to the layout.
  EXPECT_EQ(reg().get<Size>(b).height.unit, LayoutUnit::Auto);
  setWidth(scene(), b, -5);
  // Negative extents are stored as given; only numbers that are not finite are refused.
  EXPECT_EQ(reg().get<Size>(b).width, LayoutValue::designUnits(-5));
  setWidth(scene(), b, kNaN);
  EXPECT_EQ(reg().get<Size>(b).width, LayoutValue::designUnits(-5));
  setWidth(scene(), b, 200);
  setWidthMode(scene(), b, LayoutUnit::Percent);
  // Changing the mode swaps the unit and keeps the number: 200 design units become 200 in Percent,
  // with no conversion against the parent.
  EXPECT_EQ(reg().get<Size>(b).width, LayoutValue::percent(200));
  setWidthMode(scene(), b, LayoutUnit::Auto);
  EXPECT_EQ(reg().get<Size>(b).width.unit, LayoutUnit::Auto);
  // Auto carries no number, so the old 200 is cleared and cannot return with a later change of
  // mode.
  EXPECT_EQ(reg().get<Size>(b).width.value, 0.0f);
  // 9 is no LayoutUnit the setter accepts, so the height keeps its mode.
  setHeightMode(scene(), b, static_cast<LayoutUnit>(9));
  EXPECT_EQ(reg().get<Size>(b).height.unit, LayoutUnit::Auto);

  // A line's stroke follows its height.
  const Entity line = block();
  const Entity shape = block();
  reg().emplace<designblocks::LineShape>(shape);
  // What makes a block a line is its shape entity, reached through this link, and not a component
  // on the block itself.
  reg().emplace<designblocks::DesignBlockShape>(line, designblocks::DesignBlockShape{shape});
  reg().emplace<types::Stroke>(line);
  setHeight(scene(), line, 12);
  EXPECT_EQ(reg().get<Size>(line).height, LayoutValue::designUnits(12));
  EXPECT_EQ(reg().get<types::Stroke>(line).width, 12.0f);
}

// --- rotation and flip ----------------------------------------------------

class Turning : public LayoutFixture {
 protected:
  // A page at the origin holding one block placed at (x, y), w x h.
  Entity laidOut(float x, float y, float w, float h) {
    // The first call makes the page and later calls reuse it, so the blocks of one test are
    // siblings. A test that needs other children sets page itself beforehand.
    if (page == ecs::nullEntity) {
      page = block();
      reg().emplace<Size>(page, 800.0f, 600.0f);
      reg().emplace<Position>(page, 0.0f, 0.0f);
    }
    const Entity b = child(page);
    reg().emplace<Position>(b, x, y);
    reg().emplace<Size>(b, w, h);
    reg().emplace<designblocks::DesignBlockScopes>(b);
    return b;
  }
  Entity page = ecs::nullEntity;
};

TEST_F(Turning, SetRotationKeepsTheCentre) {
  const Entity b = laidOut(10, 20, 100, 50);
  // The pass gives the block the frame and world transform from which the turn starts.
  runAll();
  setRotation(scene(), b, glm::half_pi<float>());
  // The centre is (10 + 50, 20 + 25) = (60, 45). A quarter turn takes the half extents (50, 25) to
  // (-25, 50), so the origin must lie at (60 + 25, 45 - 50) = (85, -5).
  EXPECT_NEAR(reg().get<Position>(b).left.value, 85.0f, 1e-4f);
  EXPECT_NEAR(reg().get<Position>(b).top.value, -5.0f, 1e-4f);
  EXPECT_NEAR(reg().get<scene::EulerRotation>(b).value.z, glm::half_pi<float>(), 1e-6f);
  // The position above was written by the setter itself; this pass shows that the layout arrives
  // at the same centre from it.
  runAll();
  const glm::vec4 centre = reg().get<scene::LocalToWorld>(b).value * glm::vec4(50, 25, 0, 1);
  EXPECT_NEAR(centre.x, 60.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 45.0f, 1e-3f);
}

TEST_F(Turning, AnglesReduceToOneTurn) {
  const Entity b = laidOut(0, 0, 10, 10);
  reg().emplace<scene::EulerRotation>(b, scene::EulerRotation{{0.1f, 0.2f, 0.3f}});
  runAll();
  setRotation(scene(), b, 7.0f);
  // 7 is more than one full turn, so about 0.717 is left.
  EXPECT_NEAR(reg().get<scene::EulerRotation>(b).value.z, std::fmod(7.0f, 6.2831855f), 1e-6f);
  // The block started with a tilt of 0.1 about x; setting the angle replaces the whole rotation
  // and clears it.
  EXPECT_EQ(reg().get<scene::EulerRotation>(b).value.x, 0.0f);
  setRotation(scene(), b, -1.0f);
  // An angle within one turn keeps its sign and is not shifted into the positive range.
  EXPECT_EQ(reg().get<scene::EulerRotation>(b).value.z, -1.0f);
  setRotation(scene(), b, kNaN);
  EXPECT_EQ(reg().get<scene::EulerRotation>(b).value.z, -1.0f);
}

// What reaches the contents is the difference, not the new angle: the group goes from 0.5 to 0.8,
// so everything inside gains 0.3.
TEST_F(Turning, GroupTurnsItsContentsAboutItsCentre) {
  page = block();
  reg().emplace<Size>(page, 800.0f, 600.0f);
  reg().emplace<Position>(page, 0.0f, 0.0f);
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<DoNotLayoutTag>(group);
  reg().emplace<scene::EulerRotation>(group, scene::EulerRotation{{0, 0, 0.5f}});
  const Entity a = child(group);
  reg().emplace<Position>(a, 0.0f, 0.0f);
  reg().emplace<Size>(a, 100.0f, 100.0f);
  const Entity nested = child(group);
  reg().emplace<designblocks::Group>(nested);
  reg().emplace<DoNotLayoutTag>(nested);
  const Entity b = child(nested);
  reg().emplace<Position>(b, 100.0f, 0.0f);
  reg().emplace<Size>(b, 100.0f, 100.0f);
  reg().emplace<scene::EulerRotation>(b, scene::EulerRotation{{0, 0, 0.1f}});
  runAll();
  setRotation(scene(), group, 0.8f);
  EXPECT_NEAR(reg().get<scene::EulerRotation>(group).value.z, 0.8f, 1e-6f);
  EXPECT_NEAR(reg().get<scene::EulerRotation>(nested).value.z, 0.3f, 1e-6f);
  EXPECT_NEAR(reg().get<scene::EulerRotation>(a).value.z, 0.3f, 1e-6f);
  // This block already had 0.1, so it ends at 0.4, and it gets the 0.3 once although two groups
  // enclose it.
  EXPECT_NEAR(reg().get<scene::EulerRotation>(b).value.z, 0.4f, 1e-6f);
}

TEST_F(Turning, MultiSelectionTurnsEachSelectedBlock) {
  const Entity a = laidOut(0, 0, 10, 10);
  const Entity b = laidOut(100, 0, 10, 10);
  runAll();
  const Entity selection = block();
  // The selected blocks are listed in the component and stay children of the page, so the turn has
  // to find them through that list.
  reg().emplace<selection::MultiSelection>(selection, selection::MultiSelection{{a, b}});
  rotateAroundPoint(scene(), selection, glm::pi<float>(), glm::vec4(60, 5, 0, 1));
  // The selection block keeps the angle too, so a later turn can be measured from it.
  EXPECT_NEAR(reg().get<scene::EulerRotation>(selection).value.z, glm::pi<float>(), 1e-6f);
  runAll();
  // Half a turn about (60, 5): a's centre (5, 5) goes to (115, 5).
  const glm::vec4 centre = reg().get<scene::LocalToWorld>(a).value * glm::vec4(5, 5, 0, 1);
  EXPECT_NEAR(centre.x, 115.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 5.0f, 1e-3f);
}

TEST_F(Turning, FlipMirrorsAboutTheCentreAndAsksForUndo) {
  const Entity sceneBlock = block();
  const Entity b = laidOut(10, 20, 100, 50);
  // The undo request goes to the scene block named here, not to the flipped block, so without this
  // link there would be nothing to check.
  reg().emplace<scene::SceneRef>(b, scene::SceneRef{sceneBlock});
  reg().emplace<scene::EulerRotation>(b, scene::EulerRotation{{0, 0, 0.3f}});
  runAll();
  const glm::vec4 centreBefore = reg().get<scene::LocalToWorld>(b).value * glm::vec4(50, 25, 0, 1);
  setFlip(scene(), b, true, false);
  EXPECT_EQ(reg().get<scene::Scale>(b).value, glm::vec3(-1, 1, 1));
  // Mirroring across a vertical line reverses the sense of a turn, so 0.3 becomes -0.3 along with
  // the negative x scale.
  EXPECT_NEAR(reg().get<scene::EulerRotation>(b).value.z, -0.3f, 1e-5f);
  EXPECT_TRUE(reg().allOf<editor::NeedsHistorySnapshotTag>(sceneBlock));
  EXPECT_EQ(reg().get<editor::HistoryEditName>(sceneBlock).value, "action.block.flipX");
  runAll();
  // The local centre stays (50, 25), since the mirroring is part of the world transform.
  const glm::vec4 centreAfter = reg().get<scene::LocalToWorld>(b).value * glm::vec4(50, 25, 0, 1);
  EXPECT_NEAR(centreAfter.x, centreBefore.x, 1e-3f);
  EXPECT_NEAR(centreAfter.y, centreBefore.y, 1e-3f);
  // A second flip undoes the first, in both scale and angle.
  setFlip(scene(), b, true, false);
  EXPECT_EQ(reg().get<scene::Scale>(b).value, glm::vec3(1, 1, 1));
  EXPECT_NEAR(reg().get<scene::EulerRotation>(b).value.z, 0.3f, 1e-5f);
  // Both flags: nothing.
  reg().remove<editor::NeedsHistorySnapshotTag>(sceneBlock);
  setFlip(scene(), b, true, true);
  EXPECT_FALSE(reg().allOf<editor::NeedsHistorySnapshotTag>(sceneBlock));
  EXPECT_EQ(reg().get<scene::Scale>(b).value, glm::vec3(1, 1, 1));
}

TEST_F(Turning, LegacyFlipKeepsTheCoveredArea) {
  const Entity b = laidOut(10, 20, 100, 50);
  runAll();
  applyLegacyFlip(scene(), b, true, false);
  EXPECT_EQ(reg().get<scene::Scale>(b).value, glm::vec3(-1, 1, 1));
  // With a scale of -1 the block extends to the left of its origin, so the origin moves by the
  // width, from 10 to 110, to cover 10 to 110 as before.
  EXPECT_NEAR(reg().get<Position>(b).left.value, 110.0f, 1e-4f);
  runAll();
  const auto [lo, hi] = std::pair{reg().get<scene::LocalToWorld>(b).value * glm::vec4(0, 0, 0, 1),
                                  reg().get<scene::LocalToWorld>(b).value * glm::vec4(100, 50, 0, 1)};
  // The mirroring swaps which corner lies on the left, so the extremes are compared and not the
  // corners by name.
  EXPECT_NEAR(std::min(lo.x, hi.x), 10.0f, 1e-3f);
  EXPECT_NEAR(std::max(lo.x, hi.x), 110.0f, 1e-3f);
}

// --- align and distribute -------------------------------------------------

class Aligning : public Turning {
 protected:
  // The scope check reads the global "layer/move" state by reflection.
  static void SetUpTestSuite() {
    using types::GlobalScopes;
    using types::GlobalScopeState;
    // Runs once before the first test of the suite. The scope is looked up by its path, so the
    // enum, the layer record and the record holding it all need registering.
    reflection::MetaEnum<GlobalScopeState>("qor/types/GlobalScopeState")
        .value<GlobalScopeState::Allow>("Allow")
        .value<GlobalScopeState::Deny>("Deny")
        .value<GlobalScopeState::Defer>("Defer");
    reflection::MetaRecord<GlobalScopes::Layer>("qor/types/GlobalScopes/Layer")
        .member<&GlobalScopes::Layer::move>("move");
    reflection::MetaRecord<GlobalScopes>("qor/types/GlobalScopes").member<&GlobalScopes::layer>("layer");
  }

  std::vector<float> lefts(const std::vector<Entity>& blocks) {
    std::vector<float> out;
    for (Entity b : blocks) out.push_back(reg().get<Position>(b).left.value);
    return out;
  }
  // The frames the last runAll() laid out.
  designblocks::LaidOutScene frames() { return designblocks::LaidOutScene::duringPass(reg()); }
  // Each test gets a fresh fixture, so a scope denied in one test does not carry over to the next.
  settings::QORSettings settings;
};

TEST_F(Aligning, AlignsToTheCommonBounds) {
  const Entity a = laidOut(10, 0, 20, 10);
  const Entity b = laidOut(50, 0, 10, 10);
  const Entity c = laidOut(100, 0, 40, 10);
  runAll();
  alignHorizontally(scene(), frames(), settings, {a, b, c}, types::HorizontalBlockAlignment::Left);
  // The common bounds run from 10 to 140, and all three take the left edge of 10.
  EXPECT_EQ(lefts({a, b, c}), (std::vector<float>{10, 10, 10}));
  runAll();
  // Puts the blocks back where they began; the pass after it is needed because aligning measures
  // laid-out frames.
  reg().patch<Position>(a, [](Position& p) { p.left.value = 10; });
  reg().patch<Position>(b, [](Position& p) { p.left.value = 50; });
  reg().patch<Position>(c, [](Position& p) { p.left.value = 100; });
  runAll();
  alignHorizontally(scene(), frames(), settings, {a, b, c}, types::HorizontalBlockAlignment::Right);
  // Each left is 140 minus the block's width: 140 - 20, 140 - 10 and 140 - 40.
  EXPECT_EQ(lefts({a, b, c}), (std::vector<float>{120, 130, 100}));
  runAll();
  alignHorizontally(scene(), frames(), settings, {a, b, c}, types::HorizontalBlockAlignment::Center);
  // Starts from the right-aligned result, not from the first positions: the bounds are now 100 to
  // 140 with the middle at 120, and half of each width is taken off.
  EXPECT_EQ(lefts({a, b, c}), (std::vector<float>{110, 115, 100}));
}

TEST_F(Aligning, SingleBlockAlignsToItsParentLockedBlocksStay) {
  const Entity a = laidOut(10, 10, 100, 50);
  runAll();
  alignHorizontally(scene(), frames(), settings, {a}, types::HorizontalBlockAlignment::Center);
  alignVertically(scene(), frames(), settings, {a}, types::VerticalBlockAlignment::Bottom);
  // On the page of 800 x 600 the centred left is (800 - 100) / 2 = 350, and the bottom-aligned top
  // is 600 - 50 = 550.
  EXPECT_EQ(reg().get<Position>(a).left.value, 350.0f);
  EXPECT_EQ(reg().get<Position>(a).top.value, 550.0f);

  const Entity locked = laidOut(0, 0, 10, 10);
  const Entity free = laidOut(500, 0, 10, 10);
  reg().emplace<designblocks::TransformLockedTag>(locked);
  runAll();
  // The locked block neither moves nor widens the bounds: the free one is
  // alone, so it is aligned to the page.
  alignHorizontally(scene(), frames(), settings, {locked, free}, types::HorizontalBlockAlignment::Left);
  EXPECT_EQ(reg().get<Position>(locked).left.value, 0.0f);
  EXPECT_EQ(reg().get<Position>(free).left.value, 0.0f);
}

// A quarter turn about the origin at (100, 100) makes the block cover 50 to 100 in x. The shift is
// therefore 50 and not 100, and the origin ends at 50.
TEST_F(Aligning, RotatedBlockAlignsByItsTurnedBounds) {
  const Entity a = laidOut(100, 100, 100, 50);
  reg().emplace<scene::EulerRotation>(a, scene::EulerRotation{{0, 0, glm::half_pi<float>()}});
  runAll();
  alignHorizontally(scene(), frames(), settings, {a}, types::HorizontalBlockAlignment::Left);
  runAll();
  const auto& w = reg().get<scene::LocalToWorld>(a).value;
  // At a quarter turn these two opposite corners hold the smallest and largest x, so two points
  // are enough.
  const float x0 = (w * glm::vec4(0, 0, 0, 1)).x;
  const float x1 = (w * glm::vec4(100, 50, 0, 1)).x;
  EXPECT_NEAR(std::min(x0, x1), 0.0f, 1e-3f);
}

TEST_F(Aligning, DistributeGivesEqualGaps) {
  struct Case {
    std::vector<std::pair<float, float>> boxes;  // x and width
    std::vector<float> want;
  };
  // The outer blocks stay and the space left over is shared. In the first case the span of 100
  // less widths of 30 leaves 70, two gaps of 35, so the middle block goes to 10 + 35 = 45. The
  // second lists its blocks out of order: spacing follows their places, results the input. In the
  // third, overlapping blocks are pulled apart by gaps of 60 / 3 = 20.
  const std::vector<Case> cases = {
      {{{0, 10}, {30, 10}, {90, 10}}, {0, 45, 90}},
      {{{0, 30}, {60, 30}, {30, 30}}, {0, 60, 30}},
      {{{0, 10}, {15, 10}, {20, 10}, {90, 10}}, {0, 30, 60, 90}},
      {{{0, 10}, {50, 10}}, {0, 50}},
  };
  for (const Case& c : cases) {
    std::vector<Entity> blocks;
    for (auto [x, w] : c.boxes) blocks.push_back(laidOut(x, 300, w, 10));
    runAll();
    distributeHorizontally(scene(), frames(), settings, blocks);
    EXPECT_EQ(lefts(blocks), c.want);
    for (Entity b : blocks) reg().destroy(b);
    // The page outlives the case, so its child list must drop the destroyed blocks before the next
    // pass walks it.
    reg().get<scene::Children>(page).value.clear();
  }
}

// Selecting both members stands for selecting their group, which is then a single block and aligns
// to the page.
TEST_F(Aligning, GroupMembersMoveOnceAsTheirGroup) {
  page = block();
  reg().emplace<Size>(page, 800.0f, 600.0f);
  reg().emplace<Position>(page, 0.0f, 0.0f);
  const Entity group = child(page);
  reg().emplace<designblocks::Group>(group);
  reg().emplace<DoNotLayoutTag>(group);
  reg().emplace<designblocks::DesignBlockScopes>(group);
  const Entity a = child(group);
  reg().emplace<Position>(a, 100.0f, 0.0f);
  reg().emplace<Size>(a, 10.0f, 10.0f);
  const Entity b = child(group);
  reg().emplace<Position>(b, 200.0f, 0.0f);
  reg().emplace<Size>(b, 10.0f, 10.0f);
  runAll();
  alignHorizontally(scene(), frames(), settings, {a, b}, types::HorizontalBlockAlignment::Left);
  // The group covers 100 to 210 and shifts by 100 to reach 0, so the members land on 0 and 100
  // with their spacing kept. Aligned one by one, both would end at 0.
  EXPECT_EQ(reg().get<Position>(a).left.value, 0.0f);
  EXPECT_EQ(reg().get<Position>(b).left.value, 100.0f);
  // A denied move leaves every block where it is.
  runAll();
  settings.globalScopes.layer.move = types::GlobalScopeState::Deny;
  alignHorizontally(scene(), frames(), settings, {a, b}, types::HorizontalBlockAlignment::Right);
  // Had the move been allowed, the group, 110 wide, would have gone to 800 - 110 = 690.
  EXPECT_EQ(reg().get<Position>(a).left.value, 0.0f);
}

}  // namespace
}  // namespace qor::layout::testing
