/*
 * Checks how tracks place their children in time and how stacks place theirs in space. The
 * functions for sequencing, spacing and axes are first called on plain values. The fixture tests
 * then create real blocks, attach children by hand, call update directly and read back the
 * components it wrote. Document tests load literal JSON and also save one block into another,
 * which shows what a saved document carries over and what it drops.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/blocks/design/timeline_blocks.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/tests/shapes_block_fixture.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {
namespace {

using Timeline = testing::ShapesBlockFixture;

// Builds timings in which both values are set; a child without a duration has to be written out as
// a TrackChildTiming instead.
std::vector<TrackChildTiming> timed(std::initializer_list<std::pair<double, double>> children) {
  std::vector<TrackChildTiming> out;
  for (const auto& [duration, offset] : children) out.push_back({duration, offset});
  return out;
}

TEST(ShapesTrackTiming, ChildrenAreSequencedInChildOrder) {
  struct Case {
    const char* name;
    std::vector<TrackChildTiming> children;
    bool automatic;
    std::vector<double> offsets;
    double duration;
  };
  // Automatic sequencing drops the given offsets and lays the children end to end: 0, 2, 2 + 3 =
  // 5, ending at 9. In the second case the first child keeps its 5 and the others follow at 5 + 2
  // = 7 and 7 + 3 = 10, ending at 14. In the third the second child keeps 10, yet the third goes
  // to 2 + 2 = 4 and the duration is 5, so that gap is not passed on.
  const Case cases[] = {
      {"automatic", timed({{2, 5}, {3, 0}, {4, 1}}), true, {0, 2, 5}, 9},
      {"manual pushes later children", timed({{2, 5}, {3, 0}, {4, 1}}), false, {5, 7, 10}, 14},
      {"manual keeps a gap once", timed({{2, 0}, {2, 10}, {1, 3}}), false, {0, 10, 4}, 5},
  };
  // Each case is copied because sequencing writes the new offsets into the vector it is given, and
  // the table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(sequenceTrackChildren(c.children, c.automatic), c.duration);
    for (std::size_t i = 0; i < c.offsets.size(); ++i) EXPECT_DOUBLE_EQ(*c.children[i].offset, c.offsets[i]);
  }
  // A child without a duration takes no part: its offset of 7 is left as it was, the next child
  // starts at 2 right after the first, and the total is 2 + 3 = 5.
  std::vector<TrackChildTiming> untimed{{2.0, 0.0}, {std::nullopt, 7.0}, {3.0, 0.0}};
  EXPECT_DOUBLE_EQ(sequenceTrackChildren(untimed, true), 5.0);
  EXPECT_DOUBLE_EQ(*untimed[1].offset, 7.0);
  EXPECT_DOUBLE_EQ(*untimed[2].offset, 2.0);
  std::vector<TrackChildTiming> none;
  EXPECT_DOUBLE_EQ(sequenceTrackChildren(none, true), 0.0);
}

// Only finiteness is asked for here, not particular times: one NaN or infinity let into the
// running sum would spread to every later offset and to the track's duration.
TEST(ShapesTrackTiming, BrokenDurationsAndOffsetsGiveFiniteTimes) {
  std::vector<TrackChildTiming> children{{NAN, 0.0}, {-5.0, 0.0}, {INFINITY, NAN}, {2.0, 1.0}};
  const double end = sequenceTrackChildren(children, false);
  EXPECT_TRUE(std::isfinite(end));
  for (const auto& child : children) EXPECT_TRUE(std::isfinite(*child.offset));
}

TEST_F(Timeline, TrackUpdateWritesOffsetsAndItsDuration) {
  TrackBlock track;
  const Entity t = make(track, TrackBlock::kTypeKey);
  EXPECT_EQ(reg().get<DesignBlockKind>(t).value, "group");
  EXPECT_FALSE(reg().allOf<types::BlendMode>(t));
  EXPECT_EQ(reg().get<Duration>(t).value, 5.0);
  EXPECT_TRUE(reg().get<Track>(t).automaticallyManageBlockOffsets);
  // Taken by reference, so the children pushed below land in the component that update reads.
  auto& children = reg().get<scene::Children>(t).value;
  for (const double d : {2.0, 3.0}) {
    const Entity child = reg().create();
    reg().emplace<Duration>(child, Duration{d});
    children.push_back(child);
  }
  // The children have no TimeOffset yet; update has to add the component as well as set its value.
  DesignBlockContext context;
  track.update(services, t, context);
  EXPECT_EQ(reg().get<TimeOffset>(children[0]).value, 0.0);
  EXPECT_EQ(reg().get<TimeOffset>(children[1]).value, 2.0);
  EXPECT_EQ(reg().get<Duration>(t).value, 5.0);

  // A new track starts with a duration of 5, so reading 0 here shows that update writes the
  // duration even when there are no children.
  const Entity empty = make(track, TrackBlock::kTypeKey);
  track.update(services, empty, context);
  EXPECT_EQ(reg().get<Duration>(empty).value, 0.0);

  // The same block class serves both keys; the key it is created with decides whether offsets are
  // managed automatically at first.
  const Entity caption = make(track, TrackBlock::kCaptionTrackTypeKey);
  EXPECT_FALSE(reg().get<Track>(caption).automaticallyManageBlockOffsets);
}

TEST_F(Timeline, TrackDocumentsMarkOldVersions) {
  TrackBlock track;
  const Entity t = make(track, TrackBlock::kTypeKey);
  // A version 1 document loads with its values kept, but the entity is tagged as coming from the
  // old form.
  ASSERT_TRUE(load(track, t, R"({"version": 1, "automaticallyManageBlockOffsets": false})").hasValue());
  EXPECT_FALSE(reg().get<Track>(t).automaticallyManageBlockOffsets);
  EXPECT_TRUE(reg().allOf<NeedsLegacyPageDurationSourceTag>(t));
  const Entity current = make(track, TrackBlock::kTypeKey);
  // Saving the tagged track writes the current form, so its copy has the same props and no tag:
  // the tag tells of the document that was loaded and is not saved with the props.
  ASSERT_TRUE(load(track, current, save(track, t)).hasValue());
  EXPECT_FALSE(reg().allOf<NeedsLegacyPageDurationSourceTag>(current));
  EXPECT_FALSE(reg().get<Track>(current).automaticallyManageBlockOffsets);
  // The offsets field is absent, and the load fails instead of falling back on a default.
  EXPECT_FALSE(load(track, current, R"({"version": 2})").hasValue());
}

TEST(ShapesStackSpacing, ScreenSpacingIsConvertedOnlyInTheEditor) {
  const Stack stack;  // 48, in screen space
  // In the editor a screen-space spacing is divided by the zoom and by the last argument: 48 / 2 =
  // 24, then 48 / (2 * 2) = 12. Outside the editor, or with spacing in design units, the 48 is
  // used as it is.
  EXPECT_FLOAT_EQ(effectiveStackSpacing(stack, true, 2.0f, 1.0f, 1.0f), 24.0f);
  EXPECT_FLOAT_EQ(effectiveStackSpacing(stack, true, 2.0f, 1.0f, 2.0f), 12.0f);
  EXPECT_FLOAT_EQ(effectiveStackSpacing(stack, false, 2.0f, 1.0f, 1.0f), 48.0f);
  Stack designUnits;
  designUnits.spacingInScreenspace = false;
  EXPECT_FLOAT_EQ(effectiveStackSpacing(designUnits, true, 2.0f, 1.0f, 1.0f), 48.0f);
  // Dividing by these zooms could give an infinity or NaN, which would then end up in the layout
  // as a size; the same goes for the zero in the last argument below.
  for (const float zoom : {0.0f, -1.0f, NAN, INFINITY}) {
    const float s = effectiveStackSpacing(stack, true, zoom, 1.0f, 1.0f);
    EXPECT_TRUE(std::isfinite(s));
  }
  EXPECT_TRUE(std::isfinite(effectiveStackSpacing(stack, true, 1.0f, 1.0f, 0.0f)));
}

TEST(ShapesStackSpacing, SceneLayoutsMapToStackAxes) {
  // The layout numbers are not the axis numbers: horizontal stacks are 2.
  EXPECT_EQ(stackAxisForSceneLayout(1), types::StackAxis::Vertical);
  EXPECT_EQ(stackAxisForSceneLayout(2), types::StackAxis::Horizontal);
  EXPECT_EQ(stackAxisForSceneLayout(3), types::StackAxis::Depth);
  // A layout number without an axis gives an empty optional, so callers have to test the result
  // before they read it.
  EXPECT_FALSE(stackAxisForSceneLayout(0).has_value());
  EXPECT_FALSE(stackAxisForSceneLayout(17).has_value());
}

TEST_F(Timeline, StackDocumentForms) {
  StackBlock stack;
  const Entity s = make(stack, StackBlock::kTypeKey);
  EXPECT_EQ(reg().get<DesignBlockKind>(s).value, "stack");
  EXPECT_TRUE(reg().allOf<ControlsChildLayoutTag>(s));
  EXPECT_FALSE(reg().allOf<types::BlendMode>(s));
  ASSERT_TRUE(load(stack, s, R"({"version": 1, "axis": 1, "spacing": 10, "spacingInScreenspace": false})").hasValue());
  // The version 1 document says false, but the stack ends up in screen space: the field does not
  // count in that version.
  EXPECT_EQ(reg().get<Stack>(s), (Stack{{}, types::StackAxis::Vertical, 10.0f, true}));
  const Entity copy = make(stack, StackBlock::kTypeKey);
  // Set to the value that is not the default, so the round trip shows that the current form does
  // store the field.
  reg().get<Stack>(s).spacingInScreenspace = false;
  ASSERT_TRUE(load(stack, copy, save(stack, s)).hasValue());
  EXPECT_EQ(reg().get<Stack>(copy), reg().get<Stack>(s));
  // Axis 3 is refused although scene layout 3 is a valid number above; documents hold axis
  // numbers, not layout numbers. The next document is refused for lacking spacingInScreenspace.
  EXPECT_FALSE(load(stack, copy, R"({"version": 2, "axis": 3, "spacing": 1, "spacingInScreenspace": true})").hasValue());
  EXPECT_FALSE(load(stack, copy, R"({"version": 2, "axis": 0, "spacing": 1})").hasValue());
}

TEST_F(Timeline, StackUpdateInsertsSpacersAndSetsTheFlow) {
  StackBlock stack;
  const Entity s = make(stack, StackBlock::kTypeKey);
  // Spacing in design units needs no conversion by zoom, so the spacers below can be expected at
  // exactly 10.
  reg().get<Stack>(s) = Stack{{}, types::StackAxis::Horizontal, 10.0f, false};
  std::vector<Entity> own;
  for (int i = 0; i < 3; ++i) {
    const Entity child = reg().create();
    reg().emplace<scene::Children>(child);
    own.push_back(child);
  }
  // Only the first child gets a position of its own, to show that update overrides one that was
  // set before.
  reg().emplace<layout::Position>(own[0], layout::Position(100.0f, 50.0f));
  reg().get<scene::Children>(s).value = own;
  std::vector<Entity> generated;
  DesignBlockContext context;
  // Takes the place of the engine's block creation: it returns a bare entity that names the stack
  // as its generator and notes it in the list. The tags, size, position and parent checked later
  // are therefore the work of update.
  context.generateDesignBlock = [&](const std::string& key) {
    EXPECT_EQ(key, "//velmar.qor/frame");
    const Entity spacer = reg().create();
    reg().emplace<GeneratorRelationship>(spacer, GeneratorRelationship{s});
    generated.push_back(spacer);
    return spacer;
  };
  stack.update(services, s, context);
  // Three children have two gaps, with no spacer before the first or after the last. This is an
  // ASSERT because the lines below index both spacers.
  ASSERT_EQ(generated.size(), 2u);
  EXPECT_EQ(reg().get<scene::Children>(s).value,
            (std::vector<Entity>{own[0], generated[0], own[1], generated[1], own[2]}));
  for (const Entity spacer : generated) {
    EXPECT_TRUE((reg().allOf<SpacerTag, DisableSelectionTag>(spacer)));
    EXPECT_EQ(reg().get<layout::Size>(spacer), layout::Size(10.0f, 10.0f));
    EXPECT_EQ(reg().get<layout::Position>(spacer).type, layout::PositionType::Relative);
    EXPECT_EQ(reg().get<scene::Parent>(spacer).value, s);
  }
  // The pinned child is put into the flow.
  EXPECT_EQ(reg().get<layout::Position>(own[0]).type, layout::PositionType::Relative);
  // The left offset of 100 is cleared too; if it stayed, the child would be shifted from its place
  // in the row.
  EXPECT_EQ(reg().get<layout::Position>(own[0]).left.unit, layout::LayoutUnit::Undefined);
  EXPECT_EQ(reg().get<layout::FlexDirection>(s), layout::FlexDirection::Row);

  reg().get<Stack>(s).axis = types::StackAxis::Depth;
  // The list is set back to the stack's own children, so the second update starts without the
  // spacers of the first.
  reg().get<scene::Children>(s).value = own;
  stack.update(services, s, context);
  // Depth stacks have no flow: the flex direction of the earlier row is removed, and every child
  // is laid at the same left edge, on top of the others.
  EXPECT_FALSE(reg().allOf<layout::FlexDirection>(s));
  for (const Entity child : own) {
    const auto& p = reg().get<layout::Position>(child);
    EXPECT_EQ(p.type, layout::PositionType::Absolute);
    EXPECT_EQ(p.left, layout::LayoutValue::designUnits(0.0f));
  }
  // Still the two from the horizontal pass, so stacking in depth asked for no spacers.
  EXPECT_EQ(generated.size(), 2u);
}

}  // namespace
}  // namespace qor::designblocks
