// A reference to a callable object: the object's address and a function that
// calls it, so that passing a lambda costs no allocation (as a std::function
// of a lambda with more than two captures does). It owns nothing: take it as
// a parameter and call it before returning; never keep it.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qor::utils {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_object_v<std::remove_reference_t<F>> &&
             std::is_invocable_r_v<R, std::remove_reference_t<F>&, Args...>)
  FunctionRef(F&& callable) noexcept  // NOLINT: converts like std::function does
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_(&callWith<std::remove_reference_t<F>>) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  template <typename F>
  static R callWith(void* object, Args... args) {
    return std::invoke(*static_cast<F*>(object), std::forward<Args>(args)...);
  }

  void* object_;
  R (*call_)(void*, Args...);
};

}  // namespace qor::utils
