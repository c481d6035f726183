#include "engine/runtime/engine_startup.h"

#include <unicode/putil.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_cleanup_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/platform/platform_service.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/base_path.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_document.h"

namespace qor::runtime {

namespace {

constexpr const char* kIcuBundle = "bundle://velmar.dravik/icu";

// Points ICU at the data bundle below the settings' base path. ICU's data
// directory belongs to the process and ICU does not allow setting it while
// another thread uses ICU, so the first engine whose base path resolves sets
// it, once; later engines (on any thread) leave it as it is. A base path that
// cannot be resolved leaves ICU's data directory as it was.
void setIcuDataDirectory(core::ServiceRegistry& services, const std::string& basePath) {
  static std::mutex mutex;
  static bool set = false;
  const std::scoped_lock lock(mutex);
  if (set) return;
  auto path = services.get<platform::IPlatformService>().getLocalPath(kIcuBundle, basePath);
  if (!path.hasValue()) return;
  u_setDataDirectory(path.value().c_str());
  set = true;
}

// Announces every entity of the registry as destroyed (last to first),
// then clears the registry.
void clearEntities(entities::BaseEntitiesService& service, ecs::Registry& registry) {
  auto& signal = service.getEntityDestroyedSignal();
  const auto alive = registry.entities();
  const std::vector<ecs::Entity> entities(alive.begin(), alive.end());
  for (auto it = entities.rbegin(); it != entities.rend(); ++it) signal.publish(entities::EntityDestroyedEvent{*it});
  registry.clear();
}

}  // namespace

std::optional<Error> refusedStartSettings(const settings::QORSettings& settings) {
  return settings::checkDocumentSettingText(settings, "basePath", settings.basePath);
}

void applyStartSettings(core::ServiceRegistry& services, const settings::QORSettings& settings) {
  auto& registry = services.get<entities::MainEntitiesService>().registry;
  settings::QORSettings& kept = settings::getSettings(registry);
  kept = settings;
  kept.basePath = settings::basePathAsUri(std::move(kept.basePath));
  settings::notifySettingsChanged(registry);
  setIcuDataDirectory(services, kept.basePath);
  auto& spotColors = services.get<scene::SpotColorRegistry>();
  spotColors.setRGBApproximation("CutContour", types::RGBColor{1.0f, 0.2f, 221.0f / 255.0f});
  spotColors.setRGBApproximation("PerfCutContour", types::RGBColor{0.0f, 216.0f / 255.0f, 164.0f / 255.0f});
}

void clearEngineRegistries(core::ServiceRegistry& services) {
  if (auto* sceneEntities = services.getService<entities::SceneEntitiesService>()) {
    // The history's kept scenes go with the engine: clearing the scene
    // would otherwise copy every storage for them first.
    sceneEntities->registry.letGoOfKeptStates();
    clearEntities(*sceneEntities, sceneEntities->registry);
  }
  if (auto* mainEntities = services.getService<entities::MainEntitiesService>()) {
    clearEntities(*mainEntities, mainEntities->registry);
  }
  if (auto* cleanup = services.getService<core::EngineCleanupService>()) cleanup->runCleanups();
}

}  // namespace qor::runtime
