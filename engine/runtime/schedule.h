// The engine's schedule: the 33 top-level entries of the system service, the
// groups and their members, their conditions and their update dependencies.
// Built once per engine, in stretches, each in its own source file, in this
// order: commands to archival (entries 1 to 9), camera clamping to the
// hit-point systems (10 to 15), hit testing (16 to 20), handles (21 to 23),
// render and end of frame (24 to 33).
#pragma once

#include <concepts>
#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::entities {
class SystemService;
class SystemGroup;
}  // namespace qor::entities
namespace qor::resource {
class ResourceRegistry;
}
namespace qor::templates {
class TemplateStringsService;
}
namespace qor::utils {
class LifeTime;
}

namespace qor::schedule {

// What the stretches build with.
struct ScheduleContext {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& scene;
  entities::MainEntitiesService& main;
  entities::SystemService& systemService;
  // Absent until the resources area registers it.
  resource::ResourceRegistry* resources;
  templates::TemplateStringsService& templates;
  // The engine's lifetime: it owns the connections of the schedule to
  // service signals, so they are cut at shut-down while the services exist.
  utils::LifeTime& engineLifeTime;
  // Set by the design-block stretch; the render stretch makes the render
  // group one of its suppressors.
  std::shared_ptr<entities::SystemGroup> designBlocksGroup;

  // Appends a shared top-level entry (a group or a functional system of the
  // schedule's own): tells it onAdded, then stores it.
  void append(std::shared_ptr<entities::ISystem> entry);
  // Hands a top-level system to the system service, which tells it onAdded
  // and stores it.
  void addSystem(std::unique_ptr<entities::ISystem> system);

  // Makes `system` depend on the template-variable signal and on the
  // resource-finished signal (when there is a resource registry).
  void dependOnTemplateVariables(entities::ISystem& system);
  void dependOnFinishedResources(entities::ISystem& system);
};

// The stretches, in schedule order.
void addCommandInputAndEditorEntries(ScheduleContext& context);
void addCameraBlockAndVideoEntries(ScheduleContext& context);
void addHitTestEntries(ScheduleContext& context);
void addHandleEntries(ScheduleContext& context);
void addRenderAndEndOfFrameEntries(ScheduleContext& context);

// Whether a service has work in progress. A service without a busy query
// keeps no work between passes.
template <typename S>
bool serviceIsBusy(const S* service) {
  if (service == nullptr) return false;
  if constexpr (requires(const S& s) {
                  { s.isBusy() } -> std::convertible_to<bool>;
                }) {
    return service->isBusy();
  } else {
    return false;
  }
}

// Whether any entity of the registry holds a T (no storage is created).
template <typename T>
bool registryHas(entities::BaseEntitiesService& entities) {
  const auto* storage = entities.registry.findStorage<T>();
  return storage != nullptr && !storage->empty();
}

// Conditions (each reads the registries at every evaluation).
namespace conditions {
// The first word of the engine state singleton is 0.
bool engineStateIsInteractive(entities::MainEntitiesService& main);
// No implicit update of the schedule outside the frame loop is running.
bool outsideImplicitUpdate(entities::SceneEntitiesService& scene);
}  // namespace conditions

}  // namespace qor::schedule
