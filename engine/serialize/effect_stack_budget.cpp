#include "engine/serialize/effect_stack_budget.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/settings/effect_stack_limit.h"
#include "engine/settings/settings_access.h"
#include "engine/types/json_forms.h"

namespace qor::serialize {

void checkEffectStacks(core::ServiceRegistry& services, const ecs::Registry& registry,
                       const BlocksById& byId) {
  auto* main = services.getService<entities::MainEntitiesService>();
  if (main == nullptr) return;
  const settings::QORSettings& settings = settings::getSettings(main->registry);
  for (const auto& [id, block] : byId) {
    const auto* stack = registry.tryGet<designblocks::DesignBlockEffectsStack>(block);
    if (stack == nullptr) continue;
    if (auto refused = settings::checkEffectStackLength(settings, id, stack->effects.size())) {
      throw types::JsonFormError(std::move(*refused));
    }
  }
}

std::optional<Error> checkWrittenEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                              std::span<const ecs::Entity> written) {
  for (const ecs::Entity block : written) {
    const auto* stack = registry.tryGet<designblocks::DesignBlockEffectsStack>(block);
    if (stack == nullptr) continue;
    if (auto refused = settings::checkEffectStackLength(settings, ecs::toIntegral(block), stack->effects.size())) {
      return refused;
    }
  }
  return std::nullopt;
}

}  // namespace qor::serialize
