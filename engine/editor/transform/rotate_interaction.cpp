// Rotating with the rotation handle: the target turns about its frame
// centre by the angle the pointer sweeps around it on screen, snapped
// towards multiples of 45 degrees; the snapping zone narrows near the
// centre.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/editor/transform/transform_edit_context.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/rotation_snapping.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// The signed angle from `a` to `b` (both from the centre), y downwards.
std::optional<float> sweep(glm::vec2 a, glm::vec2 b) {
  // Without a direction there is no angle. This also keeps normalize from dividing by zero when
  // the pointer is exactly on the centre.
  if (glm::length(a) == 0.0f || glm::length(b) == 0.0f) return std::nullopt;
  a = glm::normalize(a);
  b = glm::normalize(b);
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
  const float theta = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
  // The cross product gives the side. From (1, 0) to (0, 1) it is 1, so the result is a positive
  // quarter turn, clockwise on screen. Results stay within half a turn: sweeping 190 degrees gives
  // -170, which is the same orientation.
  return a.x * b.y - b.x * a.y > 0.0f ? theta : -theta;
}

// Works from the drag-start angle and pointer position on each frame instead of adding up small
// steps, so neither rounding nor snapping accumulates.
void rotateFrame(const TransformEditFrame& f, ecs::Entity h, ecs::Entity t, DragState s) {
  auto& reg = f.entities.registry;
  const auto* pinned = reg.tryGet<InitialWorldToScreen>(t);
  if (pinned == nullptr) {
    if (s != DragState::Started) logSkippedFrame(f.services, "rotation");
    return;
  }
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(t);
  const auto* local = reg.tryGet<scene::LocalToParent>(t);
  if (frame == nullptr || local == nullptr) return;
  // Read from right to left: block to parent, parent to world, world to screen. The block's part
  // is current, while the camera part is the one pinned at the start.
  const glm::mat4 toScreen = pinned->value * scene::getAncestorWorldMatrix(f.entities, t) * local->value;
  const glm::vec2 centre{toScreen * glm::vec4(frame->dimensions.x * 0.5f, frame->dimensions.y * 0.5f, 0.0f, 1.0f)};
  const glm::vec2 start = reg.get<HandleDragStartPosition>(h).value;
  const glm::vec2 current = reg.get<HandleDragCurrentPosition>(h).value;
  // The zone grows with the pointer's distance from the centre up to the configured limit: at 75
  // it is at most 0.5, at 15 at most 0.1. Close to the centre a small movement sweeps a large
  // angle.
  const float threshold = std::min(glm::length(current - centre) / 150.0f, f.settings.rotationSnappingThreshold);
  reg.emplaceOrReplace<snapping::RotationSnappingThreshold>(t, snapping::RotationSnappingThreshold{threshold});
  const auto* initial = reg.tryGet<InitialRotation>(h);
  const auto phi = sweep(start - centre, current - centre);
  // The frame that ends the drag sets no new angle, so the rotation from the frame before it
  // remains.
  if (initial == nullptr || s == DragState::Ended || !phi) return;
  snapping::setRotationWithSnapping(t, false, f.entities, f.settings,
                                    reg.allOf<db::SyncRotationInteractionWithSiblingsTag>(t), initial->value + *phi);
}

}  // namespace

// Needs a non-empty block list, as the first block is the fallback when there is no
// multi-selection entity.
void runRotateInteraction(const TransformEditFrame& f) {
  auto& reg = f.entities.registry;
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<ElementRotationHandleTag, DragState, HandleDragCurrentPosition,
                                      HandleDragStartPosition>()) {
    handles.push_back(e);
  }
  for (const ecs::Entity h : handles) {
    const DragState s = reg.get<DragState>(h);
    const ecs::Entity multi = findMultiSelection(f.entities);
    ecs::Entity t = dragTargetFor(f.entities, f.settings, multi != ecs::nullEntity ? multi : f.blocks.front(),
                                  "layer/rotate");
    // After the start the stored target is kept for as long as it is valid, so the rotation stays
    // on the same entity to the end.
    if (const auto* pinned = reg.tryGet<DragTargetElement>(h); s != DragState::Started && pinned != nullptr &&
                                                                reg.valid(pinned->value)) {
      t = pinned->value;
    }
    if (s == DragState::Started) {
      if (!reg.allOf<TransformIsBeingEditedTag>(t)) reg.emplace<TransformIsBeingEditedTag>(t);
      const auto* euler = reg.tryGet<scene::EulerRotation>(t);
      // The starting angle lives on the handle, whereas the camera matrix below lives on the
      // target, and the cleanup has to follow the same split. A target without a rotation
      // component starts from 0.
      reg.emplaceOrReplace<InitialRotation>(h, InitialRotation{euler != nullptr ? euler->value.z : 0.0f});
      const glm::mat4 camera = scene::getCameraMatrix(f.entities, scene::getSceneOf(f.entities, t), ecs::nullEntity);
      reg.emplaceOrReplace<InitialWorldToScreen>(t, InitialWorldToScreen{camera});
      reg.emplaceOrReplace<DragTargetElement>(h, DragTargetElement{t});
    }
    // Runs after the snapshots are in place, because it returns early without the pinned matrix.
    rotateFrame(f, h, t, s);
    if (s != DragState::Ended) continue;
    requestHistoryStep(f.entities, scene::getSceneOf(f.entities, t), "action.block.rotate");
    reg.remove<TransformIsBeingEditedTag>(t);
    reg.remove<InitialWorldToScreen>(t);
    reg.remove<InitialRotation>(h);
    reg.remove<DragTargetElement>(h);
    // Finishing is requested only if snapping left data on the target, and not twice.
    if (reg.allOf<snapping::RotationSnappingData>(t) && !reg.allOf<snapping::FinishSnappingTag>(t)) {
      reg.emplace<snapping::FinishSnappingTag>(t);
    }
  }
}

}  // namespace qor::editor
