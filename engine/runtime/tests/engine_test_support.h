// A complete engine for the engine tests, shut down in the creator's order,
// and a recorder of which systems of the schedule run.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"
#include "engine/entities/system_group.h"
#include "engine/entities/system_service.h"
#include "engine/model/compute/blit_components.h"
#include "engine/runtime/engine.h"
#include "engine/utils/lifetime.h"

namespace qor::testing {

// An engine with its registries. Shut down as its creator does: the engine's
// lifetime first, then the module registry, then the service registry, and
// the engine object last.
class EngineHarness {
 public:
  explicit EngineHarness(std::shared_ptr<compute::IComputeContext> compute = std::make_shared<compute::DummyComputeContext>(),
                         std::shared_ptr<audio::AudioContext> audio = nullptr)
      : services_(std::make_unique<core::ServiceRegistry>()), modules_(std::make_unique<core::ModuleRegistry>()) {
    instanceNumber_ = takeEngineInstanceNumber();
    engine_ = std::make_unique<QOREngine>(*services_, *modules_, compute, audio, instanceNumber_);
  }
  EngineHarness(const EngineModuleList& moduleOrder, std::shared_ptr<compute::IComputeContext> compute)
      : services_(std::make_unique<core::ServiceRegistry>()), modules_(std::make_unique<core::ModuleRegistry>()) {
    instanceNumber_ = takeEngineInstanceNumber();
    engine_ = std::make_unique<QOREngine>(*services_, *modules_, compute, nullptr, instanceNumber_, moduleOrder);
  }
  ~EngineHarness() { shutDown(); }
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  void shutDown() {
    if (engine_) engine_->getLifeTime().dispose();
    modules_.reset();
    services_.reset();
    engine_.reset();
  }

  QOREngine& engine() { return *engine_; }
  core::ServiceRegistry& services() { return *services_; }
  core::ModuleRegistry& modules() { return *modules_; }
  entities::SceneEntitiesService& scene() { return services_->get<entities::SceneEntitiesService>(); }
  entities::MainEntitiesService& main() { return services_->get<entities::MainEntitiesService>(); }
  entities::SystemService& systems() { return services_->get<entities::SystemService>(); }
  int instanceNumber() const { return instanceNumber_; }

 private:
  int instanceNumber_ = 0;
  std::unique_ptr<core::ServiceRegistry> services_;
  std::unique_ptr<core::ModuleRegistry> modules_;
  std::unique_ptr<QOREngine> engine_;
};

// Calls `visit` for every object of the schedule, a group before its members,
// in schedule order, with its depth (0 for a top-level entry).
inline void forEachScheduled(entities::SystemService& systems,
                             const std::function<void(entities::ISystem&, int)>& visit) {
  std::function<void(entities::ISystem&, int)> walk = [&](entities::ISystem& system, int depth) {
    visit(system, depth);
    if (auto* group = dynamic_cast<entities::SystemGroup*>(&system)) {
      for (auto& member : group->systems) walk(*member, depth + 1);
    }
  };
  for (auto& entry : systems.systems) walk(*entry, 0);
}

// The first scheduled object with this name.
inline entities::ISystem* findScheduled(entities::SystemService& systems, const std::string& name) {
  entities::ISystem* found = nullptr;
  forEachScheduled(systems, [&](entities::ISystem& system, int) {
    if (found == nullptr && system.name == name) found = &system;
  });
  return found;
}

// Records, by name, each scheduled object that runs: its condition holds
// while it is due, which is exactly when the run rule calls its update.
class RunRecorder {
 public:
  explicit RunRecorder(entities::SystemService& systems) : ran_(std::make_shared<std::vector<std::string>>()) {
    forEachScheduled(systems, [this](entities::ISystem& system, int) {
      auto original = system.condition;
      system.condition = [ran = ran_, &system, original] {
        const bool holds = original();
        if (holds && system.enabled) ran->push_back(system.name);
        return holds;
      };
    });
  }

  void clear() { ran_->clear(); }
  const std::vector<std::string>& ran() const { return *ran_; }
  bool ran(const std::string& name) const {
    for (const std::string& entry : *ran_) {
      if (entry == name) return true;
    }
    return false;
  }
  // The run-once objects among those that ran.
  std::set<std::string> ranGated(const std::set<std::string>& gated) const {
    std::set<std::string> result;
    for (const std::string& entry : *ran_) {
      if (gated.contains(entry)) result.insert(entry);
    }
    return result;
  }

 private:
  std::shared_ptr<std::vector<std::string>> ran_;
};

// The names of the run-once objects (those with update dependencies).
inline std::set<std::string> gatedNames(entities::SystemService& systems) {
  std::set<std::string> names;
  forEachScheduled(systems, [&](entities::ISystem& system, int) {
    if (system.runOnce) names.insert(system.name);
  });
  return names;
}

}  // namespace qor::testing
