#include "engine/designblocks/blocks/media_effect_animation_block_forms.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/media_effect_animation_blocks.h"
#include "engine/types/gradient.h"

namespace qor::designblocks {

void ConicalGradientBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<FillBlockTag>(entities, entity);
  entities.registry.emplaceOrReplace<types::GradientBase>(entity);
}

void ConicalGradientBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                     Entity entity) const {
  const auto& registry = services.get<SceneEntitiesService>().registry;
  const ConicalGradient* gradient = registry.tryGet<ConicalGradient>(entity);
  const types::GradientBase* stops = registry.tryGet<types::GradientBase>(entity);
  moreforms::writeConicalGradient(archive, gradient != nullptr ? *gradient : ConicalGradient{},
                                  stops != nullptr ? *stops : types::GradientBase{});
}

void ConicalGradientBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                       Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  ConicalGradient gradient = registry.allOf<ConicalGradient>(entity) ? registry.get<ConicalGradient>(entity)
                                                                     : ConicalGradient{};
  types::GradientBase stops;
  moreforms::readConicalGradient(archive, gradient, stops);
  renderblocks::propsForReading<types::GradientBase>(entities, entity).colorStops = std::move(stops.colorStops);
  registry.emplaceOrReplace<ConicalGradient>(entity, gradient);
}

}  // namespace qor::designblocks
