#include "engine/serialize/effect_stack_budget.h"

#include <algorithm>
#include <cstddef>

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

// Whether no effect stack of the registry passes the budget (the longest
// does not), for blocks that hold most of them: then none of the blocks'
// does, and they are not looked at one by one.
bool allStacksWithinBudget(const settings::QORSettings& settings, const ecs::Registry& registry, std::size_t blocks) {
  const auto* stacks = registry.findStorage<designblocks::DesignBlockEffectsStack>();
  if (stacks == nullptr) return true;
  if (stacks->size() > 2 * blocks) return false;
  std::size_t longest = 0;
  for (std::size_t pos = 0; pos < stacks->size(); ++pos) longest = std::max(longest, stacks->valueRef(pos).effects.size());
  return !settings::checkEffectStackLength(settings, 0, longest);
}

}  // namespace

std::optional<Error> checkEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                       std::span<const BlocksById::Entry> blocks) {
  if (allStacksWithinBudget(settings, registry, blocks.size())) return std::nullopt;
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
