// The schedule: its 33 top-level entries and their members in order, the
// kinds of its 114 objects, and the conditions of its entries.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/ecs/meta_handles.h"
#include "engine/editor/selection/drag_selection.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/selection/hover_highlight_system.h"
#include "engine/editor/selection/multi_selection_system.h"
#include "engine/editor/selection/selection_system.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/input_system.h"

namespace qor {
namespace {

using testing::EngineHarness;

// Every object of the schedule as "name" indented by two blanks per level.
std::vector<std::string> outline(entities::SystemService& systems) {
  std::vector<std::string> lines;
  // The visitor hands over a group before its members, with depth 0 for a top-level entry, so
  // pushing lines in visiting order gives the layout of kSchedule without any sorting.
  testing::forEachScheduled(systems, [&](entities::ISystem& system, int depth) {
    // The depth is cast before the multiplication so that the string constructor gets an unsigned
    // length. A system at depth 2, such as the one for LoadElementsCommand inside
    // SceneSerializationCommands, gets four blanks in front of its name.
    lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + system.name);
  });
  return lines;
}

// The expected outline, read by two tests: one compares it line by line, the other derives the
// first pass from it. The leading blanks carry the nesting, so they are data and not layout.
// Putting a new system into the engine means adding its line at the right position here, and also
// adjusting the counts by kind below and, if it watches components, the table of watched types.
const std::vector<std::string> kSchedule = {
    "Commands System Group",
    "  qor::commands::ICommandSystem<qor::commands::ExecuteCommand>",
    "  qor::commands::ICommandSystem<qor::commands::ExecuteFunction>",
    "  qor::commands::ICommandSystem<qor::commands::RenderToScreenCommand>",
    "  SceneSerializationCommands",
    "    qor::commands::ICommandSystem<qor::commands::LoadElementsCommand>",
    "    qor::commands::ICommandSystem<qor::commands::SaveElementsCommand>",
    "  qor::commands::ICommandSystem<qor::editor::TriggerRenderCommand>",
    "  qor::commands::ICommandSystem<qor::editor::ClampCameraCommand>",
    "  qor::commands::ICommandSystem<qor::editor::ZoomToBlockCommand>",
    "  qor::editor::CropEditCommandsSystem",
    "  qor::editor::VectorEditCommandsSystem",
    "Input System Group",
    "  qor::inputs::InputSystem",
    "  qor::editor::HistorySnapshotRequestAfterInputStateChangeSystem",
    "Hover and Selection System Group",
    "  qor::editor::HoverHighlightSystem",
    "  qor::editor::HandleHoverAndClickSystem",
    "  qor::editor::SelectionSystem",
    "  qor::editor::DragSelectionSystem",
    "  qor::editor::MultiSelectionSystem",
    "Touch Gesture Input System Group",
    "  qor::editor::TouchGesturesSystem",
    "Editor System Group",
    "  Change Edit Mode after Double Click System",
    "  Secondary Action Dispatch System",
    "  Drag Dispatch System",
    "  qor::editor::TransformEditSystem",
    "  qor::editor::TextEditSystem",
    "  Page Title Edit System",
    "  qor::editor::CropEditSystem",
    "  qor::editor::ExitCropModeSystem",
    "  qor::editor::VectorEditDragSystem",
    "  qor::editor::VectorNodeSelectionSystem",
    "  qor::editor::ExitVectorModeSystem",
    "  qor::editor::CropModeHighlightSystem",
    "  Drop Target Highlight System",
    "  Reparent Out Of Page Elements To Hovered Page System",
    "  Reparent Blocks Between Pages And Scene System",
    "  qor::commands::ICommandSystem<qor::editor::UndoCommand>",
    "  qor::commands::ICommandSystem<qor::editor::RedoCommand>",
    "  qor::commands::ICommandSystem<qor::editor::ApplyCurrentSnapshotCommand>",
    "  Multi-Selection After History Steps System",
    "  qor::editor::SnappedGuideVisualizationSystem",
    "  qor::editor::GridVisualizationSystem",
    "  qor::editor::PlaybackProgressionSystem",
    "  qor::editor::AutoTransformModeSystem",
    "qor::resource::ResourceProgressionSystem",
    "qor::editor::CameraPageSnappingSystem",
    "qor::editor::CameraAnimationSystem",
    "qor::scene::archival::ArchivalSystem",
    "Camera Clamping Group",
    "  qor::editor::ClampCameraZoomSystem",
    "  qor::editor::ClampCameraPositionSystem",
    "DesignBlocks System Group",
    "  qor::scene::ScenePropertiesChangedSystem",
    "  ViewportCullingSystem",
    "  qor::designblocks::DesignBlocksSystem",
    "  qor::layout::LayoutSystem",
    "  qor::layout::LayoutProposalFeedbackSystem",
    "  qor::layout::LayoutTransformsSystem",
    "  qor::layout::UpdateGroupsSystem",
    "  qor::selection::UpdateMultiSelectionSystem",
    "  qor::scene::SortingOrderSystem",
    "  qor::designblocks::DesignBlocksPostLayoutSystem",
    "  qor::designblocks::PropertySyncSystem",
    "  qor::designblocks::DesignBlockStateCheckSystem",
    "  qor::commands::ICommandSystem<qor::editor::LegacyFlipCommand>",
    "  qor::editor::PageSystem",
    "  qor::editor::OutOfPageSystem",
    "Video",
    "  qor::editor::PlaybackSystem",
    "  qor::editor::VideoPlaybackSystem",
    "  qor::media::ThumbnailGeneratorSystem",
    "qor::editor::ZoomAutoFitSystem",
    "qor::hittest::SelectionToHitpointSystem",
    "qor::hittest::SelectionFrameToHitFrameSystem",
    "Hittest Data Reset System Group",
    "  qor::entities::ComponentRemoveSystem<qor::hittest::HitTestData>",
    "  qor::hittest::HitTestDataGenerationSystem",
    "qor::hittest::HitTestDataUpdateSystem",
    "qor::hittest::SelectionHitTestDataSystem",
    "qor::hittest::AlphaCoverageUpdateSystem",
    "Hittest System Group",
    "  qor::entities::ComponentRemoveSystem<qor::hittest::HitTestResult>",
    "  qor::hittest::HitTestSystem",
    "  qor::selection::HitTestResultToSelectionSystem",
    "Handles System Group",
    "  qor::editor::TransformEditHandleSystem",
    "  qor::editor::TransformHandleSyncSystem",
    "  qor::editor::CropEditHandleSystem",
    "  qor::editor::CropHandleSyncSystem",
    "  qor::editor::VectorEditHandleSystem",
    "  qor::editor::VectorHandleSyncSystem",
    "  qor::editor::VectorSegmentHoverSystem",
    "Handles Interaction System Group",
    "  qor::editor::HandleDragSystem",
    "  qor::snapping::HandleSnapSystem",
    "  Update Cursor Style System",
    "  qor::editor::DragSelectionInitAndSyncSystem",
    "qor::commands::ICommandSystem<qor::editor::CreateHistorySnapshotIfNeeded>",
    "qor::editor::KeptSnapshotRefreshSystem",
    "External pending state to render tag system",
    "Render System Group",
    "  qor::animation::AnimationSystem",
    "  qor::editor::SelectionAndHoverVisualizationSystem",
    "  qor::editor::TextEditRenderPrepareSystem",
    "  qor::editor::SceneRenderSystem",
    "  qor::compute::BlitToScreenSystem",
    "qor::resource::ResourceWatchdogSystem",
    "qor::commands::CommandCallbackSystem",
    "Tracking service request state update",
    "Clean pending done and needs render tags",
    "qor::snapping::SnappingCleanupSystem",
    "qor::entities::EntityDestroySystem",
    "qor::entities::ComponentRemoveSystem<qor::compute::BlitToScreenTag>",
    "qor::selection::AutoSelectPageSystem",
};

// Vectors compare by length, order and content, so an extra, absent, renamed, moved or differently
// nested system fails the comparison. Moving a system from one group to the next fails as well,
// even if the sequence of names reads the same apart from the group line.
TEST(EngineScheduleTest, EntriesAndGroupMembersInTheirOrder) {
  EngineHarness harness;
  EXPECT_EQ(outline(harness.systems()), kSchedule);
  // The service's own list holds top-level entries only, so this is the number of lines in
  // kSchedule without indentation. Members are reached through their groups and do not count here.
  EXPECT_EQ(harness.systems().systems.size(), 34u);
}

// Sorts every scheduled object into exactly one of four kinds. It catches a system that keeps its
// name and place but is built in another way, which the outline cannot show.
TEST(EngineScheduleTest, KindsOfTheScheduledObjects) {
  EngineHarness harness;
  int groups = 0, functional = 0, commandSystems = 0, classBased = 0, topLevelGroups = 0;
  testing::forEachScheduled(harness.systems(), [&](entities::ISystem& system, int depth) {
    // The order of the tests matters: the first one that matches decides. The type checks come
    // before the check by name, so a group or a functional system is counted as such whatever it
    // is called.
    if (dynamic_cast<entities::SystemGroup*>(&system) != nullptr) {
      ++groups;
      if (depth == 0) ++topLevelGroups;
    } else if (dynamic_cast<entities::FunctionalSystem*>(&system) != nullptr) {
      ++functional;
    } else if (system.name.starts_with("qor::commands::ICommandSystem<")) {
      // Command systems are told apart by the prefix of their name, as each instantiation of the
      // template is a type of its own. The test therefore relies on the names keeping this exact
      // spelling, up to the opening angle bracket.
      ++commandSystems;
    } else {
      // Whatever matched none of the checks above lands here, so a command system with another
      // name prefix would raise this count and lower the one before. ViewportCullingSystem is
      // counted here too, although its name has no namespace.
      ++classBased;
    }
  });
  // Each visited object raises exactly one counter, so the sum is the number of objects at all
  // depths and equals the number of lines in kSchedule.
  EXPECT_EQ(groups + functional + commandSystems + classBased, 117);
  EXPECT_EQ(groups, 14);
  // One less than the number of groups, because SceneSerializationCommands is nested in the
  // commands group.
  EXPECT_EQ(topLevelGroups, 13);
  EXPECT_EQ(functional, 12);
  EXPECT_EQ(commandSystems, 13);
  // The remainder of the total: 117 - 14 groups - 12 functional - 13 command systems = 78. A new
  // class-based system changes this number and the total together.
  EXPECT_EQ(classBased, 78);
}

// Checks the two pieces of wiring that belong to whole groups: which of them run only when
// something wakes them, and which of them names another system in its ignored list. All other
// systems, members included, must have an empty list.
TEST(EngineScheduleTest, SixGroupsCarryDependenciesAndOnlyTheDesignBlockGroupHasASuppressor) {
  EngineHarness harness;
  std::vector<std::string> gatedGroups;
  testing::forEachScheduled(harness.systems(), [&](entities::ISystem& system, int) {
    // Names are collected in visiting order, so the comparison at the end also depends on the
    // order of the groups in the schedule. Systems that are no groups may have runOnce set without
    // showing up here.
    if (dynamic_cast<entities::SystemGroup*>(&system) != nullptr && system.runOnce) gatedGroups.push_back(system.name);
    if (system.name == "DesignBlocks System Group") {
      // A failing ASSERT returns from the lambda only, which is enough to keep front() off an
      // empty list. The visit then goes on with the next system, and the lambda has to return void
      // for this macro to compile.
      ASSERT_EQ(system.ignoredSystems.size(), 1u);
      // The list holds weak references, so the system has to be locked before its name can be
      // read.
      EXPECT_EQ(system.ignoredSystems.front().lock()->name, "Render System Group");
    } else {
      // The name is added to the message because the same line is checked for over a hundred
      // systems, and the line number alone would not tell which one failed.
      EXPECT_TRUE(system.ignoredSystems.empty()) << system.name;
    }
  });
  EXPECT_EQ(gatedGroups, (std::vector<std::string>{"Camera Clamping Group", "DesignBlocks System Group", "Video",
                                                   "Hittest Data Reset System Group", "Hittest System Group",
                                                   "Render System Group"}));
}

// The engine places the automatic transform mode so that it sets itself up:
// in playback, a block moved after the grace period ends the mode.
TEST(EngineScheduleTest, PlaybackEndsWhenABlockMovesAfterTheGracePeriod) {
  // Goes through the whole engine and not through the system alone, so it also covers where the
  // system sits in the schedule and whether it receives the change. The block gets its position
  // before playback begins; that first value is not the move under test.
  EngineHarness harness;
  auto& scene = harness.scene().registry;
  auto& main = harness.services().get<entities::MainEntitiesService>().registry;
  const ecs::Entity block = scene.create();
  scene.emplace<designblocks::DesignBlockTag>(block);
  scene.emplace<designblocks::DesignBlockKind>(block, designblocks::DesignBlockKind{"image"});
  scene.emplace<layout::Position>(block);
  editor::setEditMode(main, scene, "qor/editMode/playback");
  harness.engine().update();
  // The test really waits here, so that the grace period has run out before the block moves.
  // Shortening the wait below that period would leave the edit mode at playback and fail the
  // expectation.
  std::this_thread::sleep_for(std::chrono::milliseconds(210));
  // A pass after the wait, with the block still at rest. The move below is then the only change
  // the last pass has to react to.
  harness.engine().update();
  // The position is set through the registry and not written in place, so that the change is
  // signalled to those who watch the component.
  scene.replace<layout::Position>(block, layout::Position(10, 10));
  harness.engine().update();
  EXPECT_EQ(getSingletonComponent<editor::EditorState>(main).editMode, editor::kTransformEditModeId);
}

// The signal connections a system's lifetime holds.
std::size_t heldConnections(const entities::ISystem& system) {
  std::size_t count = 0;
  // Looks at the lifetime of this one system. For a group the connections of its members are not
  // included; they are counted when the visitor reaches each member.
  for (const auto& disposable : system.lifeTime.disposables) {
    // A lifetime may own other kinds of disposables too; the cast yields null for these and they
    // are passed over.
    if (const auto* held = dynamic_cast<const entities::ConnectionDisposable*>(disposable.get())) {
      // One disposable can hold several connections, so its size is added instead of counting the
      // disposable as one.
      count += held->connections.size();
    }
  }
  return count;
}

// The component-change wirings of every scheduled object, counted through
// the connections its lifetime owns (three per component type: added,
// updated, removed). A base type counts once per reflected type derived
// from it. A missing or an extra row of any dependency list changes a count.
TEST(EngineScheduleTest, EachObjectWatchesExactlyItsListedComponentTypes) {
  EngineHarness harness;
  // The number of derived types is taken from reflection at run time, so a new type of block
  // properties raises the expected counts by itself. The fixed numbers added to it in the table
  // stand for types listed one by one and have to be kept by hand.
  const std::size_t props =
      entities::detail::typesDerivedFrom(ecs::MetaContext::resolve<designblocks::BaseDesignBlockProps>()).size();
  const std::size_t alphaProps =
      entities::detail::typesDerivedFrom(ecs::MetaContext::resolve<designblocks::BaseAlphaAffectingProps>()).size();
  // Without this check an empty reflection result would make the table weaker unnoticed: a row
  // such as props + 36 would shrink to 36, and the row of the resource watchdog would expect no
  // connections at all.
  ASSERT_GT(props, 0u);

  const std::size_t command = 2;  // its command component and CommittedTag
  // Keys are full system names as in kSchedule; values are numbers of component types, not of
  // connections. A system without a row is expected to watch nothing, so leaving a row out is a
  // claim of its own and not a gap in the check.
  const std::map<std::string, std::size_t> watched = {
      {"qor::commands::ICommandSystem<qor::commands::ExecuteCommand>", command},
      {"qor::commands::ICommandSystem<qor::commands::ExecuteFunction>", command},
      {"qor::commands::ICommandSystem<qor::commands::RenderToScreenCommand>", command},
      {"qor::commands::ICommandSystem<qor::commands::LoadElementsCommand>", command},
      {"qor::commands::ICommandSystem<qor::commands::SaveElementsCommand>", command},
      {"qor::commands::ICommandSystem<qor::editor::TriggerRenderCommand>", command},
      {"qor::commands::ICommandSystem<qor::editor::ClampCameraCommand>", command},
      {"qor::commands::ICommandSystem<qor::editor::ZoomToBlockCommand>", command},
      {"qor::editor::HistorySnapshotRequestAfterInputStateChangeSystem", 1},
      {"qor::editor::HandleHoverAndClickSystem", 6},
      {"qor::editor::DragSelectionSystem", 5},
      {"qor::editor::TransformEditSystem", 7},
      {"qor::editor::CropEditSystem", 3},
      {"qor::editor::ExitCropModeSystem", 3},
      {"qor::editor::VectorEditDragSystem", 5},
      {"qor::editor::ExitVectorModeSystem", 4},
      {"qor::editor::CropModeHighlightSystem", 1},
      {"qor::commands::ICommandSystem<qor::editor::UndoCommand>", command},
      {"qor::commands::ICommandSystem<qor::editor::RedoCommand>", command},
      {"qor::commands::ICommandSystem<qor::editor::ApplyCurrentSnapshotCommand>", command},
      {"qor::editor::PlaybackProgressionSystem", 1},
      {"qor::editor::AutoTransformModeSystem", 1},
      {"qor::editor::CameraPageSnappingSystem", 9},
      {"qor::editor::CameraAnimationSystem", 8},
      {"Camera Clamping Group", 9},
      {"DesignBlocks System Group", props + 36},
      {"qor::scene::ScenePropertiesChangedSystem", 1},
      {"qor::commands::ICommandSystem<qor::editor::LegacyFlipCommand>", command},
      {"Video", 9},
      {"qor::editor::PlaybackSystem", 15},
      {"qor::editor::ZoomAutoFitSystem", 5},
      {"qor::hittest::SelectionToHitpointSystem", 1},
      {"qor::hittest::SelectionFrameToHitFrameSystem", 1},
      {"Hittest Data Reset System Group", 2},
      {"qor::hittest::HitTestDataUpdateSystem", props + 15},
      {"qor::hittest::SelectionHitTestDataSystem", 2},
      {"qor::hittest::AlphaCoverageUpdateSystem", alphaProps + 8},
      {"Hittest System Group", 3},
      {"qor::editor::TransformEditHandleSystem", 23},
      {"qor::editor::CropEditHandleSystem", 17},
      {"qor::editor::CropHandleSyncSystem", 12},
      {"qor::editor::VectorEditHandleSystem", 10},
      {"qor::editor::HandleDragSystem", 4},
      {"qor::snapping::HandleSnapSystem", 1},
      {"qor::editor::DragSelectionInitAndSyncSystem", 1},
      {"qor::commands::ICommandSystem<qor::editor::CreateHistorySnapshotIfNeeded>", command},
      // Both halves of the render triggers, and the blit and export requests.
      {"Render System Group", props + 37},
      {"qor::resource::ResourceWatchdogSystem", props},
      {"qor::selection::AutoSelectPageSystem", 5},
  };
  // Component types of which only the additions are watched: one
  // connection each.
  const std::map<std::string, std::size_t> added = {{"Video", 2}};
  // Counts the scheduled systems that found their row. Compared with the size of the table at the
  // end, it exposes a row whose key matches no system, for example after a rename.
  std::size_t seen = 0;
  testing::forEachScheduled(harness.systems(), [&](entities::ISystem& system, int) {
    SCOPED_TRACE(system.name);
    const auto it = watched.find(system.name);
    const std::size_t types = it == watched.end() ? 0 : it->second;
    if (it != watched.end()) ++seen;
    const auto addedOnly = added.find(system.name);
    // A worked case: the video group has 9 fully watched types and 2 of which only the additions
    // count, so 3 * 9 + 2 = 29 connections. A command system has 3 * 2 = 6, and a system in
    // neither table must have 0.
    EXPECT_EQ(heldConnections(system), 3 * types + (addedOnly == added.end() ? 0 : addedOnly->second));
    // Service-signal dependencies live in the engine's lifetime; the two
    // groups that have them also watch components.
    EXPECT_EQ(system.runOnce, types > 0);
  });
  EXPECT_EQ(seen, watched.size());
}

// An export's marks wake the video group when they come, so that the
// export's set-up decodes its frames; their going wakes nothing, so that an
// attempt that waits is not followed by an interactive frame before the next
// attempt.
TEST(EngineScheduleTest, TheVideoGroupWakesWhenExportMarksComeNotWhenTheyGo) {
  EngineHarness harness;
  harness.engine().update();
  // Gives null when no scheduled system has this name, so the assertion below stops the test
  // before the pointer is used.
  entities::ISystem* video = testing::findScheduled(harness.systems(), "Video");
  ASSERT_NE(video, nullptr);
  auto& registry = harness.scene().registry;
  const entities::Entity block = registry.create();
  // The flag is cleared before each change, since an earlier step may have left it set. No update
  // runs between the steps, so a set flag afterwards can only come from the signals that the
  // change itself raised.
  const auto check = [&](const char* what, auto change, bool wakes) {
    SCOPED_TRACE(what);
    video->enabled = false;
    change();
    EXPECT_EQ(video->enabled, wakes);
  };
  check("the export mark comes", [&] { registry.emplace<scene::ExportSceneTag>(block); }, true);
  check("the hierarchy mark comes", [&] { registry.emplace<designblocks::InExportHierarchyTag>(block); }, true);
  // The steps build on each other: the marks that go here and in the next step are those put on
  // the block above. Removing a mark that was never there would raise no signal and prove nothing.
  check("the hierarchy mark goes", [&] { registry.clear<designblocks::InExportHierarchyTag>(); }, false);
  check("the export mark goes", [&] { registry.remove<scene::ExportSceneTag>(block); }, false);
}

TEST(EngineScheduleTest, FirstPassRunsEveryObjectWhoseConditionHolds) {
  EngineHarness harness;
  // The recorder is set up before the first update of this engine, so it sees the very first pass,
  // with no warm-up before it.
  testing::RunRecorder recorder(harness.systems());
  harness.engine().update();
  // Conditions that do not hold in a fresh engine: no mouse input, no
  // rubber-band selection, nothing playing, no camera animation, no
  // thumbnail work, no render request, no selection.
  std::vector<std::string> expected;
  // Skipping is listed by exact name without indentation. Of these only the render group is a
  // group; its members are left out by the flag below and need no entry of their own.
  const std::set<std::string> skipped{"qor::inputs::InputSystem", "qor::editor::DragSelectionSystem",
                                      "Multi-Selection After History Steps System",
                                      "qor::editor::PlaybackProgressionSystem", "qor::editor::CameraAnimationSystem",
                                      "qor::media::ThumbnailGeneratorSystem", "Render System Group"};
  bool inRenderGroup = false;
  for (const std::string& line : kSchedule) {
    const bool member = line.starts_with("  ");
    // Only a line without indentation changes the flag, so it holds for all members of the render
    // group and is cleared by the next top-level entry, the resource watchdog.
    if (!member) inRenderGroup = line == "Render System Group";
    // Strips any depth of indentation, so the names with four blanks in SceneSerializationCommands
    // come out like the others. The recorder reports plain names.
    const std::string name = line.substr(line.find_first_not_of(' '));
    // Of the 117 lines, 7 are skipped by name and 5 as members of the render group, which leaves
    // 105 expected runs.
    if (skipped.contains(name) || (member && inRenderGroup)) continue;
    expected.push_back(name);
  }
  // Compares the whole sequence, so a system that runs twice, out of order or against its
  // condition fails as well as one that does not run. A group is expected as an entry of its own
  // ahead of its members.
  EXPECT_EQ(recorder.ran(), expected);
}

// Adds a new entity with the root tag on each call and does not look for an existing one. It
// returns the entity so that a case can put further tags on the root.
entities::Entity addRootScene(entities::SceneEntitiesService& scene) {
  const entities::Entity root = scene.registry.create();
  scene.registry.emplace<scene::RootSceneTag>(root);
  return root;
}

// The conditions of the entries, case by case: a state is set up after
// warm-up, every object is marked, and one pass shows which marked objects
// run.
TEST(EngineScheduleTest, ConditionsDecideWhichDueObjectsRun) {
  // The two lists of a case need not cover the schedule: a system named in neither is not checked.
  // An empty list means that the case makes no claim of that kind.
  struct Case {
    const char* what;
    std::function<void(EngineHarness&)> setUp;
    std::vector<std::string> run;
    std::vector<std::string> skipped;
  };
  const std::vector<Case> cases = {
      {"an implicit update outside the frame loop",
       [](EngineHarness& h) {
         // The tag goes on a root scene made for this case, not on an arbitrary entity as with
         // most other states here.
         h.scene().registry.emplace<scene::ImplicitSystemsUpdateTag>(addRootScene(h.scene()));
         // The playing block gives the playback systems a reason to run. The next case shows that
         // the same tag alone makes the progression system and the video group run, so their
         // absence here is due to the implicit update.
         h.scene().registry.emplace<designblocks::IsPlayingTag>(h.scene().registry.create());
       },
       {"Camera Clamping Group", "DesignBlocks System Group", "qor::editor::ZoomAutoFitSystem"},
       {"qor::editor::PlaybackProgressionSystem", "qor::editor::AutoTransformModeSystem",
        "qor::editor::CameraPageSnappingSystem", "qor::editor::CameraAnimationSystem",
        "qor::scene::archival::ArchivalSystem", "Video", "qor::editor::PlaybackSystem"}},
      {"a block is playing",
       [](EngineHarness& h) { h.scene().registry.emplace<designblocks::IsPlayingTag>(h.scene().registry.create()); },
       {"qor::editor::PlaybackProgressionSystem", "Video", "qor::editor::AutoTransformModeSystem"},
       {}},
      {"an export is rendered",
       [](EngineHarness& h) {
         getSingletonComponent<EngineState>(h.main().registry).mode = 1;
         // A playing block is present here too, so that the progression system is held back by the
         // engine's mode and not for want of something to play.
         h.scene().registry.emplace<designblocks::IsPlayingTag>(h.scene().registry.create());
       },
       {"DesignBlocks System Group", "Video"},
       {"qor::editor::PlaybackProgressionSystem", "qor::editor::ZoomAutoFitSystem", "Camera Clamping Group"}},
      {"a pointer drag",
       [](EngineHarness& h) { h.scene().registry.emplace<editor::DragState>(h.scene().registry.create()); },
       {"qor::editor::TransformEditSystem"},
       {"qor::selection::AutoSelectPageSystem"}},
      {"a rubber-band selection starts",
       [](EngineHarness& h) {
         h.scene().registry.emplace<editor::DragSelectionStartMousePosition>(h.scene().registry.create());
       },
       {"qor::editor::DragSelectionSystem", "qor::selection::AutoSelectPageSystem"},
       {}},
      {"the last input run added to the input history",
       [](EngineHarness& h) { getSingletonComponent<inputs::InputState>(h.main().registry).changed = true; },
       {"qor::inputs::InputSystem"},
       {}},
      {"no mouse event and the input flag clear", [](EngineHarness&) {}, {}, {"qor::inputs::InputSystem"}},
      {"a mouse event waits in the main registry",
       [](EngineHarness& h) { h.main().registry.emplace<inputs::MouseMoveEvent>(h.main().registry.create()); },
       {"qor::inputs::InputSystem"},
       {}},
      {"no camera animation", [](EngineHarness&) {}, {}, {"qor::editor::CameraAnimationSystem"}},
      {"a camera animation in flight",
       [](EngineHarness& h) {
         h.scene().registry.emplace<editor::CameraAnimationRequest>(h.scene().registry.create());
       },
       {"qor::editor::CameraAnimationSystem"},
       {}},
      {"no render request", [](EngineHarness&) {}, {"DesignBlocks System Group"}, {"Render System Group"}},
      {"a blit request",
       [](EngineHarness& h) { h.scene().registry.emplace<compute::BlitToScreenTag>(h.scene().registry.create()); },
       {"Render System Group", "qor::editor::SceneRenderSystem"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets an engine of its own, so the tags and singleton values it sets cannot reach
    // the next case.
    EngineHarness harness;
    // The first pass runs before the state is set up, so that it cannot use up what the case is
    // about, such as a waiting mouse event.
    harness.engine().update();
    c.setUp(harness);
    // Makes every system due, so that a system that does not run was stopped by its condition and
    // not merely left unwoken. It comes after the set-up and right before the recorded pass,
    // because an update in between could clear the flags again.
    testing::forEachScheduled(harness.systems(), [](entities::ISystem& system, int) { system.enabled = true; });
    // Created after the warm-up, so the runs of the first pass are not recorded and cannot satisfy
    // the expectations below.
    testing::RunRecorder recorder(harness.systems());
    harness.engine().update();
    // Asks whether a name was recorded at all, not when or how often; the order is covered by the
    // first-pass test. The EXPECT forms let the remaining names and cases be checked after a
    // failure.
    for (const std::string& name : c.run) EXPECT_TRUE(recorder.ran(name)) << name;
    for (const std::string& name : c.skipped) EXPECT_FALSE(recorder.ran(name)) << name;
  }
}

}  // namespace
}  // namespace qor
