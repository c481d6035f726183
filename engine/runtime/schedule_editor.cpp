// Entries 1 to 9: the command, input, hover and selection, touch-gesture and
// editor groups, then resource progression, the two camera systems and
// archival. None of the five groups carries a condition or dependencies of
// its own; each member decides for itself.
#include <memory>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/commands/command_systems.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/playback/playback_systems.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/editor/modes/auto_transform_mode_system.h"
#include "engine/editor/camera/camera_animation.h"
#include "engine/editor/camera/camera_clamping_systems.h"
#include "engine/editor/camera/camera_page_snapping_system.h"
#include "engine/editor/crop/crop_edit_commands_system.h"
#include "engine/editor/crop/crop_edit_system.h"
#include "engine/editor/crop/crop_mode_highlight_system.h"
#include "engine/editor/modes/double_click_edit_mode_system.h"
#include "engine/editor/pointer/drag_dispatch_system.h"
#include "engine/editor/selection/drag_selection.h"
#include "engine/editor/pages/drop_target_highlight_system.h"
#include "engine/editor/modes/element_command_systems.h"
#include "engine/editor/crop/exit_crop_mode_system.h"
#include "engine/editor/vector/exit_vector_mode.h"
#include "engine/editor/pointer/handle_hover.h"
#include "engine/editor/selection/hover_highlight_system.h"
#include "engine/editor/selection/multi_selection_system.h"
#include "engine/editor/pages/page_title_editing.h"
#include "engine/editor/pages/reparent_between_pages_and_scene_system.h"
#include "engine/editor/pages/reparent_to_hovered_page_system.h"
#include "engine/editor/pointer/secondary_action_dispatch_system.h"
#include "engine/editor/selection/selection_system.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/editor/touch/touch_gestures_system.h"
#include "engine/editor/transform/transform_edit_system.h"
#include "engine/editor/vector/vector_edit_commands.h"
#include "engine/editor/vector/vector_edit_drag.h"
#include "engine/editor/vector/vector_node_selection.h"
#include "engine/editor/camera/zoom_to_block_command_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_group.h"
#include "engine/history/history_command_systems.h"
#include "engine/history/snapshot_request_after_input_system.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/render/grid_visualization_system.h"
#include "engine/render/snapped_guide_visualization_system.h"
#include "engine/render/trigger_render_command_system.h"
#include "engine/resources/resource_progression_system.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/schedule.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/input_system.h"
#include "engine/selection/multi_selection_frame.h"

