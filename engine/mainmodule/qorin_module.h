// The main engine module and the text module.
//
// When the engine starts, QorinModule creates the engine services in their
// fixed order, registers the reflection records of the engine's components,
// commands, events, value types and enumerations, and registers the core
// commands. HarfBuzzTextModule adds the text service.
#pragma once

#include <string_view>

#include "engine/core/module_registry.h"

class QorinModule final : public qor::core::IModule {
 public:
  // The key under which the engine registers this module.
  static constexpr std::string_view kKey = "//velmar.qor.module";

  // Needs qor::platform::IPlatformService, qor::core::EngineCleanupService
  // and qor::platform::PlatformReferenceService to be registered already;
  // runs once per service registry. A reflection name whose identifier
  // another type holds already ends the process with a message naming both
  // types.
  void initialize(qor::core::ServiceRegistry& services) override;
};

class HarfBuzzTextModule final : public qor::core::IModule {
 public:
  static constexpr std::string_view kKey = "//velmar.qor.text.harfbuzz";

  // Adds the text service, found under qor::text::ITextService.
  void initialize(qor::core::ServiceRegistry& services) override;
};
