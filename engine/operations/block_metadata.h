// What a host reads and writes about a block beside its properties: its type
// key, its kind and its metadata (string values by key). Every operation
// checks the block first.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

Result<std::string> getType(core::ServiceRegistry& services, ecs::Entity block);

// "BLOCK.NO_KIND" for a block type without a kind.
Result<std::string> getKind(core::ServiceRegistry& services, ecs::Entity block);
// Also "BLOCK.PROPERTY_TEXT_HOLDS_NUL" and the budget of names
// ("text/maxNameLength") for a kind a saved document could not keep.
Result<void> setKind(core::ServiceRegistry& services, ecs::Entity block, const std::string& kind);

// "BLOCK.PROPERTY_TEXT_HOLDS_NUL" for a key or value holding U+0000, then
// the budgets of a saved document (designblocks::checkMetadataBudget).
Result<void> setMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                         const std::string& value);
Result<bool> hasMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key);
// "BLOCK.KEY_NOT_FOUND" naming the key and the block for a missing key.
Result<std::string> getMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key);
Result<void> removeMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key);
// The keys in their stored order.
Result<std::vector<std::string>> findAllMetadata(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
