// Signals and sinks. Publishing calls the listener connected last first;
// connecting a delegate that is already connected moves it to the newest place.
//
// A listener of a signal whose last argument is an entity may come with a
// run form: a function of the same instance taking a run of entities, which
// a publication of a whole run (publishRun) calls once where it would call
// the listener once per entity.
//
// The listener list, the callables a signal owns and the connections are
// kept by the non-template SignalBase (signal.cpp) for every signature; a
// Signal adds only its typed publish and a Sink only makes typed delegates,
// so each new signature costs little code.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/delegate.h"
#include "engine/ecs/entity.h"

namespace qor::ecs {

template <typename>
class Signal;
template <typename>
class Sink;
class SignalBase;

// The signature of the run form of a listener of signature S: the last
// argument, an entity, becomes a run of entities.
template <typename S>
struct RunForm;
template <>
struct RunForm<void(Entity)> {
  using type = void(std::span<const Entity>);
};
template <typename Lead>
struct RunForm<void(Lead, Entity)> {
  using type = void(Lead, std::span<const Entity>);
};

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
      fn(signal_, listener_, slot_);
    }
  }

 private:
  friend class SignalBase;
  using DisconnectFn = void (*)(void* signal, const ErasedDelegate& listener, std::size_t slot);
  Connection(DisconnectFn fn, void* signal, ErasedDelegate listener, std::size_t slot, bool owning = false)
      : disconnect_(fn), signal_(signal), listener_(listener), slot_(slot), owning_(owning) {}

  // The listener is kept by value: the signal finds it by equality, so a
  // copy of the connection disconnects the same listener, and connecting
  // allocates nothing (an engine makes thousands of connections). `slot_`
  // is where the listener was placed, where the signal looks first.
  DisconnectFn disconnect_ = nullptr;
  void* signal_ = nullptr;
  ErasedDelegate listener_;
  std::size_t slot_ = 0;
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

// One place of a signal's listener list: the listener and its run form
// (none where `run.fn` is null). A disconnected listener leaves its place
// empty (a null `listener.fn`) until the list is tidied.
struct ListenerSlot {
  ErasedDelegate listener;
  ErasedDelegate run;
  bool live() const { return listener.fn != nullptr; }
};

// The listeners of one signal, whatever its signature, and the callables it
// owns. Invariant: every owned callable is the instance of a listener in
// the list; a listener removed from the list takes its owned instance with
// it (kept in `retired_` until the outermost publish ends, as the callable
// may be the one running).
//
// Disconnecting empties the listener's place instead of moving the later
// ones down, and finds it at once where the connection says, so that
// releasing all of a signal's many connections (an engine going away) takes
// time in proportion to their number. Empty places at the end go at once,
// all of them when no listener is left; the others when a listener connects
// and they outnumber the connected ones. Nothing moves while the signal
// publishes.
class SignalBase {
 public:
  // Made and destroyed out of line: every signature's signal (and every
  // event type's handler) would otherwise carry the code of its members.
  SignalBase();
  SignalBase(const SignalBase&) = default;
  SignalBase(SignalBase&&) = default;
  SignalBase& operator=(const SignalBase&) = default;
  SignalBase& operator=(SignalBase&&) = default;
  ~SignalBase();

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

 protected:
  // Counts nested publishes; see `retired_`.
  struct PublishScope {
    explicit PublishScope(const SignalBase& s) : signal(s) { ++signal.publishing_; }
    ~PublishScope() {
      if (--signal.publishing_ == 0 && !signal.retired_.empty()) signal.dropRetired();
    }
    const SignalBase& signal;
  };

  // Calls `call` with each live listener and `args`, the one connected last
  // first, as Signal::publish describes; `args` are the addresses of the
  // publication's arguments, which only `call` knows the types of.
  using CallListener = void (*)(const ErasedDelegate& listener, void* const* args);
  void publishErased(CallListener call, void* const* args) const;

