// The reflection layer used by generic engine code: type handles, member
// descriptors and function handles over the process-wide reflection context,
// with the conventions every registration follows:
//
// - identifiers are the FNV-1a hash of a name (HashedString);
// - members, by-reference twins ("<member>#byRef") and functions carry an
//   attribute map (AttributeMap) with the keys "name", "isReference",
//   "_propsList", extra attributes (typed limits) and "internal";
// - a by-reference twin yields a view into the instance, the plain member a
//   copy; twins are left out of member lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ecs/meta_handles.h"
#include "engine/result/result.h"

namespace qor::reflection {

using MetaAny = ecs::MetaAny;
// The value an operation reads or writes members of; callers pass a view so
// that writes reach their object.
using Instance = ecs::MetaAny;
using HashedString = ecs::HashedString;
using AttributeMap = ecs::MetaCustom;

// The key of the by-reference twin of a member.
inline constexpr std::string_view kByRefSuffix = "#byRef";

enum class MetaTypeKind : std::uint8_t {
  Void = 0,
  Arithmetic = 1,
  Array = 2,
  Enum = 3,
  Record = 4,
  SequenceContainer = 5,
  AssociativeContainer = 6,
  Other = 7,
};

class MetaType;
class MetaTypeMember;
class MetaFunction;

// A handle to one type of the reflection context; empty for a failed lookup.
class MetaType {
 public:
  MetaType() = default;
  explicit MetaType(ecs::MetaTypeHandle handle) : handle_(handle) {}

  template <typename T>
  static MetaType fromType() {
    return MetaType(ecs::MetaContext::resolve<T>());
  }
  // The registered type whose identifier is the hash of `name`.
  static MetaType fromName(std::string_view name);
  static MetaType fromId(HashedString::hash_type id);

  bool isValid() const { return static_cast<bool>(handle_); }
  explicit operator bool() const { return isValid(); }
  friend bool operator==(const MetaType& lhs, const MetaType& rhs) { return lhs.handle_ == rhs.handle_; }
  const ecs::MetaTypeHandle& handle() const { return handle_; }

  // The type's qualified C++ name with "/" for "::" ("qor/types/Color").
  Result<std::string> getName() const;
  MetaTypeKind getKind() const;
  // The type's own members in registration order, twins left out.
  std::vector<MetaTypeMember> getMembers() const;
  // The member with identifier `id` (own first, then bases depth first), or
  // an empty member owned by this type.
  MetaTypeMember getMember(const HashedString::hash_type& id) const;
  // The by-reference twin of the member with identifier `id`, or an empty
  // member owned by this type.
  MetaTypeMember getByRefMember(const HashedString::hash_type& id) const;
  Result<MetaFunction> getFunction(const HashedString::hash_type& id) const;

  // The member's "name" attribute, or "not-reflected".
  static std::string getMemberName(const MetaTypeMember& member);
  // What the member's getter yields for the instance. An instance that is
  // not of the member's owner type is a broken invariant and aborts.
  static MetaAny getMemberValue(const MetaTypeMember& member, Instance instance);

 private:
  ecs::MetaTypeHandle handle_;
};

// A data member looked up on a type (the owner, also when the member was
// found on one of its bases).
class MetaTypeMember {
 public:
  MetaTypeMember() = default;
  MetaTypeMember(MetaType owner, ecs::MetaDataHandle data) : owner_(owner), data_(std::move(data)) {}

  bool isValid() const { return static_cast<bool>(data_); }
  explicit operator bool() const { return isValid(); }

  const MetaType& getOwner() const { return owner_; }
  const ecs::MetaDataHandle& getData() const { return data_; }
  // The member's declared type.
  MetaType getType() const { return MetaType(data_.type()); }
  std::shared_ptr<const AttributeMap> getAttributes() const { return data_.custom(); }

  // True when the member has an attribute map holding `key`.
  bool hasAttribute(const char* key) const;
  // The member's "isReference" attribute; false when missing.
  bool isReference() const;

 private:
  MetaType owner_;
  ecs::MetaDataHandle data_;
};

// A function registered on a type.
class MetaFunction {
 public:
  MetaFunction() = default;
  explicit MetaFunction(ecs::MetaFuncHandle func) : func_(std::move(func)) {}

  bool isValid() const { return static_cast<bool>(func_); }
  const ecs::MetaFuncHandle& handle() const { return func_; }

  // Calls the function with the instance and the arguments. A MetaAny
  // argument is moved in (or, given by name, passed as a view of the same
  // object); any other argument is copied into an owning value. Fails with
  // "UTILS.META_TYPE_INVOKE_FAILED" when the call yields no value (wrong
  // arity or an argument that does not bind).
  template <typename... Args>
  Result<MetaAny> invoke(Instance instance, Args&&... args) const {
    MetaAny result = func_.invoke(instance, std::forward<Args>(args)...);
    if (!result) return invokeFailed();
    return result;
  }

 private:
  Error invokeFailed() const;
  ecs::MetaFuncHandle func_;
};

// The process-wide reflection context.
ecs::MetaContext& getMetaContext();

}  // namespace qor::reflection
