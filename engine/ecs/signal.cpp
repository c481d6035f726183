#include "engine/ecs/signal.h"

#include <algorithm>

template class std::vector<qor::ecs::ErasedDelegate>;
template class std::vector<qor::ecs::Connection>;

namespace qor::ecs {

Connection SignalBase::connectErased(ErasedDelegate delegate) {
  removeErased(delegate);
  calls_.push_back(delegate);
  return Connection(&disconnectThunk, this, delegate);
}

Connection SignalBase::connectOwnedErased(ErasedDelegate delegate, std::shared_ptr<void> instance) {
  owned_.push_back(std::move(instance));
  calls_.push_back(delegate);
  return Connection(&disconnectThunk, this, delegate, true);
}

void SignalBase::addRunForm(ErasedDelegate listener, ErasedDelegate run) {
  dropRunForms(listener);
  runForms_.push_back(RunListener{listener, run});
}

void SignalBase::dropRunForms(const ErasedDelegate& listener) {
  std::erase_if(runForms_, [&](const RunListener& r) { return r.listener == listener; });
}

void SignalBase::removeErased(const ErasedDelegate& delegate) {
  const auto end = std::remove(calls_.begin(), calls_.end(), delegate);
  if (end == calls_.end()) return;
  calls_.erase(end, calls_.end());
  if (!runForms_.empty()) dropRunForms(delegate);
  if (!owned_.empty()) dropOwned(delegate.instance);
}

void SignalBase::disconnectInstance(const void* instance) {
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [instance](const ErasedDelegate& d) { return d.instance == instance; }),
               calls_.end());
  std::erase_if(runForms_, [instance](const RunListener& r) { return r.listener.instance == instance; });
  dropOwned(instance);
}

void SignalBase::disconnectAll() {
  calls_.clear();
  runForms_.clear();
  dropAllOwned();
}

void SignalBase::dropOwned(const void* instance) {
  for (auto it = owned_.begin(); it != owned_.end(); ++it) {
    if (it->get() == instance) {
      if (publishing_ > 0) retired_.push_back(std::move(*it));
      owned_.erase(it);
      return;
    }
  }
}

void SignalBase::dropAllOwned() {
  if (publishing_ > 0) {
    for (auto& owned : owned_) retired_.push_back(std::move(owned));
  }
  owned_.clear();
}

void SignalBase::dropRetired() const {
  // Moved out first: destroying a callable may publish this signal again.
  auto retired = std::move(retired_);
  retired_.clear();
}

void SignalBase::disconnectThunk(void* signal, const ErasedDelegate& listener) {
  static_cast<SignalBase*>(signal)->removeErased(listener);
}

}  // namespace qor::ecs
