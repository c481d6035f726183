// Handles to reflected types, data members and functions of the process-wide
// reflection context.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/meta_any.h"
#include "engine/ecs/meta_range.h"

namespace qor::ecs {

namespace meta_detail {

struct DataNode {
  IdType id = 0;
  TypeNode* type = nullptr;
  bool isConst = false;
  bool isStatic = false;
  // Called with a view of the instance.
  std::function<MetaAny(MetaAny& instance)> get;
  std::function<bool(MetaAny& instance, const MetaAny& value)> set;  // empty: read-only
  MetaAny constant;  // the value of a static constant entry
  std::shared_ptr<const MetaCustom> custom;
  std::optional<MetaRange> range;  // the values the member keeps; none: any
};

struct FuncNode {
  IdType id = 0;
  TypeNode* returnType = nullptr;
  std::vector<TypeNode*> args;
  bool isStatic = true;
  std::function<MetaAny(MetaAny& instance, std::span<MetaAny> args)> invoke;
  std::shared_ptr<const MetaCustom> custom;
};

struct CtorNode {
  std::vector<TypeNode*> args;
  std::function<MetaAny(std::span<MetaAny> args)> invoke;
};

struct ConvNode {
  TypeNode* target = nullptr;
  std::function<MetaAny(const void* object)> convert;
};

}  // namespace meta_detail

class MetaDataHandle;
class MetaFuncHandle;

// A type of the reflection context (registered or only seen as the type of
// a value, member or argument). Empty for a failed lookup.
class MetaTypeHandle {
 public:
  MetaTypeHandle() = default;
  explicit MetaTypeHandle(meta_detail::TypeNode* node) : node_(node) {}

  bool isValid() const { return node_ != nullptr; }
  explicit operator bool() const { return isValid(); }
  friend bool operator==(const MetaTypeHandle& lhs, const MetaTypeHandle& rhs) { return lhs.node_ == rhs.node_; }

  // The identifier under which the type resolves (0 for an empty handle).
  IdType id() const;
  // The qualified C++ name as the compiler spells it ("qor::types::Color").
  std::string_view name() const;
  // True once the type was opened by a factory (listed by the context).
  bool isRegistered() const;

  std::size_t sizeOf() const;
  bool isVoid() const;
  bool isArithmetic() const;
  bool isIntegral() const;
  bool isSigned() const;
  bool isEnum() const;
  bool isClass() const;
  bool isArray() const;
  bool isPointer() const;
  bool isSequenceContainer() const;
  bool isAssociativeContainer() const;
  bool hasEquality() const;
  // The underlying integer type of an enumeration.
  MetaTypeHandle underlyingType() const;

  // Directly registered bases, in registration order.
  std::vector<MetaTypeHandle> bases() const;
  // The first of them (an empty handle when there is none), without making
  // the list: walks along chains of first bases ask it at every step.
  MetaTypeHandle firstBase() const;
  // True when `base` is reached through the registered bases.
  bool isDerivedFrom(const MetaTypeHandle& base) const;

  // The type's own data members and functions in registration order.
  std::vector<MetaDataHandle> data() const;
  std::vector<MetaFuncHandle> funcs() const;
  // Lookup by identifier: own entries first, then each base in registration
  // order, depth first. Empty handle when none matches.
  MetaDataHandle data(IdType id) const;
  MetaFuncHandle func(IdType id) const;

  // The type's custom data, or nullptr.
  std::shared_ptr<const MetaCustom> custom() const;

  // Constructs a value: with no arguments through a registered constructor
  // without parameters or else default construction; otherwise through the
  // first registered constructor whose parameters bind. Empty on failure.
  MetaAny construct(std::span<MetaAny> args) const;
  template <typename... Args>
  MetaAny construct(Args&&... args) const {
    std::array<MetaAny, sizeof...(Args)> list{MetaAny(std::forward<Args>(args))...};
    return construct(std::span<MetaAny>(list));
  }

  meta_detail::TypeNode* node() const { return node_; }

 private:
  meta_detail::TypeNode* node_ = nullptr;
};

// A data member (or static constant entry) of a type.
class MetaDataHandle {
 public:
  MetaDataHandle() = default;
  explicit MetaDataHandle(std::shared_ptr<const meta_detail::DataNode> node) : node_(std::move(node)) {}

