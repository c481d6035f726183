// The entity services: each owns one entity registry (the scene's, or the
// engine-global "main" one), announces entities it destroys, and turns the
// component storages' signals into change signals.
//
// Change signals are kept per component type id and kind of change and carry
// only the entity, so that code that does not name the type (update
// dependencies, event forwarding) listens through one non-template path.
// Typed signals (ComponentAddedEvent<T>, ...) exist for typed subscribers
// only: each is fed by one listener on the type-erased signal of its kind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entity_events.h"
#include "engine/utils/flag_scope.h"
#include "engine/utils/lifetime.h"

namespace qor::entities {

// The kinds of change announced for a component.
enum class ComponentChange : std::uint8_t { Added, Updated, Removed };
inline constexpr ComponentChange kComponentChanges[] = {ComponentChange::Added, ComponentChange::Updated,
                                                        ComponentChange::Removed};

// Told with the entity of every change of one kind of one component type.
using ComponentChangeSignal = ecs::Signal<void(Entity)>;

class BaseEntitiesService {
 public:
  using EntityDestroyedSignal = ecs::Signal<void(const EntityDestroyedEvent&)>;
  template <typename T>
  using ComponentAddedSignal = ecs::Signal<void(const ComponentAddedEvent<T>&)>;
  template <typename T>
  using ComponentUpdatedSignal = ecs::Signal<void(const ComponentUpdatedEvent<T>&)>;
  template <typename T>
  using ComponentRemovedSignal = ecs::Signal<void(const ComponentRemovedEvent<T>&)>;

  BaseEntitiesService();
  BaseEntitiesService(const BaseEntitiesService&) = delete;
  BaseEntitiesService& operator=(const BaseEntitiesService&) = delete;
  // Disposes the lifetime (cutting the storage bridges) before the registry
  // goes.
  virtual ~BaseEntitiesService();

  // The signal told about every entity this service destroys, just before
  // it goes (made on first use, kept in the registry's context).
  EntityDestroyedSignal& getEntityDestroyedSignal();

  // Announces the entity, then destroys it (removing it from every storage,
  // newest storage first). An entity that is not valid is left alone and
  // not announced.
  void destroyEntity(Entity e);
  // Announces every entity of the set, from its last packed element to its
  // first, then destroys them all in one batch. The set may be a storage
  // that the destruction empties (a destroy-marker tag, usually).
  void destroyEntities(const ecs::StorageBase& set);
  // Announces every entity in use, from the last of the entity storage to
  // the first, then clears every storage (newest first) and releases every
  // entity. Listeners and the lifetime are kept.
  void clear();

  // The change signal of one kind for the component type of `storage`, a
  // storage of this service's registry. Asking for one while it has no
  // listener bridges it to the storage's signal of that kind (connecting the
  // bridge anew, as the storage's newest listener); the bridge's connection
  // is owned by `lifeTime`. While the service is muted the bridges publish
  // nothing.
  ComponentChangeSignal& getComponentChangeSignal(ecs::StorageBase& storage, ComponentChange change);
  template <typename T>
  ComponentChangeSignal& getComponentChangeSignal(ComponentChange change) {
    return getComponentChangeSignal(registry.storage<T>(), change);
  }

  // The typed change signals, for typed subscribers (made on first use, kept
  // in the registry's context). Asking for one while it has no listener
  // bridges the type-erased signal of its kind to the storage anew (making
  // the storage when missing) and feeds the typed signal from it.
  template <typename T>
  ComponentAddedSignal<T>& getComponentAddedSignal() {
    return typedSignal<ComponentAddedSignal<T>, ComponentAddedEvent<T>>(registry.storage<T>(), ComponentChange::Added);
  }
  template <typename T>
  ComponentUpdatedSignal<T>& getComponentUpdatedSignal() {
    return typedSignal<ComponentUpdatedSignal<T>, ComponentUpdatedEvent<T>>(registry.storage<T>(),
                                                                          ComponentChange::Updated);
  }
  template <typename T>
  ComponentRemovedSignal<T>& getComponentRemovedSignal() {
    return typedSignal<ComponentRemovedSignal<T>, ComponentRemovedEvent<T>>(registry.storage<T>(),
                                                                          ComponentChange::Removed);
  }

  ecs::Registry registry;
  // Owns the connections of the storage bridges.
  utils::LifeTime lifeTime;
  // While true the bridges publish nothing. Prefer ComponentEventsMute,
  // which restores the previous state.
  bool componentEventsMuted = false;
  // Set while a system rewrites a component of many blocks in one go (the
  // sorting order system renumbering the blocks); false otherwise.
  bool systemUpdateActive = false;

 private:
  // The change signal of one component type and kind, and the instance its
  // storage bridge is bound to.
  struct ChangeBridge;
  // The three bridges of one component type (added, updated, removed), made
  // together: an engine bridges a few hundred types.
  struct TypeBridges;
  ChangeBridge* findBridge(ecs::StorageBase& storage, ComponentChange change);

  // Connects the storage's signal of that kind to the change signal, as the
  // storage's newest listener; the connection goes to `lifeTime`.
  ComponentChangeSignal& bridgeStorage(ecs::StorageBase& storage, ComponentChange change);

  template <typename Signal, typename Event>
  Signal& typedSignal(ecs::StorageBase& storage, ComponentChange change) {
    Signal& signal = registry.ctx().emplace<Signal>();
    if (!signal.empty()) return signal;
    ecs::Sink{bridgeStorage(storage, change)}.template connect<&publishTyped<Signal, Event>>(signal);
    return signal;
  }
  template <typename Signal, typename Event>
  static void publishTyped(Signal& signal, Entity e) {
    signal.publish(Event{e});
  }

  void announce(Entity e);

  // By type id; made on first use of any of the type's three.
  std::vector<std::unique_ptr<TypeBridges>> changeBridges_;
};

// Mutes the component change signals of an entity service for as long as it
// lives, then restores the state it found, so that nested mutes compose and
// every way out (an exception too) ends the muting.
class ComponentEventsMute {
 public:
  explicit ComponentEventsMute(BaseEntitiesService& service) : muted_(service.componentEventsMuted) {}

 private:
  utils::FlagScope muted_;
};

// Registry tags.
struct TSceneRegistry {};
struct TMainRegistry {};

template <typename Tag>
class EntitiesService final : public core::Service<EntitiesService<Tag>>, public BaseEntitiesService {
 public:
  // Empties the registry; the service, its signals' listeners and its
  // lifetime stay.
  void reset() override { clear(); }
};

using SceneEntitiesService = EntitiesService<TSceneRegistry>;
using MainEntitiesService = EntitiesService<TMainRegistry>;

extern template class EntitiesService<TSceneRegistry>;
extern template class EntitiesService<TMainRegistry>;

}  // namespace qor::entities
