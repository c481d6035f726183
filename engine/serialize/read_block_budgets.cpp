/*
 * Runs the separate budget checks in a fixed order and passes on the first refusal, changing no
 * block. The check before a write ends in the check for reading, so both hold strings, effect
 * stacks and lists to the same limits.
 */
#include "engine/serialize/read_block_budgets.h"

#include <vector>

#include "engine/designblocks/registration/string_budgets.h"
#include "engine/serialize/block_budget.h"
#include "engine/serialize/effect_stack_budget.h"
#include "engine/serialize/list_budget.h"

namespace qor::serialize {

std::optional<Error> checkReadBlocks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                     std::span<const BlocksById::Entry> blocks) {
  // The string check takes bare entities, while the two after it take the entries with their ids.
  std::vector<ecs::Entity> entities;
  entities.reserve(blocks.size());
  for (const BlocksById::Entry& entry : blocks) entities.push_back(entry.block);
  if (auto refused = designblocks::checkLoadedStrings(registry, entities, settings)) return refused;
  if (auto refused = checkEffectStacks(settings, registry, blocks)) return refused;
  return checkReadBlockLists(settings, registry, blocks);
}

std::optional<Error> checkBlocksToWrite(const settings::QORSettings& settings, const ecs::Registry& registry,
                                        std::span<const ecs::Entity> written) {
  // Comes before the entry list is built, so a refusal here costs no copy of the blocks.
  if (auto refused = checkWrittenBlocks(settings, registry, written)) return refused;
  std::vector<BlocksById::Entry> blocks;
  blocks.reserve(written.size());
  for (const ecs::Entity block : written) blocks.push_back({ecs::toIntegral(block), block});
  return checkReadBlocks(settings, registry, blocks);
}

}  // namespace qor::serialize