  // The listeners in the order they connected, with empty places.
  std::vector<ListenerSlot> calls_;
  // How many listeners have a run form.
  std::size_t runForms_ = 0;

 private:
  template <typename>
  friend class Sink;

  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  // Gives the listener just connected in the last place its run form.
  void addRunForm(const ErasedDelegate& listener, ErasedDelegate run);
  // connectErased, then addRunForm.
  Connection connectWithRunErased(ErasedDelegate listener, ErasedDelegate run);

  // Removes a listener equal to `delegate`, then appends it; the
  // connection does not own the instance.
  Connection connectErased(ErasedDelegate delegate);
  // Appends the listener and owns `instance` while it stays connected.
  Connection connectOwnedErased(ErasedDelegate delegate, std::shared_ptr<void> instance);
  // Removes every listener equal to `delegate`, looking first at `slot`.
  void removeErased(const ErasedDelegate& delegate, std::size_t slot = kNoSlot);
  // Removes every listener bound to `instance`.
  void disconnectInstance(const void* instance);
  void disconnectAll();
  void vacate(ListenerSlot& slot);
  void tidy();
  void tidyEnd();
  bool ownsInstance(const void* instance) const;
  void dropOwned(const void* instance);
  void dropAllOwned();
  void dropRetired() const;
  static void disconnectThunk(void* signal, const ErasedDelegate& listener, std::size_t slot);

  std::size_t live_ = 0;
  std::vector<std::shared_ptr<void>> owned_;
  mutable std::vector<std::shared_ptr<void>> retired_;
  mutable int publishing_ = 0;
};

template <typename Ret, typename... Args>
class Signal<Ret(Args...)> : public SignalBase {
 public:
  using DelegateType = Delegate<Ret(Args...)>;

  // Calls every listener, the one connected last first. Listeners may
  // connect or disconnect listeners while the signal publishes.
  // (The walk is shared by every signature; a signature adds only the call
  // of one listener.)
  void publish(Args... args) const {
    void* const addresses[sizeof...(Args) + 1] = {
        const_cast<void*>(static_cast<const void*>(std::addressof(args)))..., nullptr};
    publishErased(&callListener, addresses);
  }

  // Whether some listener has a run form: only then does publishRun tell.
  bool hasRunForms() const { return runForms_ != 0; }

  // Tells every listener, the one connected last first, about the entities
  // of a run, in order: a listener with a run form once, with the run,
  // another once per entity (until it is disconnected). Before each
  // listener's turn `current(run)` gives the part of the run it is told
  // about (the entities still concerned). `lead` are the arguments before
  // the entity. Tells nothing and returns false where no listener has a
  // run form.
  template <typename Current, typename... Lead>
  bool publishRun(std::span<const Entity> run, Current&& current, Lead&... lead) const {
    using RunDelegate = Delegate<typename RunForm<Ret(Args...)>::type>;
    if (runForms_ == 0) return false;
    PublishScope scope(*this);
    for (std::size_t pos = calls_.size(); pos > 0; --pos) {
      if (pos > calls_.size() || !calls_[pos - 1].live()) continue;
      const ListenerSlot slot = calls_[pos - 1];
      const std::span<const Entity> told = current(run);
      if (slot.run.fn != nullptr) {
        if (!told.empty()) RunDelegate::fromErased(slot.run)(lead..., told);
        continue;
      }
      const DelegateType call = DelegateType::fromErased(slot.listener);
      for (const Entity e : told) {
        if (pos > calls_.size() || !(calls_[pos - 1].listener == slot.listener)) break;
        call(lead..., e);
      }
    }
    return true;
  }

 private:
  static void callListener(const ErasedDelegate& listener, void* const* args) {
    if constexpr (sizeof...(Args) <= 1) {
      static_cast<void>(args);  // (unused without arguments)
      DelegateType::fromErased(listener)(*static_cast<std::remove_reference_t<Args>*>(args[0])...);
    } else {
      callListenerWith(listener, args, std::index_sequence_for<Args...>{});
    }
  }
  template <std::size_t... I>
  static void callListenerWith(const ErasedDelegate& listener, void* const* args, std::index_sequence<I...>) {
    DelegateType::fromErased(listener)(*static_cast<std::remove_reference_t<Args>*>(args[I])...);
  }
};

