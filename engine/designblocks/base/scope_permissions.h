// Scopes: which kinds of change a user may make to a block. A scope key is a
// group and an action ("layer/move"); the engine-wide state of a key in the
// settings (Allow, Deny, Defer) decides first, and Defer hands the decision
// to the block's own flag in DesignBlockScopes. A few compound keys
// ("design/style", "design/arrange", "content/replace", ...) stand for lists
// of plain keys, some depending on the block type.
#pragma once

#include <string>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/result/result.h"
#include "engine/utils/archive_fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::designblocks {

// A scope key and the plain keys it stands for; both refer to storage the
// caller (or the static compound table) keeps alive for the call.
struct CorrespondingScopeKeys {
  const std::string& scopeKey;
  // Empty when the key is plain.
  const std::vector<std::string>& underlyingKeys;

  // The keys to visit: the underlying keys in order, or the key itself.
  template <typename F>
  void forEachKey(F&& visit) const {
    if (underlyingKeys.empty()) {
      visit(scopeKey);
      return;
    }
    for (const std::string& key : underlyingKeys) visit(key);
  }
};

// Looks the key up in the compound table for a block of the given type (an
// empty type key selects the rows for any type). Allocates nothing.
CorrespondingScopeKeys getCorrespondingScopeKeys(const std::string& scopeKey, const std::string& blockTypeKey);

// The engine-wide state of the scope: "BLOCK.SCOPE_INVALID" naming a key that
// has no engine-wide state, "BLOCK.SCOPE_MIXED_VALUES" when the underlying
// keys disagree.
Result<types::GlobalScopeState> getGlobalScope(const settings::QORSettings& settings,
                                               const CorrespondingScopeKeys& keys);

// Writes the state of every underlying key into the settings record of the
// engine-global registry (made when missing), stopping at the first key that
// cannot be written, and raises the settings update signal in any case.
Result<void> setGlobalScope(entities::MainEntitiesService& main, const CorrespondingScopeKeys& keys,
                            types::GlobalScopeState state);

// Sets the block's own flags of every underlying key; raises the update
// signal of DesignBlockScopes also when a key is unknown.
Result<void> setScopeEnabled(entities::SceneEntitiesService& entities, const CorrespondingScopeKeys& keys,
                             ecs::Entity block, bool enabled);

// Whether all the block's flags of the underlying keys are set.
Result<bool> isScopeEnabled(const entities::SceneEntitiesService& entities, const CorrespondingScopeKeys& keys,
                            ecs::Entity block);
Result<bool> isScopeEnabled(const entities::SceneEntitiesService& entities, const std::string& scopeKey,
                            ecs::Entity block);

// The permission check of a guarded change: render blocks are never refused;
// a global Deny refuses, a global Allow permits, a global Defer asks the
// block's flag.
Result<bool> isAllowedByScopeWithResult(const entities::SceneEntitiesService& entities,
                                        const settings::QORSettings& settings, const std::string& scopeKey,
                                        ecs::Entity block);
// The same, with every error counted as "not allowed".
bool isAllowedByScope(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                      const std::string& scopeKey, ecs::Entity block);

// The document form of a block's scopes (the scope record's form, version 5).
void save(cereal::JSONOutputArchive& archive, const DesignBlockScopes& value);
void load(cereal::JSONInputArchive& archive, DesignBlockScopes& value);

}  // namespace qor::designblocks
