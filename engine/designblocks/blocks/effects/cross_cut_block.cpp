#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/media_effect_animation_blocks.h"

namespace qor::designblocks {

void CrossCutBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<EffectBlockTag>(entities, entity);
}

bool CrossCutBlock::requiresNonMipmappedSampling(Entity /*entity*/, SceneEntitiesService& /*entities*/) const {
  return true;
}

void CrossCutBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                              Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  const CrossCut* crossCut = entities.registry.tryGet<CrossCut>(entity);
  moreforms::writeCrossCut(archive, crossCut != nullptr ? *crossCut : CrossCut{},
                           renderblocks::effectEnabled(entities, entity));
}

void CrossCutBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  CrossCut read = registry.allOf<CrossCut>(entity) ? registry.get<CrossCut>(entity) : CrossCut{};
  const std::optional<bool> enabled = moreforms::readCrossCut(archive, read);
  renderblocks::applyEffectEnabled(entities, entity, enabled);
  registry.emplaceOrReplace<CrossCut>(entity, read);
}

}  // namespace qor::designblocks
