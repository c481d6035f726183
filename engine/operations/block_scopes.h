// Scopes through the editing operations: the list of scope keys, a block's
// own flags and the permission decision. Every operation on a block checks
// the block first.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/result/result.h"

namespace qor::operations {

// Every scope key of the engine-wide scope record, depth first in
// registration order ("layer/move", ...).
std::vector<std::string> findAllScopes();

// Sets (reads) the block's own flags of the key or of the keys a compound
// key stands for with the block's type.
Result<void> setScopeEnabled(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope,
                             bool enabled);
Result<bool> isScopeEnabled(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope);

// Whether the engine-wide state of the key, or the block's flag it defers
// to, permits the change.
Result<bool> isAllowedByScope(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope);

// The engine-wide state of the key (a compound key: of the keys it stands
// for with any block type) in the settings record: "BLOCK.SCOPE_INVALID" for
// a key without one, "BLOCK.SCOPE_MIXED_VALUES" when the keys disagree.
Result<types::GlobalScopeState> getGlobalScope(core::ServiceRegistry& services, const std::string& scope);
// Writes it into every key, raising the settings update.
Result<void> setGlobalScope(core::ServiceRegistry& services, const std::string& scope, types::GlobalScopeState state);

}  // namespace qor::operations
