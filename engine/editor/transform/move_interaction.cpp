// Moving blocks with a move handle: the point grabbed at drag start stays
// under the pointer, within the movement constraint of the block's page
// (unless it is dragged onto another page); a page dragged inside a stack
// changes its place among the stack's pages instead.
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/pages/page_stack_reorder.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/operations/movement_constraint_limits.h"
#include "engine/operations/movement_constraints.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/pixel_snapping.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using db::BoundingBox;

// Shared edges count as touching: a box ending at x 10 touches one that starts at 10, provided
// they also meet in y.
bool boxesTouch(const BoundingBox& a, const BoundingBox& b) {
  return a.max.x >= b.min.x && b.max.x >= a.min.x && a.max.y >= b.min.y && b.max.y >= a.min.y;
}

// The move that page containment allows: limited by the movement
// constraint while the moved box touches the block's own page, or touches
// no other page.
glm::vec2 containMove(entities::SceneEntitiesService& entities, ecs::Entity t, const glm::mat4& parentWorld,
                      glm::vec2 d) {
  auto& reg = entities.registry;
  // Pages are not held by a page, so their move passes unchanged, as does that of a block without
  // a valid owning page.
  if (reg.allOf<db::Page>(t)) return d;
  const ecs::Entity page = findOwningPage(entities, t);
  if (page == ecs::nullEntity || page == t || !reg.valid(page)) return d;
  BoundingBox moved = db::DesignBlockUtils::getGlobalBoundingBox(t, entities, false, false);
  const BoundingBox own = db::DesignBlockUtils::getGlobalBoundingBox(page, entities, false, true);
  // The zero fourth component leaves out the translation, since a move is a direction and not a
  // point. The boxes are in world space, while `d` is in the space of the parent.
  const glm::vec2 world{parentWorld * glm::vec4(d, 0.0f, 0.0f)};
  moved.min += world;
  moved.max += world;
  if (!boxesTouch(moved, own)) {
    // Other pages matter only after the block has left its own. With its page spanning 0 to 100, a
    // block at 90 to 110 moved by 50 lands at 140 to 160: a visible page starting at 150 at the
    // same height lets it go freely, while with none there the constraint applies.
    for (const ecs::Entity other : reg.view<db::PageTag>(ecs::exclude<db::HiddenTag>)) {
      if (other == page) continue;
      if (boxesTouch(moved, db::DesignBlockUtils::getGlobalBoundingBox(other, entities, false, true))) return d;
    }
  }
  return limitMoveToMovementConstraint(entities, db::LaidOutScene::duringPass(reg), t, d);
}

void moveWithSiblings(entities::SceneEntitiesService& entities, ecs::Entity t, glm::vec2 d, bool round) {
  const auto& reg = entities.registry;
  const auto* parent = reg.tryGet<scene::Parent>(t);
  // Without the sync tag or a valid parent the block moves alone.
  if (!reg.allOf<db::SyncPositionInteractionWithSiblingsTag>(t) || parent == nullptr || !reg.valid(parent->value)) {
    layout::moveBy(entities, t, d, round);
    return;
  }
  const auto* type = reg.tryGet<db::DesignBlockType>(t);
  std::vector<ecs::Entity> children;
  db::DesignBlockUtils::collectChildren(parent->value, entities, false, false, children);
  // The target gets no move of its own here, as it is one of its parent's children and passes the
  // same test. Siblings need both the tag and the same type key, and each gets the same `d`.
  for (const ecs::Entity child : children) {
    const auto* childType = reg.tryGet<db::DesignBlockType>(child);
    if (!reg.allOf<db::SyncPositionInteractionWithSiblingsTag>(child) || childType == nullptr || type == nullptr ||
        childType->key != type->key) {
      continue;
    }
    layout::moveBy(entities, child, d, round);
  }
}

// Removes the state pinned at drag start along with the editing tags; a leftover offset would be
// reused by the next drag, since moveTarget captures it only when absent.
void endMove(entities::SceneEntitiesService& entities, ecs::Entity t) {
  auto& reg = entities.registry;
  requestHistoryStep(entities, scene::getSceneOf(entities, t), "action.block.move");
  reg.remove<TransformIsBeingEditedTag>(t);
  reg.remove<PositionIsBeingEditedTag>(t);
  reg.remove<PositionOffsetToMoveHandle>(t);
  reg.remove<InitialWorldToScreen>(t);
}

