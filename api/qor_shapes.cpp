// Shapes: a design block points to a shape render block through its
// DesignBlockShape; these methods create shape blocks and read and replace
// the one a block uses.
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {


}  // namespace

QORResult<Block> QOR::createShape(const std::string& type) {
  auto& types = getServices().get<designblocks::DesignBlocksRegistry>();
  const std::string key = toShapeTypeURI(type);
  if (types.tryGet(key) == nullptr) return Error(ErrorId::BLOCK_UNKNOWN_SHAPE_TYPE, {{"type", key}});
  return static_cast<Block>(designblocks::DesignBlockActions::createBlock(getServices(), key));
}

QORResult<bool> QOR::supportsShape(Block block) {
  auto& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (!registry.allOf<designblocks::DesignBlockShape>(entity)) return false;
  if (registry.allOf<designblocks::PageTag>(entity)) {
    return settings::getSettings(services.get<entities::MainEntitiesService>().registry).page.allowShapeChange;
  }
  return true;
}

QORResult<Block> QOR::getShape(Block block) {
  const auto supported = supportsShape(block);
  if (!supported.hasValue() || !supported.value()) return Error(ErrorId::BLOCK_NO_SHAPE_PROPERTY);
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  return static_cast<Block>(entities.registry.get<designblocks::DesignBlockShape>(toEntity(block)).value);
}

QORResult<void> QOR::setShape(Block block, Block shape) {
  const auto supported = supportsShape(block);
  if (!supported.hasValue() || !supported.value()) return Error(ErrorId::BLOCK_NO_SHAPE_PROPERTY);
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity shapeEntity = toEntity(shape);
  if (!registry.valid(shapeEntity) || !registry.allOf<designblocks::ShapeBlockTag>(shapeEntity)) {
    return Error(ErrorId::BLOCK_SHAPE_NOT_VALID);
  }
  if (auto error = checkPermission(*this, block, "shape/change")) return std::move(*error);
  designblocks::DesignBlockActions::setShape(entities, toEntity(block), shapeEntity, false);
  return {};
}

QORResult<bool> QOR::isLineOrigin(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (registry.allOf<designblocks::RenderBlockTag>(entity)) return false;
  return registry.allOf<designblocks::LineOriginMarker>(entity);
}

}  // namespace qor
