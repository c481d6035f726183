// Resizing with the corner and edge handles: decides the target, whether
// the aspect ratio stays, the screen axis the handle snaps along, takes the
// drag-start snapshots and applies the drag once per frame.
#include <vector>

#include <glm/geometric.hpp>

#include "engine/designblocks/base/scope_permissions.h"
#include "engine/editor/transform/resize_handles.h"
#include "engine/editor/transform/transform_drag.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/pixel_snapping.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// What one drag frame needs to know about the handle and its target, recomputed by factsFor on
// each frame instead of being stored.
struct HandleFacts {
  bool edge = false;
  bool keepAspect = false;
  bool rotateWhileResizing = false;
  bool proportional = false;
  bool autoCrop = false;
};

// Looks at the shape, then the fill, then the block, in the same order as the handle set, so that
// the drag obeys the behaviour that placed the corner. Mode 1, a free corner, is the default.
std::uint32_t cornerBehaviourOf(const ecs::Registry& reg, ecs::Entity t) {
  if (const auto* shape = reg.tryGet<db::DesignBlockShape>(t); shape && reg.valid(shape->value)) {
    if (const auto* b = reg.tryGet<CornerHandleBehavior>(shape->value)) return b->mode;
  }
  if (const auto* fill = reg.tryGet<db::Fill>(t); fill && reg.valid(fill->value)) {
    if (const auto* b = reg.tryGet<CornerHandleBehavior>(fill->value)) return b->mode;
  }
  const auto* own = reg.tryGet<CornerHandleBehavior>(t);
  return own != nullptr ? own->mode : 1u;
}

// The page restriction is read from the first selected block, whereas the other block-level checks
// look at the target, which can be a different entity.
HandleFacts factsFor(const TransformEditFrame& f, ecs::Entity h, ecs::Entity t, glm::vec2 r) {
  const auto& reg = f.entities.registry;
  HandleFacts facts;
  facts.edge = r.x == 0.5f || r.y == 0.5f;
  const std::uint32_t behaviour = cornerBehaviourOf(reg, t);
  const bool several = f.blocks.size() > 1;
  const bool pageRestrict = reg.allOf<db::PageTag>(f.blocks.front()) &&
                            f.settings.page.restrictResizeInteractionToFixedAspectRatio;
  // Edges and crop mode never keep the aspect ratio through this flag, whatever the corner
  // behaviour says.
  if (!facts.edge && !f.cropContain) {
    facts.keepAspect = several || pageRestrict || behaviour == 2 || behaviour == 3 ||
                       reg.allOf<db::FixedAspectRatioTag>(t);
  }
  // As soon as the target has a shape component, the shape alone decides; a tag on the block
  // itself is then ignored, even if the shape entity is no longer valid.
  if (const auto* shape = reg.tryGet<db::DesignBlockShape>(t)) {
    facts.rotateWhileResizing = reg.valid(shape->value) && reg.allOf<RotateWhileResizingTag>(shape->value);
  } else {
    facts.rotateWhileResizing = reg.allOf<RotateWhileResizingTag>(t);
  }
  // Mode 2 keeps the aspect ratio without setting this, while mode 3 and a multiple selection do
  // both. It reaches the drag as keepAutoSizes.
  facts.proportional = several || behaviour == 3;
  if (reg.allOf<ElementAutoCropHandleTag>(h)) {
    // A target without a fill mode passes. Otherwise the fill mode must be Crop when transform
    // edits retain cover mode, and anything but Contain when they do not.
    const bool fillOk = !reg.allOf<types::ContentFillMode>(t) ||
                        (f.settings.features.transformEditsRetainCoverMode ? f.fillMode == types::ContentFillMode::Crop
                                                                           : f.fillMode != types::ContentFillMode::Contain);
    facts.autoCrop = db::isAllowedByScope(f.entities, f.settings, "layer/crop", t) && fillOk;
  }
  return facts;
}

