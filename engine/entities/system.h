// Systems: objects with one update that reads and writes the components of
// the entity registries. A system carries a condition and three flags that
// decide, pass by pass, whether its update runs (runIfDue); update
// dependencies turn a system into a run-once system that a change of a
// watched component type enables again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/signal.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/utils/lifetime.h"

namespace qor::entities {

class ISystem {
 public:
  ISystem() = default;
  ISystem(const ISystem&) = delete;
  ISystem& operator=(const ISystem&) = delete;
  // Releases the ignored systems and the condition, then disposes the
  // lifetime: every connection of the system is cut.
  virtual ~ISystem() = default;

  // The system's work. It changes the registries and services it reaches
  // through `registry`, not the system object.
  virtual void update(core::ServiceRegistry& registry) const = 0;
  // Called once when the system is handed to a group or to the system
  // service, before it is stored.
  virtual void onAdded() {}

  // The run rule: when the condition holds, runs the update if the system is
  // enabled, then disables a run-once system. A disabled system's condition
  // is not evaluated (conditions only read state). An empty condition throws
  // std::bad_function_call.
  void runIfDue(core::ServiceRegistry& registry);

  // Makes the system a run-once system that a change (add, update, remove) of
  // a T component in `entities` enables again. Adding the same dependency
  // twice still enables the system once per change.
  template <typename T, typename Tag>
  void addUpdateDependency(EntitiesService<Tag>& entities) {
    addUpdateDependency(entities, entities.registry.template storage<T>());
  }
  // The same for the component type of `storage`, a storage of `entities`'
  // registry: the system listens to the type's three change signals.
  void addUpdateDependency(BaseEntitiesService& entities, ecs::StorageBase& storage);

  // The same for every reflected component type whose chain of first bases
  // reaches B within 32 steps, through each type's reflected dependency
  // function. A derived type without that function, or one whose function
  // does not accept the arguments, ends the process. Defined in
  // engine/entities/system_update_dependencies.h.
  template <typename B>
  void addUpdateDependencyForBaseType(EntitiesService<TSceneRegistry>& scene);
  // Adds exactly the dependencies of addUpdateDependencyForBaseType.
  template <typename B>
  void addUpdateCollectorDependencyForBaseType(EntitiesService<TSceneRegistry>& scene);
  // The same walk through each type's second (non-generated) dependency
  // function.
  template <typename B>
  void addUpdateDependencyForBaseTypeNonGenerated(EntitiesService<TSceneRegistry>& scene);

  // Makes the system a run-once system that every publication of a
  // service's signal enables again (the signal's arguments are not read).
  // The connection belongs to the system's lifetime, so a signal never calls
  // a system that is gone; the signal must outlive that lifetime or the
  // lifetime must be disposed first. Adding the same signal twice keeps one
  // connection.
  template <typename Ret, typename... Args>
  void addSignalUpdateDependency(ecs::Signal<Ret(Args...)>& signal) {
    addSignalUpdateDependency(signal, lifeTime);
  }
  // The same with the connection owned by `owner`, which must be disposed
  // before the system goes and before the signal goes.
  template <typename Ret, typename... Args>
  void addSignalUpdateDependency(ecs::Signal<Ret(Args...)>& signal, utils::LifeTime& owner);

  // Enables the system unless one of its ignored systems is running.
  void markDependencyChanged();
  // How often a change or a signal enabled a disabled system, over every
  // system of the process: equal counts at two moments mean that no system
  // was enabled again in between.
  static std::uint64_t wakeCount();

  std::string name = "Unnamed System";
  // Owns the system's signal connections.
  utils::LifeTime lifeTime;
  std::function<bool()> condition = &alwaysTrue;
  // Changes made while one of these systems runs do not enable this one.
  std::vector<std::weak_ptr<ISystem>> ignoredSystems;
  bool runOnce = false;
  bool enabled = true;
  bool running = false;

 private:
  static bool alwaysTrue() { return true; }
  template <typename... Args>
  void markOnSignal(Args... /*ignored*/) {
    markDependencyChanged();
  }
  // The listener of the component change signals; the entity is not read.
  void onComponentChanged(Entity /*entity*/) { markDependencyChanged(); }
  // Its run form: a run of changes marks the system once.
  void onComponentsChanged(std::span<const Entity> /*run*/) { markDependencyChanged(); }
};

// The base of every named system class, instantiated with the class itself;
// the system is named after the class.
template <typename T>
class System : public virtual ISystem {
 public:
  System() {
    // Demangled once per class: a start makes a few hundred systems.
    static const std::string kName = core::demangledTypeName(typeid(T));
    name = kName;
  }
};

template <typename Ret, typename... Args>
void ISystem::addSignalUpdateDependency(ecs::Signal<Ret(Args...)>& signal, utils::LifeTime& owner) {
  ecs::Connection connection = ecs::Sink{signal}.template connect<&ISystem::markOnSignal<Args...>>(*this);
  owner.add(std::make_unique<ConnectionDisposable>(std::move(connection)));
  runOnce = true;
}

}  // namespace qor::entities
