/*
 * Exercises grouping, ungrouping and selection on small block trees. The fixture registers three
 * test block types, then builds trees through the real create and parent actions, so a child added
 * later stacks above the earlier ones. Each test runs an action and reads back the child order,
 * the time components or the selection tags. Times are stored relative to the parent, which is why
 * grouping and ungrouping have to rewrite them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {
namespace {

namespace actions = DesignBlockActions;
using Entities = std::vector<ecs::Entity>;

struct PlainProps {
  bool operator==(const PlainProps&) const = default;
};
class PlainBlock final : public DesignBlock<PlainBlock, PlainProps> {};
// Groups as the group type makes them: timed from the start.
class TestGroupBlock final : public DesignBlock<TestGroupBlock, Group> {
 public:
  // A group gets both time components at creation, with default values, so that offset() and
  // duration() can read them from any group made through this type.
  void addComponents(SceneEntitiesService& entities, Entity group) const override {
    entities.registry.emplaceOrReplace<TimeOffset>(group);
    entities.registry.emplaceOrReplace<Duration>(group);
  }
};
class TestTrackBlock final : public DesignBlock<TestTrackBlock, Track> {};

class GroupingTest : public ::testing::Test {
 protected:
  testing::OpsServices s;

  // The types have to be registered before the first make() call, which looks them up by key. The
  // group type goes under kGroupTypeKey so that the group action's own block comes from
  // TestGroupBlock.
  GroupingTest() {
    auto& types = s.services.add(std::make_unique<DesignBlocksRegistry>());
    types.add("//test/plain", std::make_unique<PlainBlock>());
    types.add(kGroupTypeKey, std::make_unique<TestGroupBlock>());
    types.add("//test/track", std::make_unique<TestTrackBlock>());
  }

  ecs::Registry& r() { return s.registry(); }
  ecs::Entity make(const char* type = "//test/plain") { return actions::createBlock(s.services, type); }
  // Appends a new block as the topmost child of parent. A failed attach is recorded as a test
  // failure, but the entity is still returned.
  ecs::Entity child(ecs::Entity parent, const char* type = "//test/plain") {
    const ecs::Entity e = make(type);
    EXPECT_TRUE(actions::addToParent(*s.scene, e, parent).hasValue());
    return e;
  }
  // Sets the times after the block is attached, replacing whatever creation or parenting may have
  // left there.
  ecs::Entity clip(ecs::Entity parent, double offset, double duration) {
    const ecs::Entity e = child(parent);
    r().emplaceOrReplace<TimeOffset>(e, TimeOffset{offset});
    r().emplaceOrReplace<Duration>(e, Duration{duration});
    return e;
  }
  // Returns a copy, so the list stays as it was read even if a later action changes the tree. A
  // block without the Children component counts as having no children.
  Entities children(ecs::Entity e) {
    const auto* c = r().tryGet<scene::Children>(e);
    return c ? c->value : Entities{};
  }
  double offset(ecs::Entity e) { return r().get<TimeOffset>(e).value; }
  double duration(ecs::Entity e) { return r().get<Duration>(e).value; }
};

// With children a, b, c, d, e, grouping b and d puts the group in d's place, giving a, c, g, e.
// The members keep their stacking order b, d even when the caller passes d first.
TEST_F(GroupingTest, MembersFollowTheStackingOrderAndTheGroupTakesTheTopPlace) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const ecs::Entity page = make();
    const ecs::Entity a = child(page), b = child(page), c = child(page), d = child(page), e = child(page);
    const ecs::Entity g = actions::group(s.services, reversed ? Entities{d, b} : Entities{b, d});
    EXPECT_EQ(children(page), (Entities{a, c, g, e}));
    EXPECT_EQ(children(g), (Entities{b, d}));
    EXPECT_TRUE(r().allOf<Group>(g));
  }
}

// The clips cover 2 to 5 and 4 to 8, so the group starts at 2 and lasts 8 - 2 = 6. Member offsets
// become relative to the group: 2 - 2 = 0 and 4 - 2 = 2.
TEST_F(GroupingTest, TimedMembersGiveTheGroupTheirSpan) {
  const ecs::Entity page = make();
  const ecs::Entity first = clip(page, 2.0, 3.0);
  const ecs::Entity second = clip(page, 4.0, 4.0);
  const ecs::Entity g = actions::group(s.services, {first, second});
  EXPECT_DOUBLE_EQ(offset(g), 2.0);
  EXPECT_DOUBLE_EQ(duration(g), 6.0);
  EXPECT_DOUBLE_EQ(offset(first), 0.0);
  EXPECT_DOUBLE_EQ(offset(second), 2.0);

  // Ungrouping puts the times back in the parent's frame, in the group's place.
  r().replace<TimeOffset>(g, TimeOffset{5.0});
  // Both the group and a member move before ungrouping, which shows that current values are used:
  // 5 + 1 = 6 for the first clip and 5 + 2 = 7 for the second.
  r().replace<TimeOffset>(first, TimeOffset{1.0});
  // A block above the group shows that the freed members take the group's slot and are not
  // appended on top.
  const ecs::Entity above = child(page);
  actions::ungroup(s.services, g);
  EXPECT_FALSE(r().valid(g));
  EXPECT_EQ(children(page), (Entities{first, second, above}));
  EXPECT_DOUBLE_EQ(offset(first), 6.0);
  EXPECT_DOUBLE_EQ(offset(second), 7.0);
}

// The members come from different parents. The clip counts at its track's place in the page, so
// the graphic, which lies below the track, becomes the first member although it is passed last.
TEST_F(GroupingTest, AClipLeavesItsTrack) {
  const ecs::Entity page = make();
  const ecs::Entity graphic = clip(page, 0.0, 1.0);
  const ecs::Entity track = child(page, "//test/track");
  r().emplaceOrReplace<TimeOffset>(track, TimeOffset{1.0});
  const ecs::Entity inTrack = clip(track, 2.0, 1.0);
  const ecs::Entity g = actions::group(s.services, {inTrack, graphic});
  EXPECT_EQ(children(page), (Entities{track, g}));  // directly above the track
  EXPECT_EQ(children(g), (Entities{graphic, inTrack}));
  EXPECT_EQ(children(track), Entities{});
  EXPECT_EQ(r().get<scene::Parent>(inTrack).value, g);
  EXPECT_DOUBLE_EQ(offset(g), 0.0);
  EXPECT_DOUBLE_EQ(offset(inTrack), 3.0);  // track start + clip start
}

// The freed member goes to the page, directly above the track, and does not become a clip of it.
TEST_F(GroupingTest, UngroupingInsideATrackLandsAboveTheTrack) {
  const ecs::Entity page = make();
  const ecs::Entity track = child(page, "//test/track");
  const ecs::Entity g = child(track, kGroupTypeKey);
  const ecs::Entity member = child(g);
  const ecs::Entity top = child(page);
  actions::ungroup(s.services, g);
  EXPECT_EQ(children(page), (Entities{track, member, top}));
  EXPECT_TRUE(children(track).empty());
}

TEST_F(GroupingTest, SelectionMovesWithGroups) {
  const ecs::Entity page = make();
  const ecs::Entity a = child(page), b = child(page);
  r().emplace<selection::SelectedTag>(a);
  // One selected member is enough for the new group to take over the selection.
  const ecs::Entity g = actions::group(s.services, {a, b});
  EXPECT_TRUE(r().allOf<selection::SelectedTag>(g));
  EXPECT_FALSE(r().allOf<selection::SelectedTag>(a));
  EXPECT_TRUE(r().allOf<selection::PreviouslySelectedTag>(a));

  actions::enterGroup(*s.scene, g);
  EXPECT_FALSE(r().allOf<selection::SelectedTag>(g));
  EXPECT_TRUE(r().allOf<selection::SelectedTag>(a));
  actions::exitGroup(*s.scene, a);
  EXPECT_TRUE(r().allOf<selection::SelectedTag>(g));
  EXPECT_FALSE(r().allOf<selection::SelectedTag>(a));

  // Not a group, or no enclosing group: nothing changes.
  actions::enterGroup(*s.scene, page);
  // The page is a plain block without a parent, so neither entering nor leaving applies, and the
  // selection on the group must survive both calls.
  actions::exitGroup(*s.scene, page);
  EXPECT_TRUE(r().allOf<selection::SelectedTag>(g));

  actions::deselectAll(*s.scene);
  EXPECT_EQ(r().storage<selection::SelectedTag>().size(), 0u);
  EXPECT_TRUE(r().allOf<selection::PreviouslySelectedTag>(g));
}

// The death test runs the statement in a child process and matches the message against its error
// output, so the abort does not end the test run.
TEST_F(GroupingTest, AnEmptyGroupIsAProgrammingError) {
  EXPECT_DEATH(actions::group(s.services, {}), "Group must contain at least one member.");
}

}  // namespace
}  // namespace qor::designblocks
