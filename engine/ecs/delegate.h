// A delegate: a free or member function bound at compile time, with an
// optional instance. Two delegates are equal when they call the same function
// on the same instance.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace qor::ecs {

// A delegate without its signature, so that listeners of every signature
// are stored by the same code: `fn` is the delegate's trampoline cast to a
// plain function pointer, cast back only by code that knows the signature.
struct ErasedDelegate {
  const void* instance = nullptr;
  void (*fn)() = nullptr;
  friend bool operator==(const ErasedDelegate&, const ErasedDelegate&) = default;
};

template <typename>
class Delegate;

template <typename Ret, typename... Args>
class Delegate<Ret(Args...)> {
  using Trampoline = Ret (*)(const void*, Args...);

 public:
  Delegate() = default;

  // A free function taking exactly the signal's arguments.
  template <auto Candidate>
  static Delegate make() {
    Delegate d;
    d.instance_ = nullptr;
    d.fn_ = &callFree<Candidate>;
    return d;
  }

  // A member function of `instance`, or a free function whose first
  // parameter is a reference to `instance`.
  template <auto Candidate, typename Type>
  static Delegate make(Type& instance) {
    Delegate d;
    d.instance_ = &instance;
    d.fn_ = &callBound<Candidate, Type>;
    return d;
  }

  // make's delegates without their signature, made without a delegate (a
  // temporary of the instrumented build's guarded kind in every connect of
  // every listener).
  template <auto Candidate>
  static ErasedDelegate erased() {
    return {nullptr, reinterpret_cast<void (*)()>(&callFree<Candidate>)};
  }
  template <auto Candidate, typename Type>
  static ErasedDelegate erased(Type& instance) {
    return {&instance, reinterpret_cast<void (*)()>(&callBound<Candidate, Type>)};
  }

  // The same delegate without its signature, and back.
  ErasedDelegate erase() const { return {instance_, reinterpret_cast<void (*)()>(fn_)}; }
  static Delegate fromErased(const ErasedDelegate& erased) {
    Delegate d;
    d.instance_ = erased.instance;
    d.fn_ = reinterpret_cast<Trampoline>(erased.fn);
    return d;
  }

  Ret operator()(Args... args) const { return fn_(instance_, std::forward<Args>(args)...); }
  explicit operator bool() const { return fn_ != nullptr; }
  const void* instance() const { return instance_; }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    return a.fn_ == b.fn_ && a.instance_ == b.instance_;
  }

 private:
  // The trampolines are plain function templates, not lambdas: one function
  // per candidate, calling it directly rather than through std::invoke.
  template <auto Candidate>
  static Ret callFree(const void*, Args... args) {
    return static_cast<Ret>(Candidate(static_cast<Args&&>(args)...));
  }
  template <auto Candidate, typename Type>
  static Ret callBound(const void* payload, Args... args) {
    Type* self = static_cast<Type*>(const_cast<void*>(payload));
    if constexpr (std::is_member_function_pointer_v<decltype(Candidate)>) {
      return static_cast<Ret>((self->*Candidate)(static_cast<Args&&>(args)...));
    } else {
      return static_cast<Ret>(Candidate(*self, static_cast<Args&&>(args)...));
    }
  }

  const void* instance_ = nullptr;
  Trampoline fn_ = nullptr;
};

}  // namespace qor::ecs