template <typename Ret, typename... Args>
class Sink<Ret(Args...)> {
  using SignalType = Signal<Ret(Args...)>;
  using DelegateType = Delegate<Ret(Args...)>;

 public:
  Sink(SignalType& signal) : signal_(&signal) {}

  template <auto Candidate>
  Connection connect() {
    return signal_->connectErased(DelegateType::template erased<Candidate>());
  }
  template <auto Candidate, typename Type>
  Connection connect(Type& instance) {
    return signal_->connectErased(DelegateType::template erased<Candidate>(instance));
  }

  template <auto Candidate>
  void disconnect() {
    signal_->removeErased(DelegateType::template erased<Candidate>());
  }
  template <auto Candidate, typename Type>
  void disconnect(Type& instance) {
    signal_->removeErased(DelegateType::template erased<Candidate>(instance));
  }
  // Disconnects every listener bound to `instance`.
  template <typename Type>
  void disconnect(Type& instance) {
    signal_->disconnectInstance(&instance);
  }
  void disconnectAll() { signal_->disconnectAll(); }

  // Connects a callable (a lambda, a std::function) that the signal owns for
  // as long as it stays connected: releasing the connection, or any other
  // way of disconnecting it, destroys the callable. Each call connects a new
  // listener.
  template <typename Fn>
  Connection connectCallable(Fn&& fn) {
    using Callable = std::decay_t<Fn>;
    return connectOwned<&callOwned<Callable>>(std::make_shared<Callable>(std::forward<Fn>(fn)));
  }

  // Connects `Candidate` bound to `instance` (a free function whose first
  // parameter is a reference to the instance, or a member function), and
  // the signal owns the instance the way connectCallable owns its callable.
  // One instance type serves listeners of any signal: only the small
  // `Candidate` is made per signal type.
  template <auto Candidate, typename Type>
  Connection connectOwned(std::shared_ptr<Type> instance) {
    const ErasedDelegate delegate = DelegateType::template erased<Candidate>(*instance);
    return signal_->connectOwnedErased(delegate,
                                       std::const_pointer_cast<std::remove_const_t<Type>>(std::move(instance)));
  }

  // Connects `Candidate` bound to `instance` as connect does, with `Run`
  // (a function of the same instance taking a run of entities) as its run
  // form.
  template <auto Candidate, auto Run, typename Type>
  Connection connectWithRun(Type& instance) {
    using RunDelegate = Delegate<typename RunForm<Ret(Args...)>::type>;
    return signal_->connectWithRunErased(DelegateType::template erased<Candidate>(instance),
                                         RunDelegate::template erased<Run>(instance));
  }
  // The same for a listener and run form given in their erased forms
  // (Delegate::erased), so that code not knowing them at compile time
  // connects them.
  Connection connectWithRunErased(ErasedDelegate listener, ErasedDelegate run) {
    return signal_->connectWithRunErased(listener, run);
  }

  std::size_t size() const { return signal_->size(); }
  bool empty() const { return signal_->empty(); }

  Connection connectDelegate(DelegateType delegate) { return signal_->connectErased(delegate.erase()); }

 private:
  template <typename Callable>
  static Ret callOwned(Callable& fn, Args... args) {
    return static_cast<Ret>(std::invoke(fn, std::forward<Args>(args)...));
  }

  SignalType* signal_;
};

template <typename Ret, typename... Args>
Sink(Signal<Ret(Args...)>&) -> Sink<Ret(Args...)>;

}  // namespace qor::ecs

// The listener lists of every signal and the lists of connections are
// compiled once, in signal.cpp.
extern template class std::vector<qor::ecs::ErasedDelegate>;
extern template class std::vector<qor::ecs::ListenerSlot>;
extern template class std::vector<qor::ecs::Connection>;
