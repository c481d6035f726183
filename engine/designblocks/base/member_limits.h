// Limits published with the reflected members of the design-block
// components, shared by their registration units.
#pragma once

#include "engine/reflection/meta_registration.h"

namespace qor::designblocks::member_limits {

// The four limits of a member, typed like the member: "min", "max", "step"
// and "default", in this order.
template <typename V>
reflection::ExtraAttributes range(V min, V max, V step, V defaultValue) {
  return reflection::limits<V>({{"min", min}, {"max", max}, {"step", step}, {"default", defaultValue}});
}

// The range most effect settings share, 0 to 1 in steps of 0.01.
inline reflection::ExtraAttributes unit(float defaultValue) { return range(0.0f, 1.0f, 0.01f, defaultValue); }

// Each bool member publishes its initial value as its only limit.
inline reflection::ExtraAttributes boolDefault(bool value) { return reflection::limits<bool>({{"default", value}}); }

// A length with a lower bound of 0, a step of 1 and no upper bound.
inline reflection::ExtraAttributes openLength(float initial) {
  return reflection::limits<float>({{"min", 0.0f}, {"step", 1.0f}, {"default", initial}});
}

}  // namespace qor::designblocks::member_limits