  bool isValid() const { return node_ != nullptr; }
  explicit operator bool() const { return isValid(); }

  IdType id() const { return node_ ? node_->id : 0; }
  MetaTypeHandle type() const { return MetaTypeHandle(node_ ? node_->type : nullptr); }
  bool isConst() const { return node_ && node_->isConst; }
  bool isStatic() const { return node_ && node_->isStatic; }
  std::shared_ptr<const MetaCustom> custom() const { return node_ ? node_->custom : nullptr; }
  // The values the member keeps, where its registration declares them.
  std::optional<MetaRange> range() const { return node_ ? node_->range : std::nullopt; }

  // The getter's value for `instance`: a copy, or for a by-reference entry a
  // view into the instance (read-only when the instance is). Empty when the
  // instance is not of the owning type.
  MetaAny get(MetaAny& instance) const;
  MetaAny get(const MetaAny& instance) const;
  // Stores `value` (converted to the member's type where possible) into the
  // instance; false when the entry is read-only, the instance is not a
  // writable object of the owning type or the value does not convert.
  bool set(MetaAny& instance, const MetaAny& value) const;

  bool operator==(const MetaDataHandle& other) const { return node_ == other.node_; }

 private:
  std::shared_ptr<const meta_detail::DataNode> node_;
};

// A function registered on a type.
class MetaFuncHandle {
 public:
  MetaFuncHandle() = default;
  explicit MetaFuncHandle(std::shared_ptr<const meta_detail::FuncNode> node) : node_(std::move(node)) {}

  bool isValid() const { return node_ != nullptr; }
  explicit operator bool() const { return isValid(); }

  IdType id() const { return node_ ? node_->id : 0; }
  std::size_t arity() const { return node_ ? node_->args.size() : 0; }
  MetaTypeHandle returnType() const { return MetaTypeHandle(node_ ? node_->returnType : nullptr); }
  MetaTypeHandle argType(std::size_t index) const {
    return MetaTypeHandle(node_ && index < node_->args.size() ? node_->args[index] : nullptr);
  }
  bool isStatic() const { return node_ && node_->isStatic; }
  std::shared_ptr<const MetaCustom> custom() const { return node_ ? node_->custom : nullptr; }

  // Calls the function. Empty when the number of arguments differs from the
  // arity or an argument does not bind to its parameter; a function without
  // result gives the void value.
  MetaAny invoke(MetaAny& instance, std::span<MetaAny> args) const;
  template <typename... Args>
  MetaAny invoke(MetaAny& instance, Args&&... args) const {
    std::array<MetaAny, sizeof...(Args)> list{toAny(std::forward<Args>(args))...};
    return invoke(instance, std::span<MetaAny>(list));
  }

  bool operator==(const MetaFuncHandle& other) const { return node_ == other.node_; }

 private:
  // A MetaAny argument is moved in when it is a temporary and passed as a
  // view of the same object otherwise; any other argument is copied in.
  template <typename A>
  static MetaAny toAny(A&& arg) {
    if constexpr (std::is_same_v<std::remove_cvref_t<A>, MetaAny>) {
      if constexpr (std::is_lvalue_reference_v<A>) {
        return arg.asRef();
      } else {
        return MetaAny(std::move(arg));
      }
    } else {
      return MetaAny(std::forward<A>(arg));
    }
  }
  std::shared_ptr<const meta_detail::FuncNode> node_;
};

// The process-wide reflection context, created on first use and shared by
// every engine of the process. Registration and lookup may run on any thread.
class MetaContext {
 public:
  // The registered type whose identifier is `id` (the first registered when
  // several share it), or an empty handle.
  static MetaTypeHandle resolve(IdType id);
  // The type `T`, whether or not it was registered.
  template <typename T>
  static MetaTypeHandle resolve() {
    return MetaTypeHandle(meta_detail::nodeFor<std::remove_cvref_t<T>>());
  }
  // All registered types in the order of their first registration.
  static std::vector<MetaTypeHandle> types();
  // The registered types, in that order, whose chain of first bases reaches
  // `base` within `maxSteps` steps (`base` itself only through a cycle).
  static std::vector<MetaTypeHandle> typesReachingBase(const MetaTypeHandle& base, int maxSteps);
};

}  // namespace qor::ecs
