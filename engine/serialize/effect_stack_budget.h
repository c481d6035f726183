// The budget of the effect stacks a document gives its blocks
// ("effects/maxPerBlock"), checked once they are read and before the
// engine's blocks change.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/serialize/blocks_by_id.h"

namespace qor::serialize {

// Throws types::JsonFormError with the refusal of
// settings::checkEffectStackLength (naming the block by its document id)
// for the first block of `byId` whose effect stack passes the budget.
void checkEffectStacks(core::ServiceRegistry& services, const ecs::Registry& registry,
                       const BlocksById& byId);

// The refusal of settings::checkEffectStackLength for the first block of
// `written` (named by its entity, the id a document gives it) whose effect
// stack passes the budget of `settings`; nothing when none does.
std::optional<Error> checkWrittenEffectStacks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                              std::span<const ecs::Entity> written);

}  // namespace qor::serialize
