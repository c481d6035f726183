#include "engine/serialize/kept_load_check.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/serialize/block_budget.h"
#include "engine/serialize/read_block_budgets.h"
#include "engine/utils/abort.h"

namespace qor::serialize {

std::optional<std::vector<ecs::Entity>> KeptLoadCheck::changedSincePassed(const ecs::Registry& registry,
                                                                          const std::vector<ecs::Entity>& sinceState,
                                                                          std::span<const ecs::TypeId> ignored) const {
  if (!passed_) return std::nullopt;
  const ecs::KeptState* then = registry.keptState(passed_->serial);
  if (then == nullptr) return std::nullopt;
  std::optional<std::vector<ecs::Entity>> sincePassed = registry.changedSince(*then, ignored);
  if (!sincePassed) return std::nullopt;
  std::vector<ecs::Entity> both;
  both.reserve(sinceState.size() + sincePassed->size());
  std::set_union(sinceState.begin(), sinceState.end(), sincePassed->begin(), sincePassed->end(),
                 std::back_inserter(both));
  return both;
}

bool KeptLoadCheck::changedTake(const settings::QORSettings& settings, const ecs::Registry& registry,
                                std::span<const ecs::Entity> written, const std::vector<ecs::Entity>& changed,
                                ecs::EntityMarks& marks) const {
  if (checkWrittenBlocks(settings, registry, written)) return false;
  // A block the passed state did not write was not checked there: unless
  // it changed, only the whole check tells.
  marks.start();
  for (const ecs::Entity block : written) {
    marks.mark(block);
    if (!passed_->written.marked(block) && !std::binary_search(changed.begin(), changed.end(), block)) return false;
  }
  std::vector<BlocksById::Entry> blocks;
  for (const ecs::Entity block : changed) {
    if (marks.marked(block)) blocks.push_back({ecs::toIntegral(block), block});
  }
  return !checkReadBlocks(settings, registry, blocks);
}

bool KeptLoadCheck::takes(const settings::QORSettings& settings, const ecs::Registry& registry,
                          const ecs::KeptState& state, std::span<const ecs::Entity> written,
                          const std::optional<std::vector<ecs::Entity>>& changed) {
  ecs::EntityMarks marks;
  if (changed && passed_ && passed_->settings == settings && changedTake(settings, registry, written, *changed, marks)) {
#ifndef NDEBUG
    if (checkBlocksToWrite(settings, registry, written)) {
      utils::abortWithMessage("A kept state told to load from its {} changed blocks is refused by a load",
                              changed->size());
    }
#endif
    passed_->serial = state.serial();
    passed_->written = std::move(marks);
    return true;
  }
  if (checkBlocksToWrite(settings, registry, written)) {
    passed_.reset();
    return false;
  }
  marks.start();
  for (const ecs::Entity block : written) marks.mark(block);
  passed_ = Passed{state.serial(), settings, std::move(marks)};
  return true;
}

}  // namespace qor::serialize
