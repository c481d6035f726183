// Whether a load takes the document a kept state of the scene registry
// holds, told at the cost of what changed: the check remembers the last
// state it passed for (the blocks it wrote and the settings it passed
// under), and for another state under the same settings checks again only
// the blocks that differ between the two. The tree and the number of blocks
// are checked whole each time; wherever the shortcut does not tell, and for
// any refusal, the whole check runs, so that its answer and its words are
// those of serialize::checkBlocksToWrite.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_marks.h"
#include "engine/ecs/kept_state.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/type_id.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::serialize {

class KeptLoadCheck {
 public:
  // The blocks that may differ between `state` and the state last passed,
  // sorted: those changed since either (`sinceState`, the registry's
  // changedSince(state, ignored)). Nullopt where none is remembered or it is
  // no longer kept. Asked while the registry holds its own contents.
  std::optional<std::vector<ecs::Entity>> changedSincePassed(const ecs::Registry& registry,
                                                             const std::vector<ecs::Entity>& sinceState,
                                                             std::span<const ecs::TypeId> ignored) const;

  // Whether a reader under `settings` takes `written`, the blocks a save of
  // `registry` (showing `state`) writes, as checkBlocksToWrite tells;
  // `changed` as changedSincePassed gave it before the state was put in place.
  bool takes(const settings::QORSettings& settings, const ecs::Registry& registry, const ecs::KeptState& state,
             std::span<const ecs::Entity> written, const std::optional<std::vector<ecs::Entity>>& changed);

  // `renewed` takes the place of `old`, whose document it holds (as
  // ISerializer::keptStateRenewed tells).
  void renewed(const ecs::KeptState& old, const ecs::KeptState& renewed) {
    if (passed_ && passed_->serial == old.serial()) passed_->serial = renewed.serial();
  }

 private:
  struct Passed {
    std::uint64_t serial = 0;
    settings::QORSettings settings;
    ecs::EntityMarks written;
  };
  // Whether the blocks of `written` that differ from the passed state's
  // pass, where every other one was written and passed there.
  bool changedTake(const settings::QORSettings& settings, const ecs::Registry& registry,
                   std::span<const ecs::Entity> written, const std::vector<ecs::Entity>& changed,
                   ecs::EntityMarks& marks) const;

  std::optional<Passed> passed_;
};

}  // namespace qor::serialize
