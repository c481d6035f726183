// The registry of all engine services, keyed by registration type. Services
// are reset and destroyed from the one registered last to the first.
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/core/keyed_registry.h"
#include "engine/core/service.h"

namespace qor::core {

class ServiceRegistry : public Registry<IService, std::type_index> {
 public:
  using Base = Registry<IService, std::type_index>;
  using Base::add;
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
    return static_cast<S&>(Base::add(key, std::move(service)));
  }

  // The service registered under T; ends the process when there is none.
  template <typename T>
  T& get() {
    return static_cast<T&>(Base::get(std::type_index(typeid(T))));
  }

  template <typename T>
  bool has() const {
    return Base::has(std::type_index(typeid(T)));
  }

  // The service registered under T, or null.
  template <typename T>
  T* getService() {
    IService* found = Base::find(std::type_index(typeid(T)));
    return found ? static_cast<T*>(found) : nullptr;
  }
};

}  // namespace qor::core
