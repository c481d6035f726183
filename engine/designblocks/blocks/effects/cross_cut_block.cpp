/*
 * Saves and loads the cross-cut props of an entity and states how its image must be sampled. The
 * methods fetch the props from the scene's registry and pass them to two free functions, which
 * share one key table for writing and reading. A load changes the entity only once the document
 * has been read in full.
 */
#include "engine/designblocks/blocks/effects/cross_cut_block.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/effects/effect_enabled.h"
#include "engine/designblocks/blocks/effects/switchable_effect_form.h"
#include "engine/designblocks/base/render_block_components.h"

namespace qor::designblocks {

using namespace types::jsonfields;

void CrossCutBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<EffectBlockTag>(entities, entity);
}

// The answer holds for the type as a whole, so neither the entity nor its props are looked at.
bool CrossCutBlock::requiresNonMipmappedSampling(Entity /*entity*/, SceneEntitiesService& /*entities*/) const {
  return true;
}

void CrossCutBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                              Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  const CrossCut* crossCut = entities.registry.tryGet<CrossCut>(entity);
  writeCrossCut(archive, crossCut != nullptr ? *crossCut : CrossCut{},
                renderblocks::effectEnabled(entities, entity));
}

void CrossCutBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  // Starts from the entity's present props, or from defaults when it has none.
  CrossCut read = registry.allOf<CrossCut>(entity) ? registry.get<CrossCut>(entity) : CrossCut{};
  const std::optional<bool> enabled = readCrossCut(archive, read);
  // The flag is empty for documents older than version 2 and is passed on as such, so that case is
  // left to applyEffectEnabled.
  renderblocks::applyEffectEnabled(entities, entity, enabled);
  registry.emplaceOrReplace<CrossCut>(entity, read);
}

namespace {

// The effect's running time is saved along with its settings.
const FloatField<CrossCut> kCrossCutFields[] = {
    {"slices", &CrossCut::slices},
    {"offset", &CrossCut::offset},
    {"speedV", &CrossCut::speedV},
    {"time", &CrossCut::time},
};

}  // namespace

void writeCrossCut(Out& archive, const CrossCut& crossCut, bool enabled) {
  writeSwitchableFloats(archive, crossCut, enabled, kCrossCutVersion, kCrossCutFields);
}

std::optional<bool> readCrossCut(In& archive, CrossCut& crossCut) {
  return readSwitchableFloats(archive, crossCut, kCrossCutFields);
}

}  // namespace qor::designblocks
