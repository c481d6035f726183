#include "engine/operations/block_crop.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_fit.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/laid_out_reads.h"

namespace qor::operations {

namespace {

using types::Crop;

// The scene entity that carries the block's history requests: the scene its
// SceneRef names. A block outside any scene asks for nothing.
void requestHistorySnapshot(ecs::Registry& registry, ecs::Entity block, const char* editName) {
  const auto* sceneRef = registry.tryGet<scene::SceneRef>(block);
  if (sceneRef == nullptr || !registry.valid(sceneRef->value)) return;
  const ecs::Entity sceneEntity = sceneRef->value;
  registry.getOrEmplace<editor::NeedsHistorySnapshotTag>(sceneEntity);
  registry.emplaceOrReplace<editor::HistoryEditName>(sceneEntity, editor::HistoryEditName{editName});
}

// The crop mirrored along the axis in a w x h frame: the content's far edge
// on the axis lands where its origin was, so the content covers the same
// area, mirrored along its own axis.
Crop mirroredCrop(const Crop& old, Axis axis, float w, float h) {
  const glm::vec4 corner = axis == Axis::X ? glm::vec4(w, 0.0f, 0.0f, 1.0f) : glm::vec4(0.0f, h, 0.0f, 1.0f);
  const glm::vec4 p = designblocks::DesignBlockUtils::cropPlacement(old, w, h) * corner;
  Crop next = old;
  next.translationX = w != 0.0f ? p.x / w : p.x;
  next.translationY = h != 0.0f ? p.y / h : p.y;
  if (axis == Axis::X) {
    next.scaleX = -old.scaleX;
  } else {
    next.scaleY = -old.scaleY;
  }
  return next;
}

}  // namespace

Result<void> adjustCropToFillFrame(core::ServiceRegistry& services, ecs::Entity block, float minScaleRatio) {
  if (auto error = checkCropWritable(services, block, "adjustCropToFillFrame")) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/crop")) return std::move(*error);
  if (!std::isfinite(minScaleRatio)) {
    return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(minScaleRatio)}});
  }
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  registry.getOrEmplace<Crop>(block);
  const float ratio = designblocks::DesignBlockUtils::uniformScale(registry.get<Crop>(block));
  QOR_TRY(const LaidOutFrame laidOut,
          laidOutFrame(services, block, true, ErrorId::BLOCK_NOT_LAID_OUT_BEFORE_ADJUST_CROP));
  // The minimum over a crop scaled to nothing is no bound: the covering
  // factor alone decides.
  float factor = minScaleRatio / ratio;
  if (!std::isfinite(factor)) factor = -1.0f;
  editor::adjustCropToFillFrame(services, entities, designblocks::LaidOutScene(laidOut.fresh, registry), block, false,
                                1.0f, factor, -1.0f);
  if (registry.allOf<types::ContentFillMode>(block)) {
    registry.patch<types::ContentFillMode>(block, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
  return {};
}

Result<void> resetCrop(core::ServiceRegistry& services, ecs::Entity block) {
  auto supported = supportsCrop(services, block);
  if (!supported.hasValue()) return std::move(supported).error();
  if (auto error = checkScope(services, block, "layer/crop")) return std::move(*error);
  // The fit reads the frame in its own pass; nothing derived is read after it.
  QOR_TRY_VOID(fitContentFill(services, block, types::ContentFillMode::Cover, false, false));
  return {};
}

Result<entities::UpToDate> fitContentFill(core::ServiceRegistry& services, ecs::Entity block,
                                          types::ContentFillMode mode, bool keepFlip, bool keepRotation) {
  QOR_TRY(entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
  auto& entities = services.get<entities::SceneEntitiesService>();
  editor::applyContentFillMode(services, entities, designblocks::LaidOutScene(fresh, entities.registry), block, mode,
                               keepFlip, keepRotation);
  return fresh;
}

Result<void> flipCrop(core::ServiceRegistry& services, ecs::Entity block, Axis axis) {
  if (auto error = checkCropWritable(services, block, axis == Axis::X ? "flipCropHorizontal" : "flipCropVertical")) {
    return std::move(*error);
  }
  QOR_TRY(const LaidOutFrame laidOut, laidOutFrame(services, block, true, ErrorId::BLOCK_NOT_LAID_OUT));
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const auto* current = registry.tryGet<Crop>(block);
  const Crop old = current ? *current : Crop{};
  const Crop next = mirroredCrop(old, axis, laidOut.frame.dimensions.x, laidOut.frame.dimensions.y);
  if (!layout::cropIsFinite(next)) return Error(ErrorId::BLOCK_NOT_LAID_OUT);
  // The children of a page follow its frame as the pass above laid it out.
  editor::setCropValue(services, entities, designblocks::LaidOutScene(laidOut.fresh, registry), block, old, next);
  registry.getOrEmplace<types::ContentFillMode>(block, types::ContentFillMode::Crop);
  requestHistorySnapshot(registry, block, axis == Axis::X ? "action.block.flipX" : "action.block.flipY");
  return {};
}

}  // namespace qor::operations