namespace qor::schedule {

namespace {

using entities::ISystem;
using entities::MainEntitiesService;
using entities::SceneEntitiesService;
using entities::SystemGroup;

// The input system runs while mouse events exist, and once more after a run
// that changed the input state.
bool mouseInputPending(MainEntitiesService& main) {
  // The flag is what grants the extra run: with a move event in one pass and none in the next, a
  // flag left at true still lets the system run once more, and when that run leaves it false the
  // condition turns false too. The singleton is read before the event checks, so it is needed even
  // when no event exists.
  const bool changed = getSingletonComponent<inputs::InputState>(main.registry).changed;
  return registryHas<inputs::MouseButtonEvent>(main) || registryHas<inputs::MouseMoveEvent>(main) || changed;
}

// The three tests span both services: the engine state comes from main, the playing tag and the
// update kind from scene. They short-circuit from left to right, so the scene is not queried while
// the engine is not interactive. A playing scene therefore stands still during an implicit update.
bool playing(MainEntitiesService& main, SceneEntitiesService& scene) {
  return conditions::engineStateIsInteractive(main) && registryHas<designblocks::IsPlayingTag>(scene) &&
         conditions::outsideImplicitUpdate(scene);
}

// Members are added in the order in which they are to run, and the caller appends the finished
// group as the first entry, so what a command changes is already there for the input, selection
// and editor groups of the same pass.
std::shared_ptr<SystemGroup> commandsGroup(ScheduleContext& context) {
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("Commands System Group");
  group->addSystem(commands::makeExecuteCommandSystem(main));
  group->addSystem(commands::makeExecuteFunctionSystem(main));
  group->addSystem(commands::makeRenderToScreenCommandSystem(main));
  group->addSystem(commands::makeSceneSerializationCommandsGroup(main));
  group->addSystem(editor::makeTriggerRenderCommandSystem(main));
  group->addSystem(editor::makeClampCameraCommandSystem(main));
  group->addSystem(editor::makeZoomToBlockCommandSystem(main));
  // Unlike the members above, the two edit-command systems are built without the main service and
  // get no condition or watched component here.
  group->addSystem(std::make_unique<editor::CropEditCommandsSystem>());
  group->addSystem(std::make_unique<editor::VectorEditCommandsSystem>());
  return group;
}

std::shared_ptr<SystemGroup> inputGroup(ScheduleContext& context) {
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("Input System Group");

  auto input = std::make_unique<inputs::InputSystem>();
  // The closure is stored in the system and called long after this function has returned, so it
  // holds a pointer to the service itself and nothing of the context. The service must outlive the
  // schedule.
  input->condition = [main = &main] { return mouseInputPending(*main); };
  // The condition has to be set before this line: the move hands ownership to the group and leaves
  // the local pointer null. The same holds for each configured system below.
  group->addSystem(std::move(input));

  auto snapshotRequest = std::make_unique<editor::HistorySnapshotRequestAfterInputStateChangeSystem>();
  // InputState is the component that a run of the input system changes, and this system sits
  // behind it in the group, so a change made by the input system can lead to a snapshot request in
  // the same pass. A pass that leaves InputState alone does not wake it.
  snapshotRequest->addUpdateDependency<inputs::InputState>(main);
  group->addSystem(std::move(snapshotRequest));
  return group;
}

// The group goes from hover to handle clicks to selection, and ends with the multi-selection.
// Moving a member changes which results the later ones see in the same pass.
std::shared_ptr<SystemGroup> hoverAndSelectionGroup(ScheduleContext& context) {
  MainEntitiesService& main = context.main;
  SceneEntitiesService& scene = context.scene;
  auto group = std::make_shared<SystemGroup>("Hover and Selection System Group");
  group->addSystem(std::make_unique<editor::HoverHighlightSystem>());

  auto handleHover = std::make_unique<editor::HandleHoverAndClickSystem>();
  // The argument names the service whose registry is watched. The handle and selection tags live
  // in the scene, while InputState lives in main, where mouseInputPending reads it; a component
  // watched in the wrong service would never report a change.
  handleHover->addUpdateDependency<editor::HandleTag>(scene);
  handleHover->addUpdateDependency<editor::DragHandleTag>(scene);
  handleHover->addUpdateDependency<editor::HoveredHandleTag>(scene);
  handleHover->addUpdateDependency<editor::TransformEditHandleTag>(scene);
  handleHover->addUpdateDependency<selection::SelectedTag>(scene);
  // The pointer state is watched beside the tags because either side can change alone: the pointer
  // can move over handles that stay, and handles can appear or vanish under a pointer that rests.
  handleHover->addUpdateDependency<inputs::InputState>(main);
  group->addSystem(std::move(handleHover));

  group->addSystem(std::make_unique<editor::SelectionSystem>());

  // This system has both a watch list and a condition, and both must agree. A pointer move changes
  // InputState, but without a start position in the scene the system still does not run.
  auto dragSelection = std::make_unique<editor::DragSelectionSystem>();
  dragSelection->addUpdateDependency<inputs::InputState>(main);
  dragSelection->addUpdateDependency<editor::DragSelectionCurrentMousePosition>(scene);
  dragSelection->addUpdateDependency<layout::Position>(scene);
  // The camera, the positions and the world transforms are watched beside the pointer, since a
  // drag selection in progress can come to cover other blocks when the view or the blocks move and
  // the mouse does not.
  dragSelection->addUpdateDependency<designblocks::Camera>(scene);
  dragSelection->addUpdateDependency<scene::LocalToWorld>(scene);
  dragSelection->condition = [scene = &scene] {
    return registryHas<editor::DragSelectionStartMousePosition>(*scene);
  };
  group->addSystem(std::move(dragSelection));

  // It comes last so that it works on the selection which the systems above have left. A history
  // step can change the selection after this point, which is why editorGroup adds a second
  // instance.
  group->addSystem(std::make_unique<editor::MultiSelectionSystem>());
  return group;
}

// No context is passed in because the single member is built without services and gets no watched
// component or condition here.
std::shared_ptr<SystemGroup> touchGestureGroup() {
  auto group = std::make_shared<SystemGroup>("Touch Gesture Input System Group");
  group->addSystem(std::make_unique<editor::TouchGesturesSystem>());
  return group;
}

// The order runs from mode changes and dispatch through the editing systems and the exits from
// crop and vector mode to history, guides and playback. The exits follow the edits of their own
// mode, so that an edit is handled before its mode can be left in the same pass.
std::shared_ptr<SystemGroup> editorGroup(ScheduleContext& context) {
  core::ServiceRegistry& services = context.services;
  MainEntitiesService& main = context.main;
  SceneEntitiesService& scene = context.scene;
  auto group = std::make_shared<SystemGroup>("Editor System Group");

  group->addSystem(editor::createChangeEditModeAfterDoubleClickSystem(services));
  group->addSystem(editor::createSecondaryActionDispatchSystem(services));
  group->addSystem(editor::createDragDispatchSystem(services));

  // The watch list holds drag, gesture and handle state but not InputState, so raw pointer changes
  // alone do not wake this system; the crop and vector drag systems below do watch it. The two
  // fixed-size and aspect-ratio tags are listed so that a change of a block's constraints counts
  // as well.
  auto transformEdit = std::make_unique<editor::TransformEditSystem>();
  transformEdit->addUpdateDependency<editor::DragState>(scene);
  transformEdit->addUpdateDependency<editor::MultiTouchGestureActiveTag>(scene);
  transformEdit->addUpdateDependency<editor::DragSelectionActiveTag>(scene);
  // The handle interaction group, whose snap system wakes on this same component, comes much later
  // in the schedule. A position changed there is therefore seen here in the next pass at the
  // earliest.
  transformEdit->addUpdateDependency<editor::HandleDragCurrentPosition>(scene);
  transformEdit->addUpdateDependency<editor::DoubleClickedHandleTag>(scene);
  transformEdit->addUpdateDependency<designblocks::FixedSizeTag>(scene);
  transformEdit->addUpdateDependency<designblocks::FixedAspectRatioTag>(scene);
  group->addSystem(std::move(transformEdit));

  group->addSystem(std::make_unique<editor::TextEditSystem>());
  group->addSystem(editor::createPageTitleEditSystem(services));

  auto cropEdit = std::make_unique<editor::CropEditSystem>();
  cropEdit->addUpdateDependency<editor::DragState>(scene);
  cropEdit->addUpdateDependency<editor::HandleDragCurrentPosition>(scene);
  cropEdit->addUpdateDependency<inputs::InputState>(main);
  group->addSystem(std::move(cropEdit));

  // Leaving crop mode can follow from the pointer, from the editor state or from the selection, so
  // all three are watched. With the selection missing from the list, a selection changed by a
  // command with no input would go unnoticed here.
  auto exitCrop = std::make_unique<editor::ExitCropModeSystem>();
  exitCrop->addUpdateDependency<inputs::InputState>(main);
  exitCrop->addUpdateDependency<editor::EditorState>(main);
  exitCrop->addUpdateDependency<selection::SelectedTag>(scene);
  group->addSystem(std::move(exitCrop));

  // Beyond the drag components that the crop system watches, this one also wakes on the editor
  // state and the selection.
  auto vectorDrag = std::make_unique<editor::VectorEditDragSystem>();
  vectorDrag->addUpdateDependency<editor::DragState>(scene);
  vectorDrag->addUpdateDependency<editor::HandleDragCurrentPosition>(scene);
  vectorDrag->addUpdateDependency<inputs::InputState>(main);
  vectorDrag->addUpdateDependency<editor::EditorState>(main);
  vectorDrag->addUpdateDependency<selection::SelectedTag>(scene);
  group->addSystem(std::move(vectorDrag));

  group->addSystem(std::make_unique<editor::VectorNodeSelectionSystem>());

  auto exitVector = std::make_unique<editor::ExitVectorModeSystem>();
  exitVector->addUpdateDependency<inputs::InputState>(main);
  exitVector->addUpdateDependency<editor::EditorState>(main);
  exitVector->addUpdateDependency<selection::SelectedTag>(scene);
  // The shape is watched on top of what the crop exit watches: a block's shape can be replaced
  // while the pointer, the editor state and the selection all stay as they are.
  exitVector->addUpdateDependency<designblocks::DesignBlockShape>(scene);
  group->addSystem(std::move(exitVector));

  auto cropHighlight = std::make_unique<editor::CropModeHighlightSystem>();
  cropHighlight->addUpdateDependency<editor::EditorState>(main);
  group->addSystem(std::move(cropHighlight));

  group->addSystem(editor::createDropTargetHighlightSystem(scene, main));
  group->addSystem(editor::createReparentOutOfPageElementsToHoveredPageSystem(scene, main));
  group->addSystem(editor::createReparentBlocksBetweenPagesAndSceneSystem(scene, main));
  // Undo and redo stand before the system that applies the current snapshot, so a step chosen by
  // either can be applied in the same pass. With the order reversed it would wait for the next
  // one.
  group->addSystem(editor::makeUndoSystem(main));
  group->addSystem(editor::makeRedoSystem(main));
  group->addSystem(editor::makeApplyCurrentSnapshotSystem(main));
  // A step loaded from its document brings its selection back after the
  // multi-selection system has run: it runs again where the selection and
  // the multi-selection entity disagree, so that the blocks' frame encloses
  // the selection in this pass.
  auto multiSelection = std::make_unique<editor::MultiSelectionSystem>();
  // The name tells this instance apart from the one in the hover and selection group, which is of
  // the same class.
  multiSelection->name = "Multi-Selection After History Steps System";
  // The condition compares state and watches nothing. If a step turns a selection of block A into
  // one of A and B, the first instance has already run with A alone, the test reports the mismatch
  // and this instance runs; when both agree it is skipped.
  multiSelection->condition = [scene = &scene] { return editor::multiSelectionOutOfStep(scene->registry); };
  group->addSystem(std::move(multiSelection));
  group->addSystem(std::make_unique<editor::SnappedGuideVisualizationSystem>());
  group->addSystem(std::make_unique<editor::GridVisualizationSystem>());

  auto playbackProgression = std::make_unique<editor::PlaybackProgressionSystem>();
  // The update tag wakes the system as time passes, with no change in the scene needed, and the
  // condition then narrows this to updates in which the scene is really playing.
  playbackProgression->addUpdateDependency<EngineUpdateTag>(main);
  playbackProgression->condition = [main = &main, scene = &scene] { return playing(*main, *scene); };
  group->addSystem(std::move(playbackProgression));

  auto autoTransformMode = std::make_unique<editor::AutoTransformModeSystem>();
  autoTransformMode->addUpdateDependency<EngineUpdateTag>(main);
  // Woken by each engine update like the playback system, but independent of playing: only
  // implicit updates are left out.
  autoTransformMode->condition = [scene = &scene] { return conditions::outsideImplicitUpdate(*scene); };
  group->addSystem(std::move(autoTransformMode));
  return group;
}

}  // namespace

// The calls below fix the schedule order: five groups, then four single systems, which makes
// entries 1 to 9. The files that add later entries count on from here, so an entry inserted in
// this function shifts their numbers.
void addCommandInputAndEditorEntries(ScheduleContext& context) {
  MainEntitiesService& main = context.main;
  SceneEntitiesService& scene = context.scene;

  context.append(commandsGroup(context));
  context.append(inputGroup(context));
  context.append(hoverAndSelectionGroup(context));
  context.append(touchGestureGroup());
  context.append(editorGroup(context));

  context.addSystem(std::make_unique<resource::ResourceProgressionSystem>());

  // This system stands before the camera animation, so a camera change or animation request that
  // it makes can be taken up there in the same pass. CameraPageAnimationRequest, watched here, is
  // a different component from the CameraAnimationRequest on which the next system depends.
  auto pageSnapping = std::make_unique<editor::CameraPageSnappingSystem>();
  pageSnapping->addUpdateDependency<inputs::InputState>(main);
  pageSnapping->addUpdateDependency<designblocks::Camera>(scene);
  pageSnapping->addUpdateDependency<editor::CameraPageAnimationRequest>(scene);
  pageSnapping->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  pageSnapping->addUpdateDependency<scene::LocalToWorld>(scene);
  pageSnapping->addUpdateDependency<editor::PageCarouselTemporaryDisabledTag>(scene);
  pageSnapping->addUpdateDependency<editor::ClampCameraZoom>(scene);
  pageSnapping->addUpdateDependency<editor::ClampCameraPosition>(scene);
  pageSnapping->addUpdateDependency<layout::Position>(scene);
  pageSnapping->condition = [scene = &scene] { return conditions::outsideImplicitUpdate(*scene); };
  context.addSystem(std::move(pageSnapping));

  // An animation moves with the clock, so it runs in every update while
  // one is in flight (and in none without one): its own writes wake it only
  // when another system answers them, and a camera already at its target
  // makes no such change.
  auto cameraAnimation = std::make_unique<editor::CameraAnimationSystem>();
  cameraAnimation->addUpdateDependency<EngineUpdateTag>(main);
  cameraAnimation->addUpdateDependency<designblocks::Camera>(scene);
  cameraAnimation->addUpdateDependency<editor::CameraAnimationRequest>(scene);
  cameraAnimation->addUpdateDependency<inputs::InputState>(main);
  cameraAnimation->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  cameraAnimation->addUpdateDependency<editor::ClampCameraZoom>(scene);
  cameraAnimation->addUpdateDependency<editor::ClampCameraPosition>(scene);
  cameraAnimation->addUpdateDependency<layout::Position>(scene);
  // Removing the request is itself a change of a watched component, so the dependency alone would
  // still wake the system after the last request is gone. The condition stops that run, and holds
  // the animation still during implicit updates.
  cameraAnimation->condition = [scene = &scene] {
    return registryHas<editor::CameraAnimationRequest>(*scene) && conditions::outsideImplicitUpdate(*scene);
  };
  context.addSystem(std::move(cameraAnimation));

  auto archival = std::make_unique<scene::archival::ArchivalSystem>();
  // Archival gets a condition but no watched component here, so no particular change is needed for
  // it to run. As the last of these entries it meets the scene after the editor and camera systems
  // have worked on it.
  archival->condition = [scene = &scene] { return conditions::outsideImplicitUpdate(*scene); };
  context.addSystem(std::move(archival));
}

}  // namespace qor::schedule
