// Signals and sinks. Publishing calls the listener connected last first;
// connecting a delegate that is already connected moves it to the newest place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/delegate.h"

namespace qor::ecs {

template <typename>
class Signal;
template <typename>
class Sink;

// A handle to one connected listener. Releasing it disconnects the listener
// (idempotent); destroying it does not. Use ScopedConnection to disconnect on
// destruction.
class Connection {
 public:
  Connection() = default;
  explicit operator bool() const { return static_cast<bool>(disconnect_); }
  // True when the listener is a callable that the signal owns while it is
  // connected (Sink::connectCallable); disconnecting destroys the callable.
  bool ownsListener() const { return owning_; }
  void release() {
    if (disconnect_) {
      auto fn = std::exchange(disconnect_, nullptr);
      fn(signal_, listener_.get());
    }
  }

 private:
  template <typename>
  friend class Sink;
  using DisconnectFn = void (*)(void* signal, const void* listener);
  Connection(DisconnectFn fn, void* signal, std::shared_ptr<const void> listener, bool owning = false)
      : disconnect_(fn), signal_(signal), listener_(std::move(listener)), owning_(owning) {}

  DisconnectFn disconnect_ = nullptr;
  void* signal_ = nullptr;
  std::shared_ptr<const void> listener_;
  bool owning_ = false;
};

// A connection that disconnects its listener when it goes away.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Connection connection) : connection_(std::move(connection)) {}
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      connection_.release();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ~ScopedConnection() { connection_.release(); }
  void release() { connection_.release(); }
  explicit operator bool() const { return static_cast<bool>(connection_); }

 private:
  Connection connection_;
};

template <typename Ret, typename... Args>
class Signal<Ret(Args...)> {
 public:
  using DelegateType = Delegate<Ret(Args...)>;

  // Calls every listener, the one connected last first. Listeners may
  // connect or disconnect listeners while the signal publishes.
  void publish(Args... args) const {
    PublishScope scope(*this);
    for (std::size_t pos = calls_.size(); pos > 0; --pos) {
      if (pos > calls_.size()) continue;
      DelegateType call = calls_[pos - 1];
      call(args...);
    }
  }

  std::size_t size() const { return calls_.size(); }
  bool empty() const { return calls_.empty(); }

 private:
  friend class Sink<Ret(Args...)>;

  // Owned callables disconnected while the signal publishes are kept until
  // the outermost publish ends: the callable may be the one running.
  struct PublishScope {
    explicit PublishScope(const Signal& s) : signal(s) { ++signal.publishing_; }
    ~PublishScope() {
      if (--signal.publishing_ == 0 && !signal.retired_.empty()) {
        auto retired = std::move(signal.retired_);
        signal.retired_.clear();
      }
    }
    const Signal& signal;
  };

  void dropOwned(const void* instance) {
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
      if (it->get() == instance) {
        if (publishing_ > 0) retired_.push_back(std::move(*it));
        owned_.erase(it);
        return;
      }
    }
  }
  void dropAllOwned() {
    if (publishing_ > 0) {
      for (auto& owned : owned_) retired_.push_back(std::move(owned));
    }
    owned_.clear();
  }

  std::vector<DelegateType> calls_;
  std::vector<std::shared_ptr<void>> owned_;
  mutable std::vector<std::shared_ptr<void>> retired_;
  mutable int publishing_ = 0;
};

template <typename Ret, typename... Args>
class Sink<Ret(Args...)> {
  using SignalType = Signal<Ret(Args...)>;
  using DelegateType = Delegate<Ret(Args...)>;

 public:
  Sink(SignalType& signal) : signal_(&signal) {}

  template <auto Candidate>
  Connection connect() {
    return connectDelegate(DelegateType::template make<Candidate>());
  }
  template <auto Candidate, typename Type>
  Connection connect(Type& instance) {
    return connectDelegate(DelegateType::template make<Candidate>(instance));
  }

  template <auto Candidate>
  void disconnect() {
    remove(signal_, DelegateType::template make<Candidate>());
  }
  template <auto Candidate, typename Type>
  void disconnect(Type& instance) {
    remove(signal_, DelegateType::template make<Candidate>(instance));
  }
  // Disconnects every listener bound to `instance`.
  template <typename Type>
  void disconnect(Type& instance) {
    const void* ptr = &instance;
    auto& calls = signal_->calls_;
    calls.erase(std::remove_if(calls.begin(), calls.end(), [ptr](const DelegateType& d) { return d.instance() == ptr; }),
                calls.end());
    signal_->dropOwned(ptr);
  }
  void disconnectAll() {
    signal_->calls_.clear();
    signal_->dropAllOwned();
  }

  // Connects a callable (a lambda, a std::function) that the signal owns for
  // as long as it stays connected: releasing the connection, or any other
  // way of disconnecting it, destroys the callable. Each call connects a new
  // listener.
  template <typename Fn>
  Connection connectCallable(Fn&& fn) {
    using Callable = std::decay_t<Fn>;
    auto holder = std::make_shared<Callable>(std::forward<Fn>(fn));
    DelegateType delegate = DelegateType::template make<&callOwned<Callable>>(*holder);
    signal_->owned_.push_back(holder);
    signal_->calls_.push_back(delegate);
    return Connection(&disconnectThunk, signal_, std::make_shared<DelegateType>(delegate), true);
  }

  std::size_t size() const { return signal_->calls_.size(); }
  bool empty() const { return signal_->calls_.empty(); }

  Connection connectDelegate(DelegateType delegate) {
    remove(signal_, delegate);
    signal_->calls_.push_back(delegate);
    return Connection(&disconnectThunk, signal_, std::make_shared<DelegateType>(delegate));
  }

 private:
  static void remove(SignalType* signal, const DelegateType& delegate) {
    auto& calls = signal->calls_;
    const auto end = std::remove(calls.begin(), calls.end(), delegate);
    if (end == calls.end()) return;
    calls.erase(end, calls.end());
    if (!signal->owned_.empty()) signal->dropOwned(delegate.instance());
  }
  template <typename Callable>
  static Ret callOwned(Callable& fn, Args... args) {
    return static_cast<Ret>(std::invoke(fn, std::forward<Args>(args)...));
  }
  static void disconnectThunk(void* signal, const void* listener) {
    remove(static_cast<SignalType*>(signal), *static_cast<const DelegateType*>(listener));
  }

  SignalType* signal_;
};

template <typename Ret, typename... Args>
Sink(Signal<Ret(Args...)>&) -> Sink<Ret(Args...)>;

}  // namespace qor::ecs
