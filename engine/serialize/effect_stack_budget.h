// The budget of the effect stacks a document gives its blocks
// ("effects/maxPerBlock"), checked once they are read and before the
// engine's blocks change (read_block_budgets.h), and before a save writes
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/serialize/blocks_by_id.h"

namespace qor::serialize {

// The refusal of settings::checkEffectStackLength for the first of `blocks`
// (each named by the id its document gives it) whose effect stack passes
// the budget of `settings`; nothing when none does.
std::optional<Error> checkEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                       std::span<const BlocksById::Entry> blocks);

// The same for `written` (named by its entity, the id a document gives it).
std::optional<Error> checkWrittenEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                              std::span<const ecs::Entity> written);

}  // namespace qor::serialize
