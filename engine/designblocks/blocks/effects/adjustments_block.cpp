#include "engine/designblocks/blocks/effects/effect_maths.h"
#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/media_effect_animation_blocks.h"

namespace qor::designblocks {

void AdjustmentsBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<EffectBlockTag>(entities, entity);
}

bool AdjustmentsBlock::isNoOp(Entity entity, SceneEntitiesService& entities) const {
  const Adjustments* adjustments = entities.registry.tryGet<Adjustments>(entity);
  return adjustments == nullptr || effectmath::adjustmentsAreNoOp(*adjustments);
}

void AdjustmentsBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                 Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  const Adjustments* adjustments = entities.registry.tryGet<Adjustments>(entity);
  moreforms::writeAdjustments(archive, adjustments != nullptr ? *adjustments : Adjustments{},
                              renderblocks::effectEnabled(entities, entity));
}

void AdjustmentsBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                   Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  Adjustments read = registry.allOf<Adjustments>(entity) ? registry.get<Adjustments>(entity) : Adjustments{};
  const std::optional<bool> enabled = moreforms::readAdjustments(archive, read);
  renderblocks::applyEffectEnabled(entities, entity, enabled);
  registry.emplaceOrReplace<Adjustments>(entity, read);
}

}  // namespace qor::designblocks
