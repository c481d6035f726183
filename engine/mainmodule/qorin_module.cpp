#include "engine/mainmodule/qorin_module.h"

#include <memory>
#include <mutex>

#include "engine/core/service_registry.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/mainmodule/qorin_module_commands.h"
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/mainmodule/qorin_module_services.h"
#include "engine/mainmodule/resource_font_source.h"
#include "engine/text/harfbuzz_text_service.h"

void QorinModule::initialize(qor::core::ServiceRegistry& services) {
  // The phases depend on each other in this order: the built-in block types
  // join the design-block registry created with the services; the commands
  // need the command registry of the services and the set functions of the
  // records.
  qor::mainmodule::registerServices(services);
  qor::designblocks::registerBuiltInBlockTypes(services.get<qor::designblocks::DesignBlocksRegistry>());
  // The reflection records belong to the process, and registering them
  // again changes nothing: its first engine registers them.
  static std::once_flag reflectionRegistered;
  std::call_once(reflectionRegistered, qor::mainmodule::registerReflection);
  qor::mainmodule::registerCoreCommands(services);
}

void HarfBuzzTextModule::initialize(qor::core::ServiceRegistry& services) {
  services.add(std::make_unique<qor::text::harfbuzz::HarfBuzzTextService>());
  if (!services.has<qor::text::FontSource>()) services.add(std::make_unique<qor::mainmodule::ResourceFontSource>());
}
