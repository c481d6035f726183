// Signals and sinks. Publishing calls the listener connected last first;
// connecting a delegate that is already connected moves it to the newest place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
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
  Connection(DisconnectFn fn, void* signal, std::shared_ptr<const void> listener)
      : disconnect_(fn), signal_(signal), listener_(std::move(listener)) {}

  DisconnectFn disconnect_ = nullptr;
  void* signal_ = nullptr;
  std::shared_ptr<const void> listener_;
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
  std::vector<DelegateType> calls_;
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
  }
  void disconnectAll() { signal_->calls_.clear(); }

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
    calls.erase(std::remove(calls.begin(), calls.end(), delegate), calls.end());
  }
  static void disconnectThunk(void* signal, const void* listener) {
    remove(static_cast<SignalType*>(signal), *static_cast<const DelegateType*>(listener));
  }

  SignalType* signal_;
};

template <typename Ret, typename... Args>
Sink(Signal<Ret(Args...)>&) -> Sink<Ret(Args...)>;

}  // namespace qor::ecs
