/*
 * Reads and replaces the shape entity that a block's DesignBlockShape refers to. supportsShape is
 * the gate: getShape and setShape ask it through shapeSupported before they go on to the
 * component, the new shape or the scope. isLineOrigin stands apart and only tests tags.
 */
#include "engine/operations/block_shapes.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/operations/block_checks.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

bool shapeSupported(core::ServiceRegistry& services, ecs::Entity block) {
  // An error counts as no support, so getShape and setShape answer an unknown block with
  // BLOCK_NO_SHAPE_PROPERTY and not with the block check's own error.
  const auto supported = supportsShape(services, block);
  return supported.hasValue() && supported.value();
}

}  // namespace

Result<bool> supportsShape(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (!registry.allOf<designblocks::DesignBlockShape>(block)) return false;
  if (registry.allOf<designblocks::PageTag>(block)) {
    // Read on each call, so a changed setting applies to pages at once, although their shape
    // component stays.
    return settings::getSettings(services.get<entities::MainEntitiesService>().registry).page.allowShapeChange;
  }
  return true;
}

Result<ecs::Entity> getShape(core::ServiceRegistry& services, ecs::Entity block) {
  if (!shapeSupported(services, block)) return Error(ErrorId::BLOCK_NO_SHAPE_PROPERTY);
  // get needs no null test here, because support is reported only for a block that carries the
  // component.
  return services.get<entities::SceneEntitiesService>().registry.get<designblocks::DesignBlockShape>(block).value;
}

Result<void> setShape(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity shape) {
  if (!shapeSupported(services, block)) return Error(ErrorId::BLOCK_NO_SHAPE_PROPERTY);
  auto& entities = services.get<entities::SceneEntitiesService>();
  // Liveness is tested first, so that the tag is only looked up on a live entity.
  if (!entities.registry.valid(shape) || !entities.registry.allOf<designblocks::ShapeBlockTag>(shape)) {
    return Error(ErrorId::BLOCK_SHAPE_NOT_VALID);
  }
  // Comes after the shape test, so an invalid shape is reported even when the scope would refuse
  // the change.
  if (auto error = checkScope(services, block, "shape/change")) return std::move(*error);
  designblocks::DesignBlockActions::setShape(entities, block, shape, false);
  return {};
}

Result<bool> isLineOrigin(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (entities.registry.allOf<designblocks::RenderBlockTag>(block)) return false;
  return entities.registry.allOf<designblocks::LineOriginMarker>(block);
}

}  // namespace qor::operations
