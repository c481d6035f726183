#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/shape_blocks.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

void addShapeRenderBlockComponents(SceneEntitiesService& entities, Entity entity) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  registry.getOrEmplace<ShapeBlockTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
}

void EllipseShapeBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addShapeRenderBlockComponents(entities, entity);
}

void EllipseShapeBlock::updateShapePath(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                        ShapePathRequest request) const {
  const float w = request.frame.dimensions.x;
  const float h = request.frame.dimensions.y;
  constexpr std::array<float, 4> parameters{0.0f, 0.0f, 0.0f, 0.0f};
  if (shapeCacheMatches(request.cache, "ellipse", w, h, 0, parameters, 4)) return;
  storeShapeCache(request.cache, "ellipse", w, h, 0, parameters, makeEllipseOutline(w, h));
}

void EllipseShapeBlock::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& archive,
                                  Entity /*entity*/) const {
  types::jsonfields::writeVersion(archive, 1);
}

void EllipseShapeBlock::deserialize(core::ServiceRegistry& /*services*/, cereal::JSONInputArchive& archive,
                                    Entity /*entity*/) const {
  types::jsonfields::readVersion(archive);
}

}  // namespace qor::designblocks
