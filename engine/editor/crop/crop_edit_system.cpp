/*
 * Turns the drags of the crop handles into changes of the block's crop and frame. An update
 * handles move, outer and inner handles in turn, and each drag goes from Started through Dragging
 * to Ended. Between updates the drag lives in components: the last position on the handle, the
 * initial crop and the interaction tags on the block. They are set at Started and removed at
 * Ended, so a new drag begins without leftovers.
 */
#include "engine/editor/crop/crop_edit_system.h"

#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fit.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/crop/crop_drag.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/pixel_snapping.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// Below this screen distance a handle counts as not moved.
constexpr float kMinimumMove = 1e-6f;

// Built only after getCropEditBlock has agreed, so block is not null. It holds references and
// lasts for one update.
struct CropPass {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& entities;
  entities::MainEntitiesService& main;
  const settings::QORSettings& settings;
  ecs::Entity block;
};

// One dragged handle as this pass sees it.
struct HandleStep {
  ecs::Entity handle = ecs::nullEntity;
  DragState state = DragState::Dragging;
  glm::vec2 current{0.0f};
  glm::vec2 previous{0.0f};
  // True when current and previous lie further apart than kMinimumMove, which lets a resting
  // pointer skip the work.
  bool moved = false;
};

// The dragged handles of one kind, with their previous positions (the
// current one for move and outer handles that have none, the drag's start
// for inner handles).
template <typename Kind, typename Previous, typename... Extra>
std::vector<HandleStep> draggedHandles(ecs::Registry& reg, bool previousFromStart) {
  // Collected into a vector because handling a step adds and removes components on these same
  // handles.
  std::vector<HandleStep> steps;
  for (const ecs::Entity e : reg.view<Kind, DragState, HandleDragCurrentPosition, Extra...>()) {
    HandleStep s;
    s.handle = e;
    s.state = reg.get<DragState>(e);
    s.current = reg.get<HandleDragCurrentPosition>(e).value;
    if (const auto* previous = reg.tryGet<Previous>(e)) {
      s.previous = previous->value;
    } else if (const auto* start = previousFromStart ? reg.tryGet<HandleDragStartPosition>(e) : nullptr) {
      s.previous = start->value;
    } else {
      // Without an earlier position the displacement is zero, so the first frame of a move or
      // outer drag changes nothing.
      s.previous = s.current;
    }
    s.moved = glm::length(s.current - s.previous) > kMinimumMove;
    steps.push_back(s);
  }
  return steps;
}

// Returns false for a missing frame and for one with an empty side. The size must not be used
// then, since callers go on to divide by it or invert with it.
bool frameSize(const ecs::Registry& reg, ecs::Entity block, glm::vec2& size) {
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(block);
  if (frame == nullptr) return false;
  size = {frame->dimensions.x, frame->dimensions.y};
  return size.x > 0.0f && size.y > 0.0f;
}

// Moves the content by the screen displacement `delta`, as far as it keeps
// covering the frame; a contained content keeps its place this frame.
void moveContent(const CropPass& p, const glm::vec2& delta) {
  auto& reg = p.entities.registry;
  glm::vec2 size;
  if (!frameSize(reg, p.block, size)) return;
  const types::Crop crop = cropOf(reg, p.block);
  // The w of 0 leaves out the matrix's translation, as delta is a displacement and not a point. At
  // a zoom of 2 without rotation, 10 screen pixels become 5 units; with a translationX of -0.1 in
  // a 200 wide frame the origin goes from -20 to -15.
  const glm::vec2 d{types::invertTransform(blockLocalToScreen(p.entities, p.block)) * glm::vec4(delta, 0.0f, 0.0f)};
  const glm::vec2 origin{size.x * crop.translationX + d.x, size.y * crop.translationY + d.y};
  const auto* mode = reg.tryGet<types::ContentFillMode>(p.block);
  const bool contained = mode != nullptr && *mode == types::ContentFillMode::Contain;
  // For contained content the unchanged crop is still passed on, because applyEditedCrop then
  // switches the mode to Crop and the next movement can shift the content.
  applyEditedCrop(p.services, p.entities, p.block, crop, contained ? crop : cropMovedTo(crop, origin, size));
}

