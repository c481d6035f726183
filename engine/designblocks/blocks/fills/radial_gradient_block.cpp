/*
 * Saves, loads and checks radial gradient fills, using the helpers defined beside the linear
 * gradient. The centre and radius live in RadialGradient and the colour stops in GradientBase, so
 * both components have to be kept in step when a document is read.
 */
#include <cereal/archives/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/fills/gradient_document.h"
#include "engine/types/json_fields.h"
#include "engine/types/gradient.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

void RadialGradientBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addGradientComponents(entities, entity);
}

std::shared_ptr<compute::IShader> RadialGradientBlock::makeFillShader(Entity entity, core::ServiceRegistry& services,
                                                                      FillRenderContext& context) const {
  // The shader itself is made by the renderer from radialGradientGeometry
  // and the stops; here only the fill that cannot paint is answered.
  gradientPaintsNothing(services.get<SceneEntitiesService>(), entity, context);
  // The result is null in either case; a gradient without stops is reported by context.skipFill
  // alone.
  return nullptr;
}

void RadialGradientBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                    Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  // RadialGradient must already be on the entity, while missing stops are tolerated and written as
  // a default.
  const auto& props = entities.registry.get<RadialGradient>(entity);
  types::jsonfields::writeVersion(archive, 1);
  writeGradientStops(archive, entities, entity);
  writePoint(archive, "centerPoint", props.centerPointX, props.centerPointY);
  types::jsonfields::writeFloat(archive, "radius", props.radius);
}

void RadialGradientBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                      Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  RadialGradient props = registry.allOf<RadialGradient>(entity) ? registry.get<RadialGradient>(entity) : RadialGradient{};
  types::jsonfields::readVersion(archive);
  // Stops and props are local copies of the current state. All reads go into them, and the
  // registry is written only after the last one, so a read that throws leaves the fill unchanged.
  std::vector<types::GradientColorStop> stops;
  if (const auto* base = registry.tryGet<types::GradientBase>(entity)) stops = base->colorStops;
  types::jsonfields::readNode(archive, "gradient", [&] {
    types::jsonfields::readVersion(archive);
    types::jsonfields::guardKind("colorStops", [&] { types::deserializeGradientColorStops(archive, stops); });
  });
  readPoint(archive, "centerPoint", props.centerPointX, props.centerPointY);
  // The radius is a plain float beside the "centerPoint" node, not inside it, matching serialize.
  props.radius = types::jsonfields::readFloat(archive, "radius");
  registry.getOrEmplace<types::GradientBase>(entity);
  registry.get<types::GradientBase>(entity).colorStops = std::move(stops);
  registry.emplaceOrReplace<RadialGradient>(entity, props);
}

}  // namespace qor::designblocks