// Records the state at the start of the drag, against which the later frames are computed.
// Whatever is added here has to be removed again in endResize.
void startResize(const TransformEditFrame& f, ecs::Entity h, ecs::Entity t, glm::vec2 r, const HandleFacts& facts) {
  auto& reg = f.entities.registry;
  for (const ecs::Entity b : f.blocks) {
    if (!reg.allOf<TransformIsBeingEditedTag>(b)) reg.emplace<TransformIsBeingEditedTag>(b);
  }
  // The target may lie outside the selection, so it is tagged separately; the check avoids adding
  // the tag twice when it is one of the blocks.
  if (!reg.allOf<TransformIsBeingEditedTag>(t)) reg.emplace<TransformIsBeingEditedTag>(t);
  // With several blocks no per-block snapshot is taken, and the drag is then passed initial
  // dimensions of zero.
  if (f.blocks.size() == 1 && reg.allOf<db::DesignBlockFrame, scene::LocalToWorld>(t)) {
    const auto& frame = reg.get<db::DesignBlockFrame>(t);
    reg.emplaceOrReplace<InitialDimensions>(t, InitialDimensions{{frame.dimensions.x, frame.dimensions.y}});
    reg.emplaceOrReplace<InitialFrame>(t, InitialFrame{frame});
    reg.emplaceOrReplace<InitialLocalToWorld>(t, InitialLocalToWorld{reg.get<scene::LocalToWorld>(t).value});
  }
  const glm::mat4 camera =
      scene::getCameraMatrix(f.entities, scene::getSceneOf(f.entities, f.blocks.front()), ecs::nullEntity);
  // Pinning the camera matrix keeps the pointer mapping the same for the whole drag, even if the
  // view moves. Its presence also tells runResizeInteraction that the drag was started properly.
  reg.emplaceOrReplace<InitialWorldToScreen>(t, InitialWorldToScreen{camera});
  reg.emplaceOrReplace<DragTargetElement>(h, DragTargetElement{t});
  const ecs::Entity multi = findMultiSelection(f.entities);
  // For a multiple selection the axis comes from the frame around all the blocks, not from a
  // single one.
  const ecs::Entity framed = multi != ecs::nullEntity ? multi : t;
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(framed);
  const auto* world = reg.tryGet<scene::LocalToWorld>(framed);
  // A handle has one direction of movement when the aspect ratio is kept, or when it is an edge
  // that does not rotate while resizing. A free corner can move both ways, so its axis is removed
  // instead.
  if ((facts.keepAspect || (facts.edge && !facts.rotateWhileResizing)) && frame != nullptr && world != nullptr) {
    const glm::mat4 m = camera * world->value;
    const glm::vec2 size{frame->dimensions.x, frame->dimensions.y};
    // The axis runs from the opposite point to the handle. For a 200 by 100 frame the right edge
    // (1, 0.5) gives (0, 50) to (200, 50), and the corner (1, 1) gives the diagonal (0, 0) to
    // (200, 100), both then taken to screen space.
    const glm::vec2 origin{m * glm::vec4((glm::vec2(1.0f) - r) * size, 0.0f, 1.0f)};
    const glm::vec2 end{m * glm::vec4(r * size, 0.0f, 1.0f)};
    // A frame with no extent in this direction puts both points together, and normalising a zero
    // vector would divide by zero.
    if (end != origin) {
      reg.emplaceOrReplace<snapping::HandleMovementAxis>(h, snapping::HandleMovementAxis{origin, glm::normalize(end - origin)});
    }
  } else {
    reg.remove<snapping::HandleMovementAxis>(h);
  }
  if (!reg.allOf<snapping::PositionSnappingTag>(h)) reg.emplace<snapping::PositionSnappingTag>(h);
}