// Stores the position that the next update measures its displacement from.
template <typename Previous>
void rememberPosition(ecs::Registry& reg, const HandleStep& s) {
  reg.emplaceOrReplace<Previous>(s.handle, Previous{s.current});
}

void finishHandle(ecs::Registry& reg, ecs::Entity handle) {
  ecs::setTag<snapping::FinishSnappingTag>(reg, handle, true);
  reg.remove<snapping::PositionSnappingTag>(handle);
}

// Works in increments: each update adds the way since the last one to the present crop. The last
// frame moves nothing more and only cleans up and asks for the undo step, which gives one step per
// drag.
void runMoveHandles(const CropPass& p) {
  auto& reg = p.entities.registry;
  for (const HandleStep& s : draggedHandles<CropMoveHandleTag, PreviousMoveHandlePosition>(reg, false)) {
    if (s.state == DragState::Started) {
      ecs::setTag<CropIsBeingEditedTag>(reg, p.block, true);
      ecs::setTag<snapping::PositionSnappingTag>(reg, s.handle, true);
    }
    if (s.state != DragState::Ended && s.moved) moveContent(p, s.current - s.previous);
    rememberPosition<PreviousMoveHandlePosition>(reg, s);
    if (s.state == DragState::Ended) {
      reg.remove<CropIsBeingEditedTag>(p.block);
      // A position left behind would make the next drag start with a jump: after a drag ending at
      // x = 300, one starting at x = 20 would shift the content by -280.
      reg.remove<PreviousMoveHandlePosition>(s.handle);
      finishHandle(reg, s.handle);
      requestCropHistoryStep(p.entities, p.block);
    }
  }
}

// Unlike a move, scaling starts from the crop recorded at Started in each update, so rounding and
// clamping do not add up over the drag.
void runOuterHandles(const CropPass& p) {
  auto& reg = p.entities.registry;
  for (const HandleStep& s : draggedHandles<OuterCropHandleTag, PreviousOuterCropHandlePosition,
                                            HandleDragStartPosition, RelativeCropHandlePosition>(reg, false)) {
    if (s.state == DragState::Started) {
      // Must be in place before scaleCropFromOuterHandle runs, which changes nothing without it.
      reg.emplaceOrReplace<InitialCrop>(p.block, InitialCrop{cropOf(reg, p.block)});
      ecs::setTag<CropIsBeingEditedTag>(reg, p.block, true);
      ecs::setTag<snapping::PositionSnappingTag>(reg, s.handle, true);
    }
    if (s.state != DragState::Ended && s.moved) scaleCropFromOuterHandle(p.services, p.entities, p.block, s.handle);
    rememberPosition<PreviousOuterCropHandlePosition>(reg, s);
    if (s.state == DragState::Ended) {
      reg.remove<InitialCrop, CropIsBeingEditedTag>(p.block);
      reg.remove<PreviousOuterCropHandlePosition>(s.handle);
      finishHandle(reg, s.handle);
      requestCropHistoryStep(p.entities, p.block);
    }
  }
}

