#include "engine/serialize/effect_stack_budget.h"

#include "engine/model/designblocks/render_blocks.h"
#include "engine/settings/effect_stack_limit.h"

namespace qor::serialize {

namespace {

std::optional<Error> checkStackOf(const settings::QORSettings& settings, const ecs::Registry& registry,
                                  std::uint32_t id, ecs::Entity block) {
  const auto* stack = registry.tryGet<designblocks::DesignBlockEffectsStack>(block);
  if (stack == nullptr) return std::nullopt;
  return settings::checkEffectStackLength(settings, id, stack->effects.size());
}

}  // namespace

std::optional<Error> checkEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                       std::span<const BlocksById::Entry> blocks) {
  for (const BlocksById::Entry& entry : blocks) {
    if (auto refused = checkStackOf(settings, registry, entry.id, entry.block)) return refused;
  }
  return std::nullopt;
}

std::optional<Error> checkWrittenEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                              std::span<const ecs::Entity> written) {
  for (const ecs::Entity block : written) {
    if (auto refused = checkStackOf(settings, registry, ecs::toIntegral(block), block)) return refused;
  }
  return std::nullopt;
}

}  // namespace qor::serialize
