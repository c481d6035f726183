// The entity services: each owns one entity registry (the scene's, or the
// engine-global "main" one), announces entities it destroys, and turns the
// component storages' signals into per-type change signals.
#pragma once

#include "engine/core/service.h"
#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entity_events.h"
#include "engine/utils/lifetime.h"

#include <memory>

namespace qor::entities {

class BaseEntitiesService {
 public:
  using EntityDestroyedSignal = ecs::Signal<void(const EntityDestroyedEvent&)>;
  template <typename T>
  using ComponentAddedSignal = ecs::Signal<void(const ComponentAddedEvent<T>&)>;
  template <typename T>
  using ComponentUpdatedSignal = ecs::Signal<void(const ComponentUpdatedEvent<T>&)>;
  template <typename T>
  using ComponentRemovedSignal = ecs::Signal<void(const ComponentRemovedEvent<T>&)>;

  BaseEntitiesService() = default;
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

  // The per-type change signals. Asking for one while it has no listener
  // bridges it to T's storage signal (making the storage when missing); the
  // bridge's connection is owned by `lifeTime`.
  template <typename T>
  ComponentAddedSignal<T>& getComponentAddedSignal() {
    return changeSignal<ComponentAddedSignal<T>, &BaseEntitiesService::bridgeAdded<T>>(registry.onConstruct<T>());
  }
  template <typename T>
  ComponentUpdatedSignal<T>& getComponentUpdatedSignal() {
    return changeSignal<ComponentUpdatedSignal<T>, &BaseEntitiesService::bridgeUpdated<T>>(registry.onUpdate<T>());
  }
  template <typename T>
  ComponentRemovedSignal<T>& getComponentRemovedSignal() {
    return changeSignal<ComponentRemovedSignal<T>, &BaseEntitiesService::bridgeRemoved<T>>(registry.onDestroy<T>());
  }

  ecs::Registry registry;
  // Owns the connections of the storage bridges.
  utils::LifeTime lifeTime;
  // While true the bridges publish nothing. Prefer ComponentEventsMute,
  // which restores the previous state.
  bool componentEventsMuted = false;

 private:
  template <typename Signal, auto Bridge>
  Signal& changeSignal(ecs::Registry::SinkType storageSink) {
    Signal& signal = registry.ctx().emplace<Signal>();
    if (!signal.empty()) return signal;
    ecs::Connection connection = storageSink.template connect<Bridge>(*this);
    lifeTime.add(std::make_unique<ConnectionDisposable>(std::move(connection)));
    return signal;
  }

  template <typename Signal, typename Event>
  void bridge(Entity e) {
    if (componentEventsMuted) return;
    registry.ctx().emplace<Signal>().publish(Event{e});
  }
  template <typename T>
  void bridgeAdded(ecs::Registry&, Entity e) {
    bridge<ComponentAddedSignal<T>, ComponentAddedEvent<T>>(e);
  }
  template <typename T>
  void bridgeUpdated(ecs::Registry&, Entity e) {
    bridge<ComponentUpdatedSignal<T>, ComponentUpdatedEvent<T>>(e);
  }
  template <typename T>
  void bridgeRemoved(ecs::Registry&, Entity e) {
    bridge<ComponentRemovedSignal<T>, ComponentRemovedEvent<T>>(e);
  }

  void announce(Entity e);
};

// Mutes the component change signals of an entity service for as long as it
// lives, then restores the state it found, so that nested mutes compose and
// every way out (an exception too) ends the muting.
class ComponentEventsMute {
 public:
  explicit ComponentEventsMute(BaseEntitiesService& service)
      : service_(service), previous_(service.componentEventsMuted) {
    service.componentEventsMuted = true;
  }
  ComponentEventsMute(const ComponentEventsMute&) = delete;
  ComponentEventsMute& operator=(const ComponentEventsMute&) = delete;
  ~ComponentEventsMute() { service_.componentEventsMuted = previous_; }

 private:
  BaseEntitiesService& service_;
  bool previous_;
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
