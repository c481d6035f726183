/*
 * Keeps the type id table and the two hook lists in step with the services the base registry owns.
 * The typed add leaves its hook flags in adding_, onAdded consumes them, and onRemoved clears the
 * pointers before the service is destroyed.
 */
#include "engine/core/service_registry.h"

#include <cstddef>

namespace qor::core {

template class Registry<IService, std::type_index>;

// Has to happen here: the base destructor would destroy the services without resetting them or
// publishing their keys.
ServiceRegistry::~ServiceRegistry() { ServiceRegistry::reset(); }

void ServiceRegistry::reset() {
  forEach([](IService& service) { service.reset(); });
  Base::reset();
}

void ServiceRegistry::runPreUpdateHooks() {
  for (std::size_t i = preUpdaters_.size(); i > 0; --i) preUpdaters_[i - 1]->preUpdate();
}

void ServiceRegistry::runPostUpdateHooks() {
  for (std::size_t i = postUpdaters_.size(); i > 0; --i) postUpdaters_[i - 1]->postUpdate();
}

bool ServiceRegistry::hooksHaveWork() const {
  for (const IService* service : preUpdaters_) {
    if (service->hasHookWork()) return true;
  }
  for (const IService* service : postUpdaters_) {
    if (service->hasHookWork()) return true;
  }
  return false;
}

void ServiceRegistry::onAdded(IService& service) {
  const ecs::TypeId id = service.registrationTypeId;
  if (id >= byTypeId_.size()) byTypeId_.resize(id + 1, nullptr);
  byTypeId_[id] = &service;
  if (adding_.preUpdate) preUpdaters_.push_back(&service);
  if (adding_.postUpdate) postUpdaters_.push_back(&service);
  // Back to both hooks on, so that a service added through the base's add, which sets no flags, is
  // not passed over.
  adding_ = Hooks{};
}

void ServiceRegistry::onRemoved(IService& service) {
  const ecs::TypeId id = service.registrationTypeId;
  if (id < byTypeId_.size() && byTypeId_[id] == &service) byTypeId_[id] = nullptr;
  std::erase(preUpdaters_, &service);
  std::erase(postUpdaters_, &service);
}

}  // namespace qor::core
