// Changes of a block's crop as a whole: fitting the content to the frame,
// returning to the covering crop, and mirroring the content in place.
#include <cmath>
#include <limits>
#include <utility>

#include <glm/vec4.hpp>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_fit.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor {

namespace {

using types::Crop;

enum class CropAxis : std::uint8_t { Horizontal, Vertical };

// The scene entity that carries the block's history requests: the scene its
// SceneRef names. A block outside any scene asks for nothing.
void requestHistorySnapshot(ecs::Registry& registry, ecs::Entity block, const char* editName) {
  const auto* sceneRef = registry.tryGet<scene::SceneRef>(block);
  if (sceneRef == nullptr || !registry.valid(sceneRef->value)) return;
  const ecs::Entity sceneEntity = sceneRef->value;
  registry.getOrEmplace<editor::NeedsHistorySnapshotTag>(sceneEntity);
  registry.emplaceOrReplace<editor::HistoryEditName>(sceneEntity, editor::HistoryEditName{editName});
}

QORResult<void> flipCrop(QOR& api, Block block, CropAxis axis) {
  auto supported = api.supportsCrop(block);
  if (!supported.hasValue()) return supported.error();
  auto& services = api.getServices();
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, true);
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(e);
  if (frame == nullptr) return Error(ErrorId::BLOCK_NOT_LAID_OUT);
  const float w = frame->dimensions.x;
  const float h = frame->dimensions.y;

  const auto* current = registry.tryGet<Crop>(e);
  const Crop old = current ? *current : Crop{};
  // The content's far edge on the axis lands where its origin was: the
  // content covers the same area, mirrored along its own axis.
  const glm::vec4 corner = axis == CropAxis::Horizontal ? glm::vec4(w, 0.0f, 0.0f, 1.0f)
                                                       : glm::vec4(0.0f, h, 0.0f, 1.0f);
  const glm::vec4 p = designblocks::DesignBlockUtils::cropPlacement(old, w, h) * corner;
  Crop next = old;
  next.translationX = w != 0.0f ? p.x / w : p.x;
  next.translationY = h != 0.0f ? p.y / h : p.y;
  if (axis == CropAxis::Horizontal) {
    next.scaleX = -old.scaleX;
  } else {
    next.scaleY = -old.scaleY;
  }
  if (!layout::cropIsFinite(next)) return Error(ErrorId::BLOCK_NOT_LAID_OUT);

  if (registry.allOf<designblocks::Page>(e) &&
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).page.moveChildrenWhenCroppingFill) {
    designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
  }
  editor::setCropValue(services, entities, e, old, next);
  registry.getOrEmplace<types::ContentFillMode>(e, types::ContentFillMode::Crop);
  requestHistorySnapshot(registry, e,
                         axis == CropAxis::Horizontal ? "action.block.flipX" : "action.block.flipY");
  return {};
}

}  // namespace

QORResult<void> QOR::adjustCropToFillFrame(Block block, float minScaleRatio) {
  auto supported = supportsCrop(block);
  if (!supported.hasValue()) return supported.error();
  if (auto error = checkPermission(*this, block, "layer/crop")) return std::move(*error);
  if (!std::isfinite(minScaleRatio)) {
    return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(minScaleRatio)}});
  }
  auto& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity e = toEntity(block);
  registry.getOrEmplace<Crop>(e);
  const float ratio = designblocks::DesignBlockUtils::uniformScale(registry.get<Crop>(e));
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, true);
  if (!registry.allOf<designblocks::DesignBlockFrame>(e)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_BEFORE_ADJUST_CROP);
  // The minimum over a crop scaled to nothing is no bound: the covering
  // factor alone decides.
  float factor = minScaleRatio / ratio;
  if (!std::isfinite(factor)) factor = -1.0f;
  editor::adjustCropToFillFrame(services, entities, e, false, 1.0f, factor, -1.0f);
  if (registry.allOf<types::ContentFillMode>(e)) {
    registry.patch<types::ContentFillMode>(e, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
  return {};
}

QORResult<void> QOR::resetCrop(Block block) {
  auto supported = supportsCrop(block);
  if (!supported.hasValue()) return supported.error();
  if (auto error = checkPermission(*this, block, "layer/crop")) return std::move(*error);
  auto& services = getServices();
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, true);
  editor::applyContentFillMode(services, services.get<entities::SceneEntitiesService>(), toEntity(block),
                               types::ContentFillMode::Cover, false, false);
  return {};
}

QORResult<void> QOR::flipCropHorizontal(Block block) { return flipCrop(*this, block, CropAxis::Horizontal); }
QORResult<void> QOR::flipCropVertical(Block block) { return flipCrop(*this, block, CropAxis::Vertical); }

}  // namespace qor
