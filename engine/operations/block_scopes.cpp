/*
 * Lists the scope keys by walking a reflected record, and hands reads and writes of scope state to
 * the scope functions in designblocks. Calls about a block work on the scene's entities and return
 * the block check's error before they look at any scope. Engine-wide calls take no block and work
 * on the settings held by the main entities. Setting a block's flags and both engine-wide calls
 * expand the key with getCorrespondingScopeKeys first, while isScopeEnabled and isAllowedByScope
 * pass the caller's key on as it is.
 */
#include "engine/operations/block_scopes.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/operations/block_checks.h"
#include "engine/reflection/meta_type.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

// The scope keys of a reflected scope record, depth first in registration
// order: a group member adds its name and "/" to the prefix, a number or
// enumeration member yields its prefixed name.
void collectScopeKeys(const reflection::MetaType& type, const std::string& prefix, std::vector<std::string>& out) {
  // For example, a record member "layer" with an enumeration member "move" recurses with the
  // prefix "layer/" and yields "layer/move"; the group itself yields no key.
  for (const reflection::MetaTypeMember& member : type.getMembers()) {
    const std::string name = prefix + reflection::MetaType::getMemberName(member);
    const reflection::MetaType memberType = member.getType();
    switch (memberType.getKind()) {
      case reflection::MetaTypeKind::Record:
        collectScopeKeys(memberType, name + "/", out);
        break;
      case reflection::MetaTypeKind::Arithmetic:
      case reflection::MetaTypeKind::Enum:
        out.push_back(name);
        break;
      // A member of another kind is skipped silently, so a scope stored as such a kind would not
      // appear in findAllScopes.
      default:
        break;
    }
  }
}

}  // namespace

std::vector<std::string> findAllScopes() {
  std::vector<std::string> keys;
  collectScopeKeys(reflection::MetaType::fromType<types::GlobalScopes>(), "", keys);
  return keys;
}

Result<void> setScopeEnabled(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope,
                             bool enabled) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // The type is read with get and no test for a missing component, so this relies on the block
  // check above.
  const auto keys =
      designblocks::getCorrespondingScopeKeys(scope, entities.registry.get<designblocks::DesignBlockType>(block).key);
  return designblocks::setScopeEnabled(entities, keys, block, enabled);
}

Result<bool> isScopeEnabled(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  return designblocks::isScopeEnabled(entities, scope, block);
}

Result<bool> isAllowedByScope(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // The settings belong to the main entities and the block's flags to the scene, so the decision
  // needs both services.
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  return designblocks::isAllowedByScopeWithResult(entities, settings, scope, block);
}

Result<types::GlobalScopeState> getGlobalScope(core::ServiceRegistry& services, const std::string& scope) {
  auto& main = services.get<entities::MainEntitiesService>();
  return designblocks::getGlobalScope(settings::getSettings(main.registry),
                                      designblocks::getCorrespondingScopeKeys(scope, ""));
}

Result<void> setGlobalScope(core::ServiceRegistry& services, const std::string& scope, types::GlobalScopeState state) {
  auto& main = services.get<entities::MainEntitiesService>();
  return designblocks::setGlobalScope(main, designblocks::getCorrespondingScopeKeys(scope, ""), state);
}

}  // namespace qor::operations
