// Entries 21 to 23: the handles group, the handle interaction group and the
// history snapshot system. The groups run in every pass; the edit-handle and
// interaction systems in them run only after the changes they watch.
#include <memory>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/editor/crop/crop_edit_handle_system.h"
#include "engine/editor/crop/crop_handle_sync_system.h"
#include "engine/editor/pointer/cursor_style_system.h"
#include "engine/editor/selection/drag_selection.h"
#include "engine/editor/pointer/handle_drag_system.h"
#include "engine/editor/transform/transform_edit_handles.h"
#include "engine/editor/transform/transform_handle_sync.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_handle_sync.h"
#include "engine/editor/vector/vector_segment_hover.h"
#include "engine/entities/system_group.h"
#include "engine/history/history_snapshot_system.h"
#include "engine/history/kept_snapshot_refresh_system.h"
#include "engine/layout/layout_systems.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/schedule.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/selection/auto_select_page.h"
#include "engine/selection/hit_test_result_to_selection.h"
#include "engine/selection/input_system.h"
#include "engine/selection/multi_selection_frame.h"
#include "engine/snapping/handle_snap_system.h"
#include "engine/types/value_types.h"

namespace qor::schedule {

namespace {

using entities::MainEntitiesService;
using entities::SceneEntitiesService;
using entities::SystemGroup;

// The group covers transform, crop and vector editing in turn. For each, the system that manages
// the handles comes before the one that syncs them, so that the sync works on the handles of this
// pass and not on those of the last. The group itself has no watch list, so a member without one
// is not held back by the others.
std::shared_ptr<SystemGroup> handlesGroup(SceneEntitiesService& scene, MainEntitiesService& main) {
  auto group = std::make_shared<SystemGroup>("Handles System Group");

  // This list must name whatever can change which transform handles exist or how they look,
  // because the system sleeps until one of these components changes. A new input read inside the
  // system needs a line here too, or the handles stay stale until something else wakes it.
  auto transformHandles = std::make_unique<editor::TransformEditHandleSystem>();
  transformHandles->addUpdateDependency<selection::SelectedTag>(scene);
  transformHandles->addUpdateDependency<designblocks::TransformLockedTag>(scene);
  transformHandles->addUpdateDependency<designblocks::Camera>(scene);
  transformHandles->addUpdateDependency<editor::CornerHandleBehavior>(scene);
  // The frame stands in for the block's placement: the layout position is not in the list, so a
  // move wakes this system only through a component that is, such as this one.
  transformHandles->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  transformHandles->addUpdateDependency<designblocks::DesignBlockScopes>(scene);
  transformHandles->addUpdateDependency<editor::DragState>(scene);
  transformHandles->addUpdateDependency<editor::EdgeHandleBehavior>(scene);
  transformHandles->addUpdateDependency<designblocks::HiddenTag>(scene);
  // Hover is an input here as well as in the hover system: handleHover in the editor schedule
  // watches the same tag, so one hover change can wake both.
  transformHandles->addUpdateDependency<editor::HoveredHandleTag>(scene);
  transformHandles->addUpdateDependency<editor::MultiTouchGestureActiveTag>(scene);
  transformHandles->addUpdateDependency<editor::DragSelectionActiveTag>(scene);
  // Playback can take a block out of the current frame while its selection and frame stay the
  // same, so this tag needs its own line.
  transformHandles->addUpdateDependency<designblocks::ExcludedInCurrentPlaybackFrameTag>(scene);
  transformHandles->addUpdateDependency<selection::HideHandlesAndOutline>(scene);
  transformHandles->addUpdateDependency<editor::PositionIsBeingEditedTag>(scene);
  transformHandles->addUpdateDependency<snapping::PositionSnappingTag>(scene);
  transformHandles->addUpdateDependency<editor::RelativeResizeHandlePosition>(scene);
  transformHandles->addUpdateDependency<scene::SceneRef>(scene);
  transformHandles->addUpdateDependency<layout::Size>(scene);
  // The editor state and the settings are watched in main and not in the scene. A change of edit
  // mode thus wakes the transform, crop and vector handle systems alike, which lets one set of
  // handles go and another appear in the same pass.
  transformHandles->addUpdateDependency<editor::EditorState>(main);
  transformHandles->addUpdateDependency<settings::QORSettings>(main);
  transformHandles->addUpdateDependency<designblocks::FixedSizeTag>(scene);
  transformHandles->addUpdateDependency<designblocks::FixedAspectRatioTag>(scene);
  group->addSystem(std::move(transformHandles));

  // Unlike the crop sync below, this sync system gets no watch list here, so it does not depend on
  // one of the changes above to run.
  group->addSystem(std::make_unique<editor::TransformHandleSyncSystem>());

  // Compared with the transform handles, the list adds the crop and drops the transform lock, the
  // corner and edge behaviours, snapping and the playback exclusion; changes to those alone do not
  // wake this system.
  auto cropHandles = std::make_unique<editor::CropEditHandleSystem>();
  cropHandles->addUpdateDependency<selection::SelectedTag>(scene);
  cropHandles->addUpdateDependency<designblocks::Camera>(scene);
  cropHandles->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  cropHandles->addUpdateDependency<designblocks::DesignBlockScopes>(scene);
  cropHandles->addUpdateDependency<editor::MultiTouchGestureActiveTag>(scene);
  cropHandles->addUpdateDependency<editor::DragSelectionActiveTag>(scene);
  cropHandles->addUpdateDependency<designblocks::HiddenTag>(scene);
  cropHandles->addUpdateDependency<editor::HoveredHandleTag>(scene);
  cropHandles->addUpdateDependency<selection::HideHandlesAndOutline>(scene);
  cropHandles->addUpdateDependency<scene::SceneRef>(scene);
  cropHandles->addUpdateDependency<layout::Size>(scene);
  // A crop can change while the block's size and frame stay as they are, for instance when the
  // content is shifted inside an unchanged frame, so neither of those could stand in for it.
  cropHandles->addUpdateDependency<types::Crop>(scene);
  cropHandles->addUpdateDependency<editor::DragState>(scene);
  cropHandles->addUpdateDependency<designblocks::FixedSizeTag>(scene);
  cropHandles->addUpdateDependency<designblocks::FixedAspectRatioTag>(scene);
  cropHandles->addUpdateDependency<editor::EditorState>(main);
  cropHandles->addUpdateDependency<settings::QORSettings>(main);
  group->addSystem(std::move(cropHandles));

  // Beside what moves the frame, the crop and the handles themselves move
  // the placed handles; a hover or drag restyles them, so they are placed
  // again; the grid is drawn again once the renderer cleared it with the
  // other gizmos.
  auto cropHandleSync = std::make_unique<editor::CropHandleSyncSystem>();
  // The list repeats much of the one for the crop handles, because a sync skipped after the
  // handles were rebuilt would leave them unplaced. It is kept apart from that list, so a
  // component added to one has to be considered for the other.
  cropHandleSync->addUpdateDependency<selection::SelectedTag>(scene);
  cropHandleSync->addUpdateDependency<designblocks::Camera>(scene);
  cropHandleSync->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  cropHandleSync->addUpdateDependency<designblocks::HiddenTag>(scene);
  cropHandleSync->addUpdateDependency<scene::SceneRef>(scene);
  cropHandleSync->addUpdateDependency<types::Crop>(scene);
  cropHandleSync->addUpdateDependency<editor::DragState>(scene);
  cropHandleSync->addUpdateDependency<editor::HoveredHandleTag>(scene);
  // This component belongs to the handles and not to the block: a handle created or given another
  // relative position wakes the sync even if the block has not changed.
  cropHandleSync->addUpdateDependency<editor::RelativeCropHandlePosition>(scene);
  // Losing a component counts as a change too, so when the gizmos are cleared this tag is what
  // wakes the system to draw the grid again.
  cropHandleSync->addUpdateDependency<editor::CropEditGizmoTag>(scene);
  cropHandleSync->addUpdateDependency<editor::EditorState>(main);
  cropHandleSync->addUpdateDependency<settings::QORSettings>(main);
  group->addSystem(std::move(cropHandleSync));

  // Neither the drag state nor the hovered-handle tag is in this list, so hovering or dragging
  // does not by itself rebuild the vector handles; a drag that alters the path gets here through
  // the path data or the shape.
  auto vectorHandles = std::make_unique<editor::VectorEditHandleSystem>();
  vectorHandles->addUpdateDependency<selection::SelectedTag>(scene);
  vectorHandles->addUpdateDependency<designblocks::Camera>(scene);
  vectorHandles->addUpdateDependency<designblocks::DesignBlockFrame>(scene);
  vectorHandles->addUpdateDependency<designblocks::HiddenTag>(scene);
  vectorHandles->addUpdateDependency<scene::SceneRef>(scene);
  vectorHandles->addUpdateDependency<editor::EditorState>(main);
  vectorHandles->addUpdateDependency<settings::QORSettings>(main);
  // A rebuild after a change of the path's structure, and a new path when
  // the shape is replaced.
  vectorHandles->addUpdateDependency<designblocks::DesignBlockShape>(scene);
  vectorHandles->addUpdateDependency<editor::VectorEditPathData>(scene);
  // The anchor handles themselves are watched, so handles added or removed by other means also
  // bring the system back to check them.
  vectorHandles->addUpdateDependency<editor::VectorAnchorHandleTag>(scene);
  group->addSystem(std::move(vectorHandles));

  // Sync and segment hover follow the handle system without watch lists of their own here. The
  // order matters: put before it, they would work with the anchors of the previous pass.
  group->addSystem(std::make_unique<editor::VectorHandleSyncSystem>());
  group->addSystem(std::make_unique<editor::VectorSegmentHoverSystem>());
  return group;
}

// This group follows the handles group in the schedule, so a pointer meets the handles as they
// stand in this pass. Inside it, dragging comes before snapping, and the cursor style after both.
std::shared_ptr<SystemGroup> handleInteractionGroup(ScheduleContext& context) {
  SceneEntitiesService& scene = context.scene;
  MainEntitiesService& main = context.main;
  auto group = std::make_shared<SystemGroup>("Handles Interaction System Group");

  auto handleDrag = std::make_unique<editor::HandleDragSystem>();
  // The handle tags are watched beside the pointer state so that handles which are replaced while
  // the pointer rests still wake the drag system.
  handleDrag->addUpdateDependency<editor::HandleTag>(scene);
  handleDrag->addUpdateDependency<editor::DragHandleTag>(scene);
  handleDrag->addUpdateDependency<editor::TransformEditHandleTag>(scene);
  handleDrag->addUpdateDependency<inputs::InputState>(main);
  group->addSystem(std::move(handleDrag));

  auto handleSnap = std::make_unique<snapping::HandleSnapSystem>();
  // The dragged position is the only trigger, so snapping costs nothing while no handle moves. It
  // stands right behind the drag system so that a new position is snapped in the same pass; the
  // transform, crop and vector edit systems, which run earlier in a pass, then find it already
  // snapped in the next.
  handleSnap->addUpdateDependency<editor::HandleDragCurrentPosition>(scene);
  group->addSystem(std::move(handleSnap));

  group->addSystem(editor::createUpdateCursorStyleSystem(context.services));

  // It needs no start position to run, in contrast to the DragSelectionSystem of the hover and
  // selection group, whose condition demands one. It could not start a drag selection if it had
  // the same condition.
  auto dragSelection = std::make_unique<editor::DragSelectionInitAndSyncSystem>();
  dragSelection->addUpdateDependency<inputs::InputState>(main);
  group->addSystem(std::move(dragSelection));
  return group;
}

}  // namespace

// The history snapshot system is added after both handle groups, so that it sees the state they
// leave. Adding it earlier would let changes made by the handle systems fall outside the snapshot
// of that pass.
void addHandleEntries(ScheduleContext& context) {
  context.append(handlesGroup(context.scene, context.main));
  context.append(handleInteractionGroup(context));
  context.addSystem(editor::makeHistorySnapshotSystem(context.main));
  // It stands behind the snapshot system so that it works with the snapshots as that system leaves
  // them in this pass.
  context.addSystem(std::make_unique<editor::KeptSnapshotRefreshSystem>());
}

}  // namespace qor::schedule
