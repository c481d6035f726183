// Whether a load takes the document a kept state of the scene registry
// holds, told at the cost of what changed: the check remembers the last
// state it passed for (the scene it wrote, the tree of the blocks it wrote
// and the settings it passed under), and for another state of the same
// scene under the same settings checks again only the blocks that differ
// between the two, the number of blocks and their tree told from the
// remembered one (WrittenTree). Wherever the shortcut does not tell, and for
// any refusal, the whole check runs, so that its answer and its words are
// those of serialize::checkBlocksToWrite.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/kept_state.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/type_id.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/serialize/written_tree.h"

namespace qor::serialize {

class KeptLoadCheck {
 public:
  // The blocks that may differ between `state` and the state last passed,
  // sorted: those changed since either (`sinceState`, the registry's
  // changedSince(state, ignored)). Nullopt where none is remembered or it is
  // no longer kept. Asked while the registry holds its own contents. The
  // `ignored` types hold nothing a document writes: neither what tells
  // whether it holds a block, nor a block's parent, nor anything budgeted.
  std::optional<std::vector<ecs::Entity>> changedSincePassed(const ecs::Registry& registry,
                                                             const std::vector<ecs::Entity>& sinceState,
                                                             std::span<const ecs::TypeId> ignored) const;

  // Whether a reader under `settings` takes the document of `scene` that a
  // save of `registry` (showing `state`) writes, as checkBlocksToWrite tells
  // of its blocks; `changed` as changedSincePassed gave it before the state
  // was put in place. `listed`, where given, holds the document's blocks
  // (sceneio::blocksToWrite), which are otherwise listed only where the
  // whole check runs.
  bool takes(const settings::QORSettings& settings, const ecs::Registry& registry, const ecs::KeptState& state,
             ecs::Entity scene, const std::vector<ecs::Entity>* listed,
             const std::optional<std::vector<ecs::Entity>>& changed);

  // `renewed` takes the place of `old`, whose document it holds (as
  // ISerializer::keptStateRenewed tells).
  void renewed(const ecs::KeptState& old, const ecs::KeptState& renewed) {
    if (passed_ && passed_->serial == old.serial()) passed_->serial = renewed.serial();
  }

 private:
  struct Passed {
    std::uint64_t serial = 0;
    settings::QORSettings settings;
    ecs::Entity scene = ecs::nullEntity;
    WrittenTree tree;
  };
  // Whether the document passes, told from the passed state's tree taken to
  // the blocks of `changed` (every other one the same as there), and from
  // the changed blocks the document holds.
  bool changedTake(const settings::QORSettings& settings, const ecs::Registry& registry,
                   const std::vector<ecs::Entity>& changed);

  // The whole check of `written`, the passed state's tree made of them.
  bool wholeTake(const settings::QORSettings& settings, const ecs::Registry& registry,
                 std::span<const ecs::Entity> written);

  std::optional<Passed> passed_;
};

}  // namespace qor::serialize
