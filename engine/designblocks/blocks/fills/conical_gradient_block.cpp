/*
 * Stores a conical gradient fill on its entity and moves it to and from JSON. The numbers live in
 * ConicalGradient and the colour stops in a separate GradientBase on the same entity, so saving
 * and loading handle two components. The block methods fetch or store those components, while the
 * two free functions deal only with the archive and plain values. Loading finishes reading before
 * it touches the registry.
 */
#include "engine/designblocks/blocks/fills/conical_gradient_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

void ConicalGradientBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<FillBlockTag>(entities, entity);
  entities.registry.emplaceOrReplace<types::GradientBase>(entity);
}

// Either component may be absent: a default-constructed value is written in its place, so the
// document has the same shape for every fill.
void ConicalGradientBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                     Entity entity) const {
  const auto& registry = services.get<SceneEntitiesService>().registry;
  const ConicalGradient* gradient = registry.tryGet<ConicalGradient>(entity);
  const types::GradientBase* stops = registry.tryGet<types::GradientBase>(entity);
  writeConicalGradient(archive, gradient != nullptr ? *gradient : ConicalGradient{},
                       stops != nullptr ? *stops : types::GradientBase{});
}

void ConicalGradientBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                       Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  // The copy starts from the fill's present props, so a field the reader doesn't set keeps its
  // value.
  ConicalGradient gradient = registry.allOf<ConicalGradient>(entity) ? registry.get<ConicalGradient>(entity)
                                                                     : ConicalGradient{};
  types::GradientBase stops;
  readConicalGradient(archive, gradient, stops);
  // Reached only when the whole document was read. An exception from the line above leaves both
  // components of the entity untouched.
  renderblocks::propsForReading<types::GradientBase>(entities, entity).colorStops = std::move(stops.colorStops);
  registry.emplaceOrReplace<ConicalGradient>(entity, gradient);
}

void writeConicalGradient(Out& archive, const ConicalGradient& gradient, const types::GradientBase& stops) {
  writeVersion(archive, kConicalGradientVersion);
  // The name applies to the node started next, so it has to be set before startNode, and each
  // startNode needs its finishNode before a sibling is written.
  archive.setNextName("gradient");
  archive.startNode();
  types::serializeGradientColorStops(archive, stops);
  archive.finishNode();
  archive.setNextName("centerPoint");
  archive.startNode();
  types::serializeVec2(archive, glm::vec2(gradient.centerPointX, gradient.centerPointY));
  archive.finishNode();
}

void readConicalGradient(In& archive, ConicalGradient& gradient, types::GradientBase& stops) {
  readVersion(archive);
  // Starts empty instead of copying the caller's stops, so none of the old ones can survive the
  // read.
  std::vector<types::GradientColorStop> nextStops;
  readNode(archive, "gradient", [&] {
    readVersion(archive);
    guardKind("colorStops", [&] { types::deserializeGradientColorStops(archive, nextStops); });
  });
  ConicalGradient next = gradient;
  readNode(archive, "centerPoint", [&] {
    readVersion(archive);
    next.centerPointX = readFloat(archive, "x");
    next.centerPointY = readFloat(archive, "y");
  });
  // Nothing after this point reads the archive, so the two outputs change together or not at all.
  stops.colorStops = std::move(nextStops);
  gradient = next;
}

}  // namespace qor::designblocks
