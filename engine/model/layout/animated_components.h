// The value that the animations of the current pass give a component of a
// block: Animated<T> has the fields of T.
#pragma once

namespace qor::animation {

template <typename T>
struct Animated : T {
  Animated() = default;
  explicit Animated(const T& value) : T(value) {}
  bool operator==(const Animated&) const = default;
};

}  // namespace qor::animation
