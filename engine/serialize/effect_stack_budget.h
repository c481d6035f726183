// The budget of the effect stacks a document gives its blocks
// ("effects/maxPerBlock"), checked once they are read and before the
// engine's blocks change.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/serialize/blocks_by_id.h"

namespace qor::serialize {

// Throws types::JsonFormError with the refusal of
// settings::checkEffectStackLength (naming the block by its document id)
// for the first block of `byId` whose effect stack passes the budget.
void checkEffectStacks(core::ServiceRegistry& services, const ecs::Registry& registry,
                       const BlocksById& byId);

}  // namespace qor::serialize
