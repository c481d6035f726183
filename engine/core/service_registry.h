// The registry of all engine services, keyed by registration type. Services
// are reset and destroyed from the one registered last to the first. Typed
// look-ups go through a table indexed by the registration type's ecs::typeId,
// so that a frame's many look-ups hash no type names.
#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/keyed_registry.h"
#include "engine/core/service.h"

namespace qor::core {

// The registry of services is compiled once, in service_registry.cpp: every
// unit that reaches the services would otherwise compile its members, its
// index and its list again.
extern template class Registry<IService, std::type_index>;

class ServiceRegistry : public Registry<IService, std::type_index> {
 public:
  using Base = Registry<IService, std::type_index>;
  using Base::get;
  using Base::has;

  ServiceRegistry() = default;
  // Resets first: every service is told, then every service is destroyed.
  ~ServiceRegistry() override;

  // Tells every service to reset (newest first, none destroyed yet), then
  // takes every service out and destroys it (newest first).
  void reset() override;

  // Registers `service` under the type its getType() names and returns it as
  // the caller's type. A type that is already registered ends the process.
  template <typename S>
  S& add(std::unique_ptr<S> service) {
    const std::type_index key(service->getType());
    // An object of a type derived from S may override what S does not.
    const bool exact = typeid(*service) == typeid(S);
    adding_ = Hooks{!exact || overridesPreUpdate<S>(), !exact || overridesPostUpdate<S>()};
    return static_cast<S&>(Base::add(key, std::move(service)));
  }

  // Calls IService::preUpdate (postUpdate) on every service, from the last
  // registered to the first. Services that keep the empty hooks of IService
  // are passed over: the call would do nothing.
  void runPreUpdateHooks();
  void runPostUpdateHooks();
  // Whether a service with hooks has work for the next pass (hasHookWork).
  bool hooksHaveWork() const;

  // The service registered under T; ends the process when there is none.
  template <typename T>
  T& get() {
    if (IService* found = byTypeId(ecs::typeId<T>())) return static_cast<T&>(*found);
    return static_cast<T&>(Base::get(std::type_index(typeid(T))));
  }

  template <typename T>
  bool has() const {
    return byTypeId(ecs::typeId<T>()) != nullptr;
  }

  // The service registered under T, or null.
  template <typename T>
  T* getService() {
    return static_cast<T*>(byTypeId(ecs::typeId<T>()));
  }

 private:
  // Whether S, or a base of S below IService, declares the hook: the member
  // S names is then not the one of IService.
  template <typename S>
  static constexpr bool overridesPreUpdate() {
    return !std::is_same_v<decltype(&S::preUpdate), void (IService::*)()>;
  }
  template <typename S>
  static constexpr bool overridesPostUpdate() {
    return !std::is_same_v<decltype(&S::postUpdate), void (IService::*)()>;
  }

  void onAdded(IService& service) override;
  void onRemoved(IService& service) override;
  IService* byTypeId(ecs::TypeId id) const { return id < byTypeId_.size() ? byTypeId_[id] : nullptr; }

  struct Hooks {
    bool preUpdate = true;
    bool postUpdate = true;
  };
  // The hooks of the service being added, for onAdded.
  Hooks adding_;
  // Registered services by the ecs::typeId of their registration type.
  std::vector<IService*> byTypeId_;
  // Services with their own hooks, first registered first.
  std::vector<IService*> preUpdaters_;
  std::vector<IService*> postUpdaters_;
};

}  // namespace qor::core
