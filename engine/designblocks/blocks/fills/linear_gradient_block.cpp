/*
 * Saves, loads and checks linear gradient fills, and holds helpers that the radial gradient, pixel
 * stream and video fills call as well. A gradient is split over two components of one entity:
 * LinearGradient has the end points, GradientBase the colour stops shared with the radial kind.
 * Both are therefore written and read together, in a JSON object that nests the stops and each
 * point under their own node. makeFillShader builds no shader and answers through the render
 * context instead.
 */
#include <cereal/archives/json.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/fills/gradient_document.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

void addFillRenderBlockComponents(SceneEntitiesService& entities, Entity entity) {
  auto& registry = entities.registry;
  registry.getOrEmplace<RenderBlockTag>(entity);
  // The tags are kept if already present, but the connections are replaced, so calling this again
  // on a fill resets them.
  registry.getOrEmplace<FillBlockTag>(entity);
  registry.emplaceOrReplace<RenderBlockConnections>(entity);
}

void addGradientComponents(SceneEntitiesService& entities, Entity entity) {
  addFillRenderBlockComponents(entities, entity);
  entities.registry.emplaceOrReplace<types::GradientBase>(entity);
}

// A missing GradientBase counts the same as an empty stop list. skipFill is only ever set here,
// never cleared, so a gradient with stops leaves the caller's value alone.
bool gradientPaintsNothing(SceneEntitiesService& entities, Entity entity, FillRenderContext& context) {
  const auto* stops = entities.registry.tryGet<types::GradientBase>(entity);
  if (stops != nullptr && !stops->colorStops.empty()) return false;
  // Without a colour there is no valid gradient: the fill paints nothing.
  context.skipFill = true;
  return true;
}

void writeGradientStops(cereal::JSONOutputArchive& archive, const SceneEntitiesService& entities, Entity entity) {
  const auto* base = entities.registry.tryGet<types::GradientBase>(entity);
  // Falls back to a default GradientBase, so the "gradient" node is written even for an entity
  // without stops.
  const types::GradientBase stops = base != nullptr ? *base : types::GradientBase{};
  types::jsonfields::writeNode(archive, "gradient", [&] { types::serializeGradientColorStops(archive, stops); });
}

void writePoint(cereal::JSONOutputArchive& archive, const char* name, float x, float y) {
  types::jsonfields::writeNode(archive, name, [&] {
    types::jsonfields::writeVersion(archive, 1);
    types::jsonfields::writeFloat(archive, "x", x);
    types::jsonfields::writeFloat(archive, "y", y);
  });
}

// x and y are assigned one after the other, so a failure on "y" leaves a new x beside the old y.
// Callers pass fields of a local copy for that reason.
void readPoint(cereal::JSONInputArchive& archive, const char* name, float& x, float& y) {
  types::jsonfields::readNode(archive, name, [&] {
    types::jsonfields::readVersion(archive);
    x = types::jsonfields::readFloat(archive, "x");
    y = types::jsonfields::readFloat(archive, "y");
  });
}

void LinearGradientBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addGradientComponents(entities, entity);
}

std::shared_ptr<compute::IShader> LinearGradientBlock::makeFillShader(Entity entity, core::ServiceRegistry& services,
                                                                      FillRenderContext& context) const {
  // The shader itself is made by the renderer from linearGradientGeometry
  // and the stops; here only the fill that cannot paint is answered.
  gradientPaintsNothing(services.get<SceneEntitiesService>(), entity, context);
  // Null is returned whether or not the gradient can paint; the answer travels in
  // context.skipFill, which is why the bool above is dropped.
  return nullptr;
}

void LinearGradientBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                    Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  // There is no branch for an absent LinearGradient, so the entity must already have one;
  // addComponents above does not attach it.
  const auto& props = entities.registry.get<LinearGradient>(entity);
  types::jsonfields::writeVersion(archive, 1);
  writeGradientStops(archive, entities, entity);
  writePoint(archive, "startPoint", props.startPointX, props.startPointY);
  writePoint(archive, "endPoint", props.endPointX, props.endPointY);
}

void LinearGradientBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                      Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  LinearGradient props = registry.allOf<LinearGradient>(entity) ? registry.get<LinearGradient>(entity) : LinearGradient{};
  types::jsonfields::readVersion(archive);
  // Everything is read before anything is stored, so a failing document
  // leaves the fill as it was.
  std::vector<types::GradientColorStop> stops;
  if (const auto* base = registry.tryGet<types::GradientBase>(entity)) stops = base->colorStops;
  types::jsonfields::readNode(archive, "gradient", [&] {
    types::jsonfields::readVersion(archive);
    types::jsonfields::guardKind("colorStops", [&] { types::deserializeGradientColorStops(archive, stops); });
  });
  readPoint(archive, "startPoint", props.startPointX, props.startPointY);
  readPoint(archive, "endPoint", props.endPointX, props.endPointY);
  // Makes sure the component exists before the plain get. Only colorStops is overwritten, so
  // anything else in GradientBase keeps its value.
  registry.getOrEmplace<types::GradientBase>(entity);
  registry.get<types::GradientBase>(entity).colorStops = std::move(stops);
  registry.emplaceOrReplace<LinearGradient>(entity, props);
}

}  // namespace qor::designblocks
