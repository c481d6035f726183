// Per-registry variables, one per type. Variables are destroyed newest first
// when the context goes.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/type_id.h"

namespace qor::ecs {

class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() { clear(); }

  // The variable of type T, made from `args` when there is none yet; an
  // existing variable is returned unchanged.
  template <typename T, typename... Args>
  T& emplace(Args&&... args) {
    static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "Context variables are plain value types");
    if (T* existing = find<T>()) return *existing;
    auto holder = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
    T& value = holder->value;
    insert(typeId<T>(), std::move(holder));
    return value;
  }

  // Sets the variable of type T to a new value, making it when missing.
  template <typename T, typename... Args>
  T& insertOrAssign(Args&&... args) {
    if (T* existing = find<T>()) {
      *existing = T(std::forward<Args>(args)...);
      return *existing;
    }
    return emplace<T>(std::forward<Args>(args)...);
  }

  template <typename T>
  T* find() {
    const TypeId id = typeId<T>();
    if (id >= byType_.size() || !byType_[id]) return nullptr;
    return &static_cast<Holder<T>*>(byType_[id])->value;
  }
  template <typename T>
  const T* find() const {
    return const_cast<Context*>(this)->find<T>();
  }
  template <typename T>
  bool contains() const {
    return find<T>() != nullptr;
  }
  // The variable of type T; a missing one is a programming fault.
  template <typename T>
  T& get() {
    T* found = find<T>();
    if (!found) missing(typeId<T>());
    return *found;
  }
  template <typename T>
  const T& get() const {
    return const_cast<Context*>(this)->get<T>();
  }
  // Destroys the variable of type T; returns whether there was one.
  template <typename T>
  bool erase() {
    return eraseId(typeId<T>());
  }

  std::size_t size() const { return order_.size(); }
  // Destroys every variable, newest first.
  void clear();

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <typename T>
  struct Holder final : HolderBase {
    template <typename... Args>
    explicit Holder(Args&&... args) : value(makeValue(std::forward<Args>(args)...)) {}
    template <typename... Args>
    static T makeValue(Args&&... args) {
      if constexpr (std::is_aggregate_v<T> && !std::is_constructible_v<T, Args...>) {
        return T{std::forward<Args>(args)...};
      } else {
        return T(std::forward<Args>(args)...);
      }
    }
    T value;
  };

  void insert(TypeId id, std::unique_ptr<HolderBase> holder);
  bool eraseId(TypeId id);
  [[noreturn]] static void missing(TypeId id);

  std::vector<HolderBase*> byType_;
  std::vector<std::pair<TypeId, std::unique_ptr<HolderBase>>> order_;
};

}  // namespace qor::ecs
