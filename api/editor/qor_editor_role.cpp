// The editing role by name: the role service does the switching.
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/events/event_subscription_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/meta_type.h"
#include "engine/settings/role_service.h"
#include "engine/settings/settings_access.h"
#include "engine/types/enums.h"

namespace qor {

QORResult<void> QOREditorApi::setRole(const std::string& role) {
  for (const auto& member : reflection::MetaType::fromType<core::EditorRole>().getMembers()) {
    if (reflection::MetaType::getMemberName(member) != role) continue;
    const auto value = reflection::MetaType::getMemberValue(member, reflection::MetaAny()).cast<core::EditorRole>();
    return servicesOf(facade()).get<settings::RoleService>().setRole(value);
  }
  return Error(ErrorId::EDITOR_ROLE_NOT_FOUND, {{"role", role}});
}

namespace {

std::string roleName(core::EditorRole role) {
  for (const auto& member : reflection::MetaType::fromType<core::EditorRole>().getMembers()) {
    const auto value = reflection::MetaType::getMemberValue(member, reflection::MetaAny()).cast<core::EditorRole>();
    if (value == role) return reflection::MetaType::getMemberName(member);
  }
  return "Value not reflected.";
}

}  // namespace

std::string QOREditorApi::getRole() {
  return roleName(settings::getSettings(servicesOf(facade()).get<entities::MainEntitiesService>().registry).role);
}

Subscription QOREditorApi::subscribeToRoleChange(std::function<void(const std::string&)> callback) {
  // An empty callback hears nothing.
  auto adapter = [callback = std::move(callback)](core::EditorRole role) {
    if (callback) callback(roleName(role));
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToRoleChange(std::move(adapter));
}

}  // namespace qor
