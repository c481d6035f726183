#include "engine/runtime/schedule.h"

#include <utility>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_service.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/resource_registry.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"
#include "engine/text/template_strings_service.h"

namespace qor {

void QOREngine::setupSystems() {
  core::ServiceRegistry& services = *services_;
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& systemService = services.get<entities::SystemService>();
  auto* resources = services.getService<resource::ResourceRegistry>();
  auto& templateStrings = services.get<templates::TemplateStringsService>();
  auto& main = services.get<entities::MainEntitiesService>();

  schedule::ScheduleContext context{services,  scene,           main, systemService,
                                    resources, templateStrings, getLifeTime(),   {}};
  schedule::addCommandInputAndEditorEntries(context);
  schedule::addCameraBlockAndVideoEntries(context);
  schedule::addHitTestEntries(context);
  schedule::addHandleEntries(context);
  schedule::addRenderAndEndOfFrameEntries(context);
}

}  // namespace qor

namespace qor::schedule {

void ScheduleContext::append(std::shared_ptr<entities::ISystem> entry) {
  entry->onAdded();
  systemService.systems.push_back(std::move(entry));
}

void ScheduleContext::addSystem(std::unique_ptr<entities::ISystem> system) {
  systemService.addSystem(std::move(system));
}

void ScheduleContext::dependOnTemplateVariables(entities::ISystem& system) {
  system.addSignalUpdateDependency(templates.onVariableChanged, engineLifeTime);
}

void ScheduleContext::dependOnFinishedResources(entities::ISystem& system) {
  if (resources != nullptr) system.addSignalUpdateDependency(resources->resourceFinished, engineLifeTime);
}

namespace conditions {

bool engineStateIsInteractive(entities::MainEntitiesService& main) {
  return getSingletonComponent<EngineState>(main.registry).mode == 0;
}

bool outsideImplicitUpdate(entities::SceneEntitiesService& scene) {
  const auto* tags = scene.registry.findStorage<scene::ImplicitSystemsUpdateTag>();
  return tags == nullptr || tags->empty();
}

}  // namespace conditions

}  // namespace qor::schedule
