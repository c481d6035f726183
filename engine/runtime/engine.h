// The engine: turns a service registry and a module registry into a running
// engine and runs one frame per update().
//
// Construction registers the engine-level services, adds and initialises the
// engine's modules in their fixed order, builds the fixed schedule of systems,
// wires component changes to the event bus, creates the singletons of the
// engine-global ("main") registry and, last, the notification group that
// delivers each frame's events.
//
// Shut-down, as the creator performs it: dispose getLifeTime() first (every
// connection the engine made to a service signal is cut while the services
// still exist), then destroy the module registry, then the service registry.
// The engine object itself may be destroyed afterwards: its destructor touches
// no service.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"
#include "engine/core/module_registry.h"
#include "engine/entities/entity_events.h"
#include "engine/result/result.h"

namespace qor::compute {
class IComputeContext;
}
namespace qor::audio {
class AudioContext;
}
namespace qor::utils {
class LifeTime;
}
namespace qor::entities {
class ISystem;
}

namespace qor {

// Marker on one entity of the main registry; every update patches it once,
// before its first pass, so a system that depends on it runs once per update.
struct EngineUpdateTag {};

// Published when a design block that the engine did not generate itself is
// destroyed through the scene entity service.
struct DesignBlockRemovedEvent {
  entities::Entity entity;
};

namespace scene {

// The scene module: part of the engine's module order; registers nothing.
class SceneModule final : public core::IModule {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace scene

// One module of the engine's module order: its key in the module registry
// and how to create it.
struct EngineModuleEntry {
  std::string key;
  std::function<std::unique_ptr<core::IModule>()> create;
};
using EngineModuleList = std::vector<EngineModuleEntry>;

// The ten modules in their fixed order: core, text, main, settings, assets,
// resource, design blocks, scene, layout, engine.
EngineModuleList defaultEngineModules();

// The instance number of the next engine of this process: 0 for the first,
// one more for each later call; numbers are never reused.
int takeEngineInstanceNumber();

class QOREngine {
 public:
  // Builds the engine with the default modules. The compute and audio
  // contexts may be empty: without a compute context no rendering service is
  // registered, without an audio context no audio service. A creator always
  // gives a compute context; while no rendering context can be made,
  // compute::DummyComputeContext stands in for one. The instance number is
  // handed to the platform reference service.
  QOREngine(core::ServiceRegistry& services, core::ModuleRegistry& modules,
            const std::shared_ptr<compute::IComputeContext>& computeContext,
            const std::shared_ptr<audio::AudioContext>& audioContext, int instanceNumber);
  // The same with the given module order in place of the default one.
  QOREngine(core::ServiceRegistry& services, core::ModuleRegistry& modules,
            const std::shared_ptr<compute::IComputeContext>& computeContext,
            const std::shared_ptr<audio::AudioContext>& audioContext, int instanceNumber,
            const EngineModuleList& moduleOrder);
  ~QOREngine();
  QOREngine(const QOREngine&) = delete;
  QOREngine& operator=(const QOREngine&) = delete;

  // Runs one frame: at least one pass of the schedule (one per command batch,
  // at most CommandQueue::kMaxBatchesPerUpdate; the rest wait for the next
  // update), then the notification group. An idle frame, one after a pass
  // that changed nothing when nothing changed since and no work waits outside
  // the registries (engine/runtime/idle_pass.h), runs no pass: only the
  // notification group, and returns false. Returns true when the frame
  // changed something or work is still outstanding: pending block state,
  // resource loads or thumbnail jobs at its start, a committed command other
  // than a pure render request, command batches still waiting, or a render
  // of the root scene. An exception of a pass propagates: the batch of that
  // pass is dropped (its commands' callbacks are answered with an error), the
  // remaining batches wait for the next update and no events are delivered.
  bool update();

  // Owns the connections of the event wiring and of the schedule to service
  // signals.
  utils::LifeTime& getLifeTime();

  // Queues a named command; it runs during the next update.
  Result<void> execute(const std::string& name, const commands::Arguments& arguments,
                       const commands::CallbackFn& callback);

  // The group that update() runs once after the last pass.
  entities::ISystem& getFinalSystem();

 private:
  struct Impl;

  void construct(const std::shared_ptr<compute::IComputeContext>& computeContext,
                 const std::shared_ptr<audio::AudioContext>& audioContext, int instanceNumber,
                 core::ModuleRegistry& modules, const EngineModuleList& moduleOrder);
  void setupSystems();
  void setupSignalHandlers();
  void createSingletons();
  // Commits and runs the frame's batches; whether one of them changed
  // anything.
  bool runBatches();
  // Runs every system of the schedule once, as one pass.
  void runSchedule();
  void onEntityDestroyed(const entities::EntityDestroyedEvent& event);

  core::ServiceRegistry* services_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor
