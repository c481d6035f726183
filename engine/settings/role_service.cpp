/*
 * Looks up what a role implies, copies it into the shared settings record and then tells
 * listeners. The lookup comes before the record is fetched, so an unknown role leaves without
 * creating or touching it. All three fields are written before the first announcement, so a
 * listener never sees the new role beside the old scopes.
 */
#include "engine/settings/role_service.h"

#include <optional>
#include <string>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor::settings {

namespace {

using types::GlobalScopes;
using types::GlobalScopeState;

// Each brace list needs one entry per scope of its group: an entry left out would not take the
// value of s.
GlobalScopes uniformScopes(GlobalScopeState s) {
  GlobalScopes scopes;
  scopes.text = {s, s};
  scopes.fill = {s, s};
  scopes.stroke = {s};
  scopes.shape = {s};
  scopes.layer = {s, s, s, s, s, s, s, s, s};
  scopes.appearance = {s, s, s, s, s, s};
  scopes.lifecycle = {s, s};
  scopes.editor = {s, s};
  return scopes;
}

struct RoleRow {
  DoubleClickSelectionMode selectionMode;
  GlobalScopes scopes;
};

// The role table: what each role writes besides the role itself.
std::optional<RoleRow> roleRow(core::EditorRole role) {
  switch (role) {
    case core::EditorRole::Creator:
      return RoleRow{DoubleClickSelectionMode::Hierarchical, uniformScopes(GlobalScopeState::Allow)};
    case core::EditorRole::Adopter: {
      GlobalScopes scopes = uniformScopes(GlobalScopeState::Defer);
      // Adopter is the one mixed row: adding is allowed outright while every other scope stays at
      // Defer.
      scopes.editor.add = GlobalScopeState::Allow;
      return RoleRow{DoubleClickSelectionMode::Direct, scopes};
    }
    case core::EditorRole::Viewer:
    case core::EditorRole::Presenter:
      return RoleRow{DoubleClickSelectionMode::Direct, uniformScopes(GlobalScopeState::Deny)};
  }
  // Reached by a number cast to the enum that matches no enumerator; setRole turns the empty row
  // into its error.
  return std::nullopt;
}

}  // namespace

QORResult<void> RoleService::setRole(core::EditorRole role) {
  const std::optional<RoleRow> row = roleRow(role);
  if (!row) {
    return makeError(ErrorId::UTILS_ENUM_VALUE_INVALID,
                     {{"validValues", std::string("['Creator', 'Adopter', 'Viewer', 'Presenter']")}});
  }
  auto& registry = services_.get<entities::MainEntitiesService>().registry;
  QORSettings& settings = getSettings(registry);
  settings.role = role;
  settings.doubleClickSelectionMode = row->selectionMode;
  settings.globalScopes = row->scopes;
  notifySettingsChanged(registry);

  auto& dispatchers = services_.get<events::EventDispatcherService>();
  dispatchers.queuedDispatcher.enqueue(RoleChangedEvent{role});
  dispatchers.immediateDispatcher.trigger(RoleChangedEvent{role});
  return {};
}

}  // namespace qor::settings
