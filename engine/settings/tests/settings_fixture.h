// An engine-like service registry for the settings tests: the main entities
// service, the event dispatchers, the command queue and the settings module.
#pragma once

#include <memory>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/reflection/core_module.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_module.h"

namespace qor::settings::testing {

struct SettingsServices {
  SettingsServices() {
    reflection::detail::registerCoreValueTypes();
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    dispatchers = &services.add(std::make_unique<events::EventDispatcherService>());
    queue = &services.add(std::make_unique<commands::CommandQueue>());
    SettingsModule().initialize(services);
  }

  ecs::Registry& registry() { return main->registry; }
  QORSettings& settings() { return getSettings(main->registry); }

  core::ServiceRegistry services;
  entities::MainEntitiesService* main = nullptr;
  events::EventDispatcherService* dispatchers = nullptr;
  commands::CommandQueue* queue = nullptr;
};

}  // namespace qor::settings::testing
