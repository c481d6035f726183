// Registration helpers that follow the reflection conventions: records with
// a plain member and a by-reference twin per member, enumerations with a
// constructor from and a conversion to `unsigned int` and one constant entry
// per value. Each carries the attribute map its entries need.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/meta_factory.h"
#include "engine/reflection/meta_type.h"

namespace qor::reflection {

// Extra attributes of a member or value (a member's limits "min", "max",
// "step", "default"), in the order given. Each value keeps its own type:
// limits are typed like their member (float, 32-bit int or bool).
using ExtraAttributes = std::vector<std::pair<std::string, MetaAny>>;

// A limit list whose values all have the member's type V:
// limits<float>({{"min", 0}, {"step", 1}, {"default", 48}}).
template <typename V>
ExtraAttributes limits(std::initializer_list<std::pair<const char*, V>> entries) {
  ExtraAttributes list;
  list.reserve(entries.size());
  for (const auto& [key, value] : entries) list.emplace_back(key, MetaAny(value));
  return list;
}

// An attribute map: "name", then the extra attributes, then "_propsList"
// with their keys; "isReference" = true for a by-reference twin.
AttributeMap makeAttributeMap(const std::string& name, const ExtraAttributes& extras, bool isReference = false);

// True when a registered type already carries the identifier.
bool isTypeIdTaken(HashedString::hash_type id);

// Registers a record type. The identifier of its reflection name is given to
// the type only when no registered type carries it yet; otherwise the type
// keeps the identifier it has.
template <typename T>
class MetaRecord {
 public:
  explicit MetaRecord(std::string_view name) {
    const auto id = ecs::hashName(name);
    if (!isTypeIdTaken(id)) factory_.type(id);
  }

  // The member as plain entry (read by copy) under its name, then as
  // by-reference twin under its name followed by "#byRef".
  template <auto Member>
  MetaRecord& member(const std::string& name, const ExtraAttributes& extras = {}) {
    using Entry = typename ecs::MetaFactory<T>::template MemberEntry<Member>;
    addMember(name, extras, Entry::kType(), Entry::kConst, Entry::kCopy, Entry::kView, Entry::kSet);
    return *this;
  }

  template <typename B>
  MetaRecord& base() {
    factory_.template base<B>();
    return *this;
  }

  // The underlying factory, for functions, conversions and the like.
  ecs::MetaFactory<T>& factory() { return factory_; }

 private:
  // The part of `member` that is the same for every member of T.
  void addMember(const std::string& name, const ExtraAttributes& extras, ecs::meta_detail::TypeNode* type,
                 bool isConst, ecs::meta_detail::DataGetter copy, ecs::meta_detail::DataGetter view,
                 ecs::meta_detail::DataSetter set) {
    factory_.dataEntry(ecs::hashName(name), type, isConst, copy, set).custom(makeAttributeMap(name, extras));
    factory_.dataEntry(ecs::hashName(name + std::string(kByRefSuffix)), type, isConst, view, set)
        .custom(makeAttributeMap(name, extras, true));
  }

  ecs::MetaFactory<T> factory_;
};

// Registers one enumeration under its reflection name. When the name's
// identifier is free, the type takes it and receives the constructor from
// `unsigned int` (which refuses numbers that are not a registered value) and
// the conversion to `unsigned int`; the values are registered in any case.
template <typename E>
class MetaEnum {
  static_assert(std::is_enum_v<E>);

 public:
  explicit MetaEnum(const std::string& name) {
    const auto id = ecs::hashName(name);
    if (isTypeIdTaken(id)) return;
    factory_.type(id);
    factory_.ctor([](unsigned int number) { return MetaAny(number).convertTo(ecs::MetaContext::resolve<E>()); });
    factory_.template conv<unsigned int>([](const E& value) {
      return static_cast<unsigned int>(static_cast<std::underlying_type_t<E>>(value));
    });
  }

  // Registers the value V under `name` with its attribute map.
  template <E V>
  MetaEnum& value(const std::string& name, const ExtraAttributes& extras = {}) {
    factory_.constant(ecs::hashName(name), V).custom(makeAttributeMap(name, extras));
    return *this;
  }

 private:
  ecs::MetaFactory<E> factory_;
};

}  // namespace qor::reflection