// One frame of one target.
void moveTarget(const TransformEditFrame& f, ecs::Entity handle, ecs::Entity t, DragState s) {
  auto& reg = f.entities.registry;
  // In a page drag, a block stands for the page it lies on. This comes before any state is pinned,
  // so start, move and end all work on the page.
  if (f.pageDrag && !reg.allOf<db::PageTag>(t)) {
    const auto* ref = reg.tryGet<db::PageRef>(t);
    if (ref != nullptr && reg.valid(ref->value)) t = ref->value;
  }
  if (s == DragState::Started) {
    const glm::mat4 camera = scene::getCameraMatrix(f.entities, scene::getSceneOf(f.entities, t), ecs::nullEntity);
    // The camera is pinned for the whole drag, so start and current pointer positions are
    // converted through the same view even if the camera changes meanwhile.
    reg.emplaceOrReplace<InitialWorldToScreen>(t, InitialWorldToScreen{camera});
  }
  // The last frame only cleans up; the block stays where the previous frame put it.
  if (s == DragState::Ended) return endMove(f.entities, t);
  const auto* pinned = reg.tryGet<InitialWorldToScreen>(t);
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(t);
  const auto* local = reg.tryGet<scene::LocalToParent>(t);
  if (pinned == nullptr) return logSkippedFrame(f.services, "move");
  if (frame == nullptr || local == nullptr) return;
  const glm::mat4 parentWorld = scene::getAncestorWorldMatrix(f.entities, t);
  // The product maps the parent's space to the screen, so its inverse brings pointer positions
  // into the space in which the block is moved.
  const glm::mat4 toParent = types::invertTransform(pinned->value * parentWorld);
  const glm::vec2 centre{local->value * glm::vec4(frame->dimensions.x * 0.5f, frame->dimensions.y * 0.5f, 0, 1)};
  if (!reg.allOf<TransformIsBeingEditedTag>(t)) reg.emplace<TransformIsBeingEditedTag>(t);
  if (!reg.allOf<PositionIsBeingEditedTag>(t)) reg.emplace<PositionIsBeingEditedTag>(t);
  // Captured on the first frame that gets this far and then kept: the distance from the block's
  // centre to the grabbed point, in the parent's space.
  if (!reg.allOf<PositionOffsetToMoveHandle>(t)) {
    const glm::vec2 start = reg.get<HandleDragStartPosition>(handle).value;
    reg.emplace<PositionOffsetToMoveHandle>(t, glm::vec2(toParent * glm::vec4(start, 0, 1)) - centre);
  }
  const glm::vec2 offset = reg.get<PositionOffsetToMoveHandle>(t).value;
  const glm::vec2 current = reg.get<HandleDragCurrentPosition>(handle).value;
  // Measured from the present centre, not summed over frames, so a move cut short by the
  // constraint is made up once the pointer allows it. With the centre at (50, 50) and a grab at
  // (60, 55), the offset is (10, 5); a pointer at (80, 55) gives a move of (20, 0).
  glm::vec2 d = glm::vec2(toParent * glm::vec4(current, 0, 1)) - offset - centre;
  d = containMove(f.entities, t, parentWorld, d);
  const bool round = snapping::isPixelSnappingEnabled(f.entities, scene::getSceneOf(f.entities, t), f.blocks.size() > 1);
  // When the reordering handles the move, the page must not be shifted as well.
  if (reorderPageInStack(f.entities, t, f.pageDrag, d)) return;
  moveWithSiblings(f.entities, t, d, round);
}

void endMoveHandle(ecs::Registry& reg, ecs::Entity handle) {
  reg.remove<DragTargetElements>(handle);
  // Snapping is handed over rather than just dropped: the finish tag takes the place of the
  // position tag.
  if (reg.allOf<snapping::PositionSnappingTag>(handle)) {
    reg.remove<snapping::PositionSnappingTag>(handle);
    if (!reg.allOf<snapping::FinishSnappingTag>(handle)) reg.emplace<snapping::FinishSnappingTag>(handle);
  }
  const auto& offsets = reg.storage<PositionOffsetToMoveHandle>();
  // Copied because the loop removes entries from this very storage. It catches entities that still
  // hold an offset though endMove did not run for them.
  const std::vector<ecs::Entity> left(offsets.begin(), offsets.end());
  for (const ecs::Entity e : left) {
    reg.remove<TransformIsBeingEditedTag>(e);
    reg.remove<PositionIsBeingEditedTag>(e);
    reg.remove<PositionOffsetToMoveHandle>(e);
    reg.remove<InitialWorldToScreen>(e);
  }
}

}  // namespace

void runMoveInteraction(const TransformEditFrame& f) {
  auto& reg = f.entities.registry;
  // Gathered before the work starts, since the loop below adds and removes components on the
  // handles.
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e :
       reg.view<ElementMoveHandleTag, DragState, HandleDragStartPosition, HandleDragCurrentPosition>()) {
    handles.push_back(e);
  }
  for (const ecs::Entity h : handles) {
    const DragState s = reg.get<DragState>(h);
    if (s == DragState::Started) {
      std::vector<ecs::Entity> targets;
      for (const ecs::Entity b : f.blocks) targets.push_back(dragTargetFor(f.entities, f.settings, b, "layer/move"));
      // The targets are resolved once and kept on the handle, so a selection that changes during
      // the drag does not change what moves.
      reg.emplaceOrReplace<DragTargetElements>(h, DragTargetElements{std::move(targets)});
      if (!reg.allOf<snapping::PositionSnappingTag>(h)) reg.emplace<snapping::PositionSnappingTag>(h);
    }
    const auto* pinned = reg.tryGet<DragTargetElements>(h);
    // A copy, so the loop does not depend on the component staying in place while blocks are
    // edited.
    const std::vector<ecs::Entity> targets = pinned != nullptr ? pinned->value : std::vector<ecs::Entity>{};
    for (const ecs::Entity t : targets) {
      // A target may have been deleted during the drag.
      if (reg.valid(t)) moveTarget(f, h, t, s);
    }
    // Runs after the targets, which read the drag positions and request their history step first;
    // it then clears whatever they left.
    if (s == DragState::Ended) endMoveHandle(reg, h);
  }
}

}  // namespace qor::editor