// With the aspect locked, the first frame holds the handle to the line from
// the frame's opposite point through it.
void lockToDiagonal(const CropPass& p, ecs::Entity handle) {
  auto& reg = p.entities.registry;
  const auto* world = reg.tryGet<scene::LocalToWorld>(p.block);
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(p.block);
  if (world == nullptr || frame == nullptr) return;
  const glm::vec2 r = reg.get<RelativeCropHandlePosition>(handle).value;
  const glm::mat4 s =
      scene::getCameraMatrix(p.entities, scene::getSceneOf(p.entities, p.block), ecs::nullEntity) * world->value;
  const glm::vec2 size{frame->dimensions.x, frame->dimensions.y};
  // 1 - r mirrors the handle through the frame's centre: (1, 1) gives (0, 0), and the edge (1,
  // 0.5) gives (0, 0.5). For a 200 by 100 frame drawn unscaled at the screen's origin, the corner
  // (1, 1) is held to a line from (0, 0) along about (0.89, 0.45).
  const glm::vec2 origin{s * glm::vec4((glm::vec2(1.0f) - r) * size, 0.0f, 1.0f)};
  const glm::vec2 towards = glm::vec2(s * glm::vec4(r * size, 0.0f, 1.0f)) - origin;
  // A frame without extent has no direction to normalize. Written as a negation, the test also
  // rejects NaN.
  if (!(glm::length(towards) > 0.0f)) return;
  reg.emplaceOrReplace<snapping::HandleMovementAxis>(handle, snapping::HandleMovementAxis{origin, glm::normalize(towards)});
}

// Unlike the other two, it leaves the undo step to resizeCropFrame, which asks for it at the last
// frame.
void runInnerHandles(const CropPass& p) {
  auto& reg = p.entities.registry;
  const std::vector<HandleStep> steps =
      draggedHandles<InnerCropHandleTag, PreviousInnerCropHandlePosition, HandleDragStartPosition,
                     RelativeCropHandlePosition>(reg, true);
  if (steps.empty()) return;
  const bool wholeUnits =
      snapping::isPixelSnappingEnabled(p.entities, scene::getSceneOf(p.entities, p.block), false);
  const bool lock = reg.allOf<db::PageTag>(p.block) ? p.settings.page.restrictResizeInteractionToFixedAspectRatio
                                                     : reg.allOf<db::FixedAspectRatioTag>(p.block);
  auto& blocks = p.services.get<db::DesignBlocksRegistry>();
  for (const HandleStep& s : steps) {
    if (s.state == DragState::Started) {
      ecs::setTag<snapping::PositionSnappingTag>(reg, s.handle, true);
      ecs::setTag<CropIsBeingEditedTag>(reg, p.block, true);
      ecs::setTag<TransformIsBeingEditedTag>(reg, p.block, true);
      ecs::setTag<PositionIsBeingEditedTag>(reg, p.block, true);
      if (lock) lockToDiagonal(p, s.handle);
    }
    // The first and last frames go through even without movement, since resizeCropFrame makes its
    // records in one and drops them in the other.
    if (s.moved || s.state != DragState::Dragging) {
      // Measured from the drag's start and not from the last update, because resizeCropFrame works
      // from its initial records: a start at (100, 50) and a pointer at (130, 50) give (30, 0).
      const glm::vec2 drag = s.state == DragState::Started
                                 ? glm::vec2(0.0f)
                                 : s.current - reg.get<HandleDragStartPosition>(s.handle).value;
      resizeCropFrame(blocks, p.main, p.entities, p.block, s.state, drag,
                      reg.get<RelativeCropHandlePosition>(s.handle).value, wholeUnits, lock);
    }
    rememberPosition<PreviousInnerCropHandlePosition>(reg, s);
    if (s.state == DragState::Ended) {
      reg.remove<CropIsBeingEditedTag, TransformIsBeingEditedTag, PositionIsBeingEditedTag>(p.block);
      reg.remove<PreviousInnerCropHandlePosition>(s.handle);
      finishHandle(reg, s.handle);
      // Set only for a locked aspect, but removed in each case so that a later unlocked drag is
      // not held to an old line.
      reg.remove<snapping::HandleMovementAxis>(s.handle);
    }
  }
}

}  // namespace

// The three runs read the crop afresh, so a later one sees what an earlier one stored.
void CropEditSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  if (!getCropEditBlock(getSingletonComponent<EditorState>(main.registry), entities)) return;
  const CropPass pass{registry, entities, main, getSingletonComponent<settings::QORSettings>(main.registry),
                      findCropBlock(entities)};
  runMoveHandles(pass);
  runOuterHandles(pass);
  runInnerHandles(pass);
}

}  // namespace qor::editor
