#include "engine/ecs/signal.h"

#include <algorithm>

template class std::vector<qor::ecs::ErasedDelegate>;
template class std::vector<qor::ecs::ListenerSlot>;
template class std::vector<qor::ecs::Connection>;

namespace qor::ecs {

namespace {

// An engine connects thousands of listeners as it starts, most signals
// getting a few: room for several at the first one spares the list the
// small steps of its growth.
void appendListener(std::vector<ListenerSlot>& calls, const ErasedDelegate& delegate) {
  constexpr std::size_t kFirstRoom = 4;
  if (calls.size() == calls.capacity()) calls.reserve(std::max(kFirstRoom, 2 * calls.size()));
  calls.push_back(ListenerSlot{delegate, {}});
}

}  // namespace

SignalBase::SignalBase() = default;
SignalBase::~SignalBase() = default;

void SignalBase::publishErased(CallListener call, void* const* args) const {
  PublishScope scope(*this);
  for (std::size_t pos = calls_.size(); pos > 0; --pos) {
    if (pos > calls_.size() || !calls_[pos - 1].live()) continue;
    // A copy: the listener may connect others, which moves the list.
    const ErasedDelegate listener = calls_[pos - 1].listener;
    call(listener, args);
  }
}

Connection SignalBase::connectErased(ErasedDelegate delegate) {
  removeErased(delegate);
  tidy();
  appendListener(calls_, delegate);
  ++live_;
  return Connection(&disconnectThunk, this, delegate, calls_.size() - 1);
}

Connection SignalBase::connectOwnedErased(ErasedDelegate delegate, std::shared_ptr<void> instance) {
  owned_.push_back(std::move(instance));
  tidy();
  appendListener(calls_, delegate);
  ++live_;
  return Connection(&disconnectThunk, this, delegate, calls_.size() - 1, true);
}

Connection SignalBase::connectWithRunErased(ErasedDelegate listener, ErasedDelegate run) {
  Connection connection = connectErased(listener);
  addRunForm(listener, run);
  return connection;
}

void SignalBase::addRunForm(const ErasedDelegate& listener, ErasedDelegate run) {
  ListenerSlot& slot = calls_.back();
  if (!(slot.listener == listener)) return;
  if (slot.run.fn == nullptr) ++runForms_;
  slot.run = run;
}

void SignalBase::vacate(ListenerSlot& slot) {
  if (slot.run.fn != nullptr) --runForms_;
  slot = ListenerSlot{};
  --live_;
}

void SignalBase::removeErased(const ErasedDelegate& delegate, std::size_t slot) {
  if (delegate.fn == nullptr) return;
  // Listeners are connected once each (connecting again moves them), except
  // an owned instance connected twice: only then can another place hold an
  // equal listener.
  const bool owned = !owned_.empty() && ownsInstance(delegate.instance);
  bool found = false;
  if (!owned && slot < calls_.size() && calls_[slot].listener == delegate) {
    vacate(calls_[slot]);
    found = true;
  } else {
    for (ListenerSlot& s : calls_) {
      if (s.listener == delegate) {
        vacate(s);
        found = true;
      }
    }
  }
  if (!found) return;
  tidyEnd();
  if (owned) dropOwned(delegate.instance);
}

void SignalBase::disconnectInstance(const void* instance) {
  for (ListenerSlot& s : calls_) {
    if (s.live() && s.listener.instance == instance) vacate(s);
  }
  tidyEnd();
  dropOwned(instance);
}

void SignalBase::disconnectAll() {
  calls_.clear();
  live_ = 0;
  runForms_ = 0;
  dropAllOwned();
}

void SignalBase::tidy() {
  // Moves the listeners after an empty place down: not while publishing,
  // which walks the places by position.
  if (publishing_ > 0 || calls_.size() - live_ <= live_) return;
  std::erase_if(calls_, [](const ListenerSlot& s) { return !s.live(); });
}

void SignalBase::tidyEnd() {
  if (publishing_ > 0) return;
  while (!calls_.empty() && !calls_.back().live()) calls_.pop_back();
}

bool SignalBase::ownsInstance(const void* instance) const {
  return std::any_of(owned_.begin(), owned_.end(),
                     [instance](const std::shared_ptr<void>& o) { return o.get() == instance; });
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

void SignalBase::disconnectThunk(void* signal, const ErasedDelegate& listener, std::size_t slot) {
  static_cast<SignalBase*>(signal)->removeErased(listener, slot);
}

}  // namespace qor::ecs
