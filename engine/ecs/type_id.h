// Process-wide ids of types: small integers handed out on first use, so that
// storages, context variables and event handlers can be found by index. The
// same type always has the same id within one process; the number itself
// depends on the order of first use and must not be saved.
#pragma once

#include <cstdint>
#include <type_traits>

namespace qor::ecs {

using TypeId = std::uint32_t;

namespace detail {
// The next free id; safe to call from any thread.
TypeId nextTypeId() noexcept;

template <typename T>
struct TypeIdHolder {
  static TypeId get() noexcept {
    static const TypeId id = nextTypeId();
    return id;
  }
};
}  // namespace detail

// The id of T; const, volatile and references do not count.
template <typename T>
TypeId typeId() noexcept {
  return detail::TypeIdHolder<std::remove_cvref_t<T>>::get();
}

}  // namespace qor::ecs
