/*
 * Tells whether a load would take a saved scene, looking again only at changed blocks where an
 * earlier pass allows it. changedSincePassed gathers those blocks, takes hands them to
 * changedTake, and wholeTake runs where that shortcut is closed or refuses. All of them share
 * `passed_`, which outlives a call to takes only when the check passed. Debug builds run the whole
 * check beside the shortcut and abort when the two disagree.
 */
#include "engine/serialize/kept_load_check.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/serialize/block_budget.h"
#include "engine/serialize/read_block_budgets.h"
#include "engine/serialize/scene_document_writing.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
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
  // A block missing from both lists is the same in both states, so the union covers every
  // difference between them. Both inputs must be sorted; {2, 5} and {5, 9} give {2, 5, 9}.
  std::set_union(sinceState.begin(), sinceState.end(), sincePassed->begin(), sincePassed->end(),
                 std::back_inserter(both));
  return both;
}

// Needs `passed_` set, with the same scene and settings, which takes tests first. Returning false
// may leave the remembered tree already changed; takes then has wholeTake make it again.
bool KeptLoadCheck::changedTake(const settings::QORSettings& settings, const ecs::Registry& registry,
                                const std::vector<ecs::Entity>& changed) {
  std::vector<ecs::Entity> held;
  const auto writes = [&](ecs::Entity e) { return editor::sceneio::isBlockToWrite(registry, passed_->scene, e); };
  if (!passed_->tree.change(registry, changed, settings::hierarchyDepthLimit(settings), writes, held)) return false;
  // Comes after the tree's change, so that the count is that of the new document and not of the
  // one passed before.
  if (settings::checkSettingLimit(settings.documents.maxBlocks, "documents/maxBlocks", "The number of blocks",
                                  static_cast<std::int64_t>(passed_->tree.count()))) {
    return false;
  }
  std::vector<BlocksById::Entry> blocks;
  blocks.reserve(held.size());
  for (const ecs::Entity block : held) blocks.push_back({ecs::toIntegral(block), block});
  // Only the changed blocks the document holds are budgeted: the others passed under equal
  // settings and have not changed since.
  return !checkReadBlocks(settings, registry, blocks);
}

bool KeptLoadCheck::takes(const settings::QORSettings& settings, const ecs::Registry& registry,
                          const ecs::KeptState& state, ecs::Entity scene, const std::vector<ecs::Entity>* listed,
                          const std::optional<std::vector<ecs::Entity>>& changed) {
  // changedTake stands last because it reads `passed_` and alters its tree, so the cheaper
  // conditions must hold before it runs.
  if (changed && passed_ && passed_->settings == settings && passed_->scene == scene &&
      changedTake(settings, registry, *changed)) {
#ifndef NDEBUG
    const std::vector<ecs::Entity> written = listed != nullptr ? *listed : editor::sceneio::blocksToWrite(registry, scene);
    if (checkBlocksToWrite(settings, registry, written)) {
      utils::abortWithMessage("A kept state told to load from its {} changed blocks is refused by a load",
                              changed->size());
    }
    if (!passed_->tree.tells(registry, written, settings::hierarchyDepthLimit(settings))) {
      utils::abortWithMessage("The tree of a kept state told from its {} changed blocks is not that of its {} blocks",
                              changed->size(), written.size());
    }
#endif
    // Scene and settings were found equal and the tree is already brought up to date, so only the
    // serial moves on.
    passed_->serial = state.serial();
    return true;
  }
  // Declared out here so that the span below still has its blocks when wholeTake reads them.
  std::vector<ecs::Entity> listedHere;
  if (listed == nullptr) listedHere = editor::sceneio::blocksToWrite(registry, scene);
  const std::span<const ecs::Entity> written = listed != nullptr ? *listed : listedHere;
  // The tree's slots are made again in the room of the last one.
  if (!passed_) passed_.emplace();
  if (!wholeTake(settings, registry, written)) {
    // A refused document must not serve as the base of a later shortcut, so the next call runs the
    // whole check again.
    passed_.reset();
    return false;
  }
  passed_->serial = state.serial();
  passed_->settings = settings;
  passed_->scene = scene;
  return true;
}

bool KeptLoadCheck::wholeTake(const settings::QORSettings& settings, const ecs::Registry& registry,
                              std::span<const ecs::Entity> written) {
  // A tree made holds no block beyond the depth limit: the number of blocks
  // and each one's budgets are left. Where none is made, the whole check
  // tells the tree too.
  const bool made = passed_->tree.make(registry, written, settings::hierarchyDepthLimit(settings));
  bool takes = false;
  if (made) {
    std::vector<BlocksById::Entry> blocks;
    blocks.reserve(written.size());
    for (const ecs::Entity block : written) blocks.push_back({ecs::toIntegral(block), block});
    takes = !settings::checkSettingLimit(settings.documents.maxBlocks, "documents/maxBlocks", "The number of blocks",
                                         static_cast<std::int64_t>(written.size())) &&
            !checkReadBlocks(settings, registry, blocks);
  } else {
    takes = !checkBlocksToWrite(settings, registry, written);
  }
#ifndef NDEBUG
  // Compared only where a tree was made; otherwise `takes` already is the whole check's answer.
  if (made && takes != !checkBlocksToWrite(settings, registry, written)) {
    utils::abortWithMessage("A load check of {} blocks told from their tree differs from the whole check",
                            written.size());
  }
#endif
  return takes;
}

}  // namespace qor::serialize
