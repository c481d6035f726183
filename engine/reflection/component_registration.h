// The registration set of a component type: a module registers each of its
// component types once with
//
//   MetaComponent<Pixelize>("qor/designblocks/Pixelize")
//       .base<BaseAlphaAffectingProps>()
//       .member<&Pixelize::horizontalPixelSize>("horizontalPixelSize", range)
//       .member<&Pixelize::verticalPixelSize>("verticalPixelSize", range);
//
// which gives the type its reflection name, its default construction and the
// per-component functions of component_reflection.h, in this order: get
// (types with data only), patch, set, has, the two system-dependency
// wirings, the event wiring and the queued and immediate update callbacks.
// Storages, change signals, forwarders and listeners are made later, by
// whoever first needs them. Registering a type again (for another engine of
// the process, possibly on another thread) replaces its entries in place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/dispatcher.h"
#include "engine/ecs/meta_factory.h"
#include "engine/ecs/signal.h"
#include "engine/entities/component_events.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_events.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/entities/system_update_dependencies.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_registration.h"

namespace qor::reflection {

// Called with the entity of every update of one component type.
using ComponentUpdatedCallback = std::function<void(const entities::ComponentUpdatedEvent<void>&)>;
// Receives the subscription of an update callback.
using ConnectionReceiver = std::function<void(entities::ConnectionDisposable)>;
// Receives the three connections of the event wiring (added, updated, removed).
using ConnectionsSink = std::function<void(const std::vector<ecs::Connection>&)>;

namespace component_detail {

// Subscribes `callback` to T's updates delivered by `dispatcher` and hands
// the subscription to `receiver`. An empty callback or receiver connects
// nothing and answers false.
template <typename T>
bool addUpdatedCallback(ecs::Dispatcher& dispatcher, const ComponentUpdatedCallback& callback,
                        const ConnectionReceiver& receiver) {
  if (!callback || !receiver) return false;
  receiver(entities::subscribeComponentUpdated<T>(dispatcher, callback));
  return true;
}

}  // namespace component_detail

// Calls `callback` for every update of a T component, when the queued
// dispatcher delivers it (once per frame). The subscription passed to
// `receiver` owns the adapter that turns the typed event into the
// type-erased one: disposing or destroying it ends the subscription and
// frees the adapter, so a receiver that drops it subscribes nothing.
// An empty callback or receiver connects nothing.
template <typename T>
void addComponentUpdatedEventCallback(events::EventDispatcherService& dispatchers,
                                      const ComponentUpdatedCallback& callback, const ConnectionReceiver& receiver) {
  component_detail::addUpdatedCallback<T>(dispatchers.queuedDispatcher, callback, receiver);
}

// The same, delivered by the immediate dispatcher: the callback runs inside
// the registry operation that changed the component.
template <typename T>
void addComponentUpdatedImmediateEventCallback(events::EventDispatcherService& dispatchers,
                                               const ComponentUpdatedCallback& callback,
                                               const ConnectionReceiver& receiver) {
  component_detail::addUpdatedCallback<T>(dispatchers.immediateDispatcher, callback, receiver);
}

// Registers the component type T under its reflection name with every
// per-component function. Each function answers an empty value, and does
// nothing, when an argument does not bind or a function argument is empty,
// so a caller by reflection sees "UTILS.META_TYPE_INVOKE_FAILED" instead of
// an exception.
template <typename T>
class MetaComponent {
 public:
  explicit MetaComponent(std::string_view name) : record_(name) {
    ecs::MetaFactory<T>& factory = record_.factory();
    factory.template ctor<>();
    registerComponentAccess<T, entities::SceneEntitiesService, entities::MainEntitiesService>(factory);
    entities::registerSystemDependencyFunctions<T>(factory);
    // Through the factory's type-independent half: the three functions have
    // one signature for every component type.
    ecs::meta_detail::FactoryCore& core = factory.core();
    core.addFunc(component_functions::registerComponentEvents.value(), &wireEvents);
    core.addFunc(component_functions::addComponentUpdatedEventCallback.value(), &queuedCallback);
    core.addFunc(component_functions::addComponentUpdatedImmediateEventCallback.value(), &immediateCallback);
  }

  // Records B as the base of T.
  template <typename B>
  MetaComponent& base() {
    record_.template base<B>();
    return *this;
  }

  // The member by value under `name` and by reference under `name` followed
  // by "#byRef", each with its attribute map.
  template <auto Member>
  MetaComponent& member(std::string_view name) {
    record_.template member<Member>(name);
    return *this;
  }
  template <auto Member>
  MetaComponent& member(std::string_view name, const ExtraAttributes& extras) {
    record_.template member<Member>(name, extras);
    return *this;
  }

  // The same for a member that keeps only the values of `kept`
  // (MetaRecord::member).
  template <auto Member>
  MetaComponent& member(std::string_view name, const ExtraAttributes& extras, ecs::MetaRange kept) {
    record_.template member<Member>(name, extras, kept);
    return *this;
  }

  ecs::MetaFactory<T>& factory() { return record_.factory(); }

 private:
  static MetaAny wireEvents(entities::SceneEntitiesService& scene, events::EventDispatcherService& dispatchers,
                            const ConnectionsSink& sink) {
    if (!sink) return {};
    entities::registerComponentEvents<T>(scene, dispatchers, sink);
    return MetaAny::makeVoid();
  }
  static MetaAny queuedCallback(events::EventDispatcherService& dispatchers, const ComponentUpdatedCallback& callback,
                                const ConnectionReceiver& receiver) {
    if (!component_detail::addUpdatedCallback<T>(dispatchers.queuedDispatcher, callback, receiver)) return {};
    return MetaAny::makeVoid();
  }
  static MetaAny immediateCallback(events::EventDispatcherService& dispatchers,
                                   const ComponentUpdatedCallback& callback, const ConnectionReceiver& receiver) {
    if (!component_detail::addUpdatedCallback<T>(dispatchers.immediateDispatcher, callback, receiver)) return {};
    return MetaAny::makeVoid();
  }

  MetaRecord<T> record_;
};

}  // namespace qor::reflection
