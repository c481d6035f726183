// The per-frame step of an inner crop handle drag: the frame is resized
// from the records taken when the drag began, the content stays put.
#include <glm/mat4x4.hpp>

#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/crop/crop_drag.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/crop_resize.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

// Takes the block's frame, crop, world matrix and camera matrix; false when
// the block has no frame or world matrix yet.
bool recordInitialState(entities::SceneEntitiesService& entities, ecs::Entity block) {
  auto& reg = entities.registry;
  const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(block);
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  // Both lookups are checked before the first write, so a failed call adds no partial set of
  // records.
  if (frame == nullptr || world == nullptr) return false;
  reg.emplaceOrReplace<InitialFrame>(block, InitialFrame{*frame});
  reg.emplaceOrReplace<InitialCrop>(block, InitialCrop{cropOf(reg, block)});
  reg.emplaceOrReplace<InitialLocalToWorld>(block, InitialLocalToWorld{world->value});
  reg.emplaceOrReplace<InitialWorldToScreen>(
      block, InitialWorldToScreen{scene::getCameraMatrix(entities, scene::getSceneOf(entities, block), ecs::nullEntity)});
  return true;
}

}  // namespace

// A Started call takes fresh records; other calls take them when one is missing. An Ended call
// does not look at drag: the last resize stands, the records go and a history step is requested.
// When recording fails, the call returns without a resize or a history step.
void resizeCropFrame(designblocks::DesignBlocksRegistry& blocks, entities::MainEntitiesService& main,
                     entities::SceneEntitiesService& entities, ecs::Entity block, DragState state,
                     const glm::vec2& drag, const glm::vec2& handle, bool wholeUnits, bool keepAspect) {
  auto& reg = entities.registry;
  const bool recorded = reg.allOf<InitialFrame, InitialCrop, InitialLocalToWorld, InitialWorldToScreen>(block);
  if ((state == DragState::Started || !recorded) && !recordInitialState(entities, block)) return;
  if (state != DragState::Ended) {
    const glm::mat4 world = reg.get<InitialLocalToWorld>(block).value;
    const glm::mat4 toScreen = reg.get<InitialWorldToScreen>(block).value;
    // The zero w makes drag a direction, so the translations in both matrices drop out. For a
    // block shown at twice its size, a drag of 10 on screen becomes 5 in block units.
    const glm::vec2 local{types::invertTransform(toScreen * world) * glm::vec4(drag, 0.0f, 0.0f)};
    // Passes the recorded frame and crop, not the current ones, so the steps of one drag do not
    // build on each other and drag has to be the whole travel since the start.
    resizeBlock(blocks, main, entities, designblocks::LaidOutScene::duringPass(reg), block, handle,
                reg.get<InitialFrame>(block).value, reg.get<InitialCrop>(block).value, world, toScreen, local,
                wholeUnits, keepAspect, true);
    return;
  }
  reg.remove<InitialFrame, InitialCrop, InitialLocalToWorld, InitialWorldToScreen>(block);
  requestCropHistoryStep(entities, block);
}

// Removes the records and editing tags without asking for a history step. It must accept a block
// that holds none of them, since the mode's cleanup can pass the same block twice.
void dropCropDragRecords(ecs::Registry& registry, ecs::Entity block) {
  registry.remove<InitialFrame, InitialCrop, InitialLocalToWorld, InitialWorldToScreen>(block);
  registry.remove<CropIsBeingEditedTag, TransformIsBeingEditedTag, PositionIsBeingEditedTag>(block);
}

}  // namespace qor::editor