// Undoes startResize after the last drag frame has been applied; the history step is requested
// while the drag components are still in place.
void endResize(const TransformEditFrame& f, ecs::Entity h, ecs::Entity t) {
  auto& reg = f.entities.registry;
  requestHistoryStep(f.entities, scene::getSceneOf(f.entities, f.blocks.front()), "action.block.resize");
  reg.remove<snapping::HandleMovementAxis>(h);
  // The active snapping tag is exchanged for the finishing one, which is added only if snapping
  // was on for this handle.
  if (reg.allOf<snapping::PositionSnappingTag>(h)) {
    reg.remove<snapping::PositionSnappingTag>(h);
    if (!reg.allOf<snapping::FinishSnappingTag>(h)) reg.emplace<snapping::FinishSnappingTag>(h);
  }
  for (const ecs::Entity b : f.blocks) {
    reg.remove<TransformIsBeingEditedTag>(b);
    reg.remove<InitialDimensions>(b);
  }
  // Repeated for the target because it need not be one of the selected blocks.
  reg.remove<TransformIsBeingEditedTag>(t);
  reg.remove<InitialDimensions>(t);
  reg.remove<InitialWorldToScreen>(t);
  reg.remove<DragTargetElement>(h);
  reg.remove<InitialFrame>(t);
  reg.remove<InitialLocalToWorld>(t);
}

}  // namespace

// Expects at least one block in the frame data. Handles are collected before the loop, since
// starting and ending a drag add and remove components.
void runResizeInteraction(const TransformEditFrame& f) {
  auto& reg = f.entities.registry;
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<ElementResizeHandleTag, DragState, HandleDragCurrentPosition,
                                      RelativeResizeHandlePosition, HandleDragStartPosition>()) {
    handles.push_back(e);
  }
  const ecs::Entity first = f.blocks.front();
  const bool round = snapping::isPixelSnappingEnabled(f.entities, scene::getSceneOf(f.entities, first), f.blocks.size() > 1);
  for (const ecs::Entity h : handles) {
    const DragState s = reg.get<DragState>(h);
    const glm::vec2 r = reg.get<RelativeResizeHandlePosition>(h).value;
    ecs::Entity t = dragTargetFor(f.entities, f.settings, first, "layer/resize");
    // From the second frame on, the target stored at the start wins over the freshly computed one,
    // so a change in selection or scope cannot move the drag to another block. If that entity has
    // been destroyed, the fresh target is used.
    if (const auto* pinned = reg.tryGet<DragTargetElement>(h);
        s != DragState::Started && pinned != nullptr && reg.valid(pinned->value)) {
      t = pinned->value;
    }
    const HandleFacts facts = factsFor(f, h, t, r);
    // Has to come before the lookup below, which would otherwise find no matrix on the first
    // frame.
    if (s == DragState::Started) startResize(f, h, t, r, facts);
    if (const auto* pinned = reg.tryGet<InitialWorldToScreen>(t)) {
      TransformDrag drag;
      // The enum's numeric value is handed on as it is, so reordering DragState would change what
      // the drag receives.
      drag.phase = static_cast<std::uint8_t>(s);
      drag.handle = r;
      drag.currentPosition = reg.get<HandleDragCurrentPosition>(h).value;
      drag.startPosition = reg.get<HandleDragStartPosition>(h).value;
      drag.worldToScreen = pinned->value;
      const auto* initial = reg.tryGet<InitialDimensions>(t);
      drag.initialDimensions = initial != nullptr ? initial->value : glm::vec2(0.0f);
      drag.keepAspectRatio = facts.keepAspect;
      drag.rotateWhileResizing = facts.rotateWhileResizing;
      drag.keepAutoSizes = facts.proportional;
      drag.cropResize = facts.autoCrop;
      drag.roundToWholeUnits = round;
      // The targets are filled in just when the resolved target is not the first block; otherwise
      // the list keeps its default.
      if (t != first) drag.targets = {t};
      applyTransformDrag(f.services, drag);
    } else if (s != DragState::Started) {
      // Reached when a running drag has no pinned matrix, for instance after its target was
      // replaced mid-drag. The frame is skipped instead of being computed with a different camera.
      logSkippedFrame(f.services, "resize");
    }
    // Cleanup comes last so that the final pointer position is still applied.
    if (s == DragState::Ended) endResize(f, h, t);
  }
}

}  // namespace qor::editor
