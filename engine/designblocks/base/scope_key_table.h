// The plain scope keys ("layer/move") and the members of the scope records
// they name: the per-block flags (qor::types::Scopes) and the engine-wide
// states (qor::types::GlobalScopes). The permission checks of every frame
// find a key's member here by key instead of walking the records'
// reflection; the reflection names the same members (a test holds the two
// together).
#pragma once

#include <array>
#include <string_view>

#include "engine/model/settings/global_scopes.h"
#include "engine/types/scopes.h"

namespace qor::designblocks {

// The 29 plain keys in the records' order.
const std::array<std::string_view, 29>& plainScopeKeys();

// The engine-wide state the key names; null for a key the table does not
// hold and for the four block-only keys ("editor/inspect", ...).
const types::GlobalScopeState* findGlobalScopeState(const types::GlobalScopes& scopes, std::string_view key);
types::GlobalScopeState* findGlobalScopeState(types::GlobalScopes& scopes, std::string_view key);

// The block's flag the key names; null for a key the table does not hold.
const bool* findScopeFlag(const types::Scopes& scopes, std::string_view key);
bool* findScopeFlag(types::Scopes& scopes, std::string_view key);

}  // namespace qor::designblocks
