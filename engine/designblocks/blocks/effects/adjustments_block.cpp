/*
 * Saves and loads the adjustment sliders of an entity and reports when they would change nothing.
 * The block's methods reach the scene's registry through the services, and the two free functions
 * at the end turn one Adjustments value into JSON and back through a single key table. Loading
 * works on a copy, which goes back to the entity only after the whole read has succeeded.
 */
#include "engine/designblocks/blocks/effects/adjustments_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/effect_enabled.h"
#include "engine/designblocks/blocks/effects/effect_maths.h"
#include "engine/designblocks/blocks/effects/switchable_effect_form.h"
#include "engine/designblocks/base/render_block_components.h"

namespace qor::designblocks {

using namespace types::jsonfields;

void AdjustmentsBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<EffectBlockTag>(entities, entity);
}

// An entity without the component counts as a no-op, just like one whose sliders pass
// adjustmentsAreNoOp.
bool AdjustmentsBlock::isNoOp(Entity entity, SceneEntitiesService& entities) const {
  const Adjustments* adjustments = entities.registry.tryGet<Adjustments>(entity);
  return adjustments == nullptr || effectmath::adjustmentsAreNoOp(*adjustments);
}

void AdjustmentsBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                 Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  const Adjustments* adjustments = entities.registry.tryGet<Adjustments>(entity);
  // A missing component is written as default props, so the document has its full form either way.
  writeAdjustments(archive, adjustments != nullptr ? *adjustments : Adjustments{},
                   renderblocks::effectEnabled(entities, entity));
}

void AdjustmentsBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                   Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  Adjustments read = registry.allOf<Adjustments>(entity) ? registry.get<Adjustments>(entity) : Adjustments{};
  // This can throw, so it runs before the registry is touched: a failed read changes neither the
  // enabled state nor the props.
  const std::optional<bool> enabled = readAdjustments(archive, read);
  renderblocks::applyEffectEnabled(entities, entity, enabled);
  registry.emplaceOrReplace<Adjustments>(entity, read);
}

namespace {

// One table serves both directions, so renaming a key here also stops documents saved under the
// old key from being read.
const FloatField<Adjustments> kAdjustmentsFields[] = {
    {"brightness", &Adjustments::brightness}, {"saturation", &Adjustments::saturation},
    {"exposure", &Adjustments::exposure},     {"contrast", &Adjustments::contrast},
    {"gamma", &Adjustments::gamma},           {"shadows", &Adjustments::shadows},
    {"highlights", &Adjustments::highlights}, {"whites", &Adjustments::whites},
    {"blacks", &Adjustments::blacks},         {"clarity", &Adjustments::clarity},
    {"temperature", &Adjustments::temperature}, {"sharpness", &Adjustments::sharpness},
};

}  // namespace

void writeAdjustments(Out& archive, const Adjustments& adjustments, bool enabled) {
  writeSwitchableFloats(archive, adjustments, enabled, kAdjustmentsVersion, kAdjustmentsFields);
}

std::optional<bool> readAdjustments(In& archive, Adjustments& adjustments) {
  return readSwitchableFloats(archive, adjustments, kAdjustmentsFields);
}

}  // namespace qor::designblocks
