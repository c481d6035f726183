// The engine's default module order and the numbering of engine instances.
#include <atomic>
#include <memory>
#include <string>

#include "engine/assets/assets_module.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/registration/designblocks_module.h"
#include "engine/layout/layout_module.h"
#include "engine/mainmodule/qorin_module.h"
#include "engine/reflection/core_module.h"
#include "engine/resources/resource_module.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/engine_module.h"
#include "engine/settings/settings_module.h"

namespace qor {
namespace {

// Shared by all engines in the process and changed only by takeEngineInstanceNumber; being atomic,
// it needs no lock when engines are created on several threads.
std::atomic<int> engineInstanceCounter{0};

}  // namespace

// Each call builds a new list of keys paired with factories. No module exists until a factory
// runs, and each run hands its caller a separate module to own, so two engines using these
// factories share no module object.
EngineModuleList defaultEngineModules() {
  // The sequence of entries is the order itself, with the core module first and EngineModule last,
  // so a new entry's position matters.
  return {
      {std::string(reflection::kCoreModuleKey), [] { return std::make_unique<reflection::CoreModule>(); }},
      {std::string(HarfBuzzTextModule::kKey), [] { return std::make_unique<HarfBuzzTextModule>(); }},
      {std::string(QorinModule::kKey), [] { return std::make_unique<QorinModule>(); }},
      {std::string(settings::kSettingsModuleKey), [] { return std::make_unique<settings::SettingsModule>(); }},
      {"//velmar.qor.assets", [] { return std::make_unique<assets::AssetsModule>(); }},
      {"//velmar.qor.resource", [] { return std::make_unique<resource::ResourceModule>(); }},
      {"//velmar.qor.designblocks", [] { return std::make_unique<designblocks::DesignBlocksModule>(); }},
      {"//velmar.qor.scene", [] { return std::make_unique<scene::SceneModule>(); }},
      {"//velmar.qor.layout", [] { return std::make_unique<layout::LayoutModule>(); }},
      {"//velmar.qor.engine.module", [] { return std::make_unique<EngineModule>(); }},
  };
}

// fetch_add returns the value before the increment: the first call gives 0, the next 1. A number
// taken is not handed back when its engine goes.
int takeEngineInstanceNumber() { return engineInstanceCounter.fetch_add(1); }

}  // namespace qor
