// Registration helpers that follow the reflection conventions: records with
// a plain member and a by-reference twin per member, enumerations with a
// constructor from and a conversion to `unsigned int` and one constant entry
// per value. Each carries the attribute map its entries need.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/meta_factory.h"
#include "engine/ecs/meta_range.h"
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

namespace registration_detail {
// Gives the factory's type the identifier of `name` unless a registered
// type carries it; answers whether it did.
bool adoptName(ecs::meta_detail::FactoryCore& factory, std::string_view name);
// A member as plain entry under `name` and as by-reference twin under
// `name` followed by "#byRef", each with its attribute map and the range of
// values it keeps (where one is given). The forms without extra attributes
// or range build them here, not at each of the many registrations.
void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name, const ExtraAttributes& extras,
               const ecs::meta_detail::MemberAccessors& accessors, std::optional<ecs::MetaRange> range);
void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name,
               const ecs::meta_detail::MemberAccessors& accessors);
void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name, const ExtraAttributes& extras,
               const ecs::meta_detail::MemberAccessors& accessors);
void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name, const ExtraAttributes& extras,
               const ecs::meta_detail::MemberAccessors& accessors, ecs::MetaRange range);
// An enumeration value: a constant entry of the enumeration's type with its
// attribute map.
void addValue(ecs::meta_detail::FactoryCore& factory, const std::string& name, ecs::MetaAny value,
              const ExtraAttributes& extras);
}  // namespace registration_detail

// Registers a record type. The identifier of its reflection name is given to
// the type only when no registered type carries it yet; otherwise the type
// keeps the identifier it has.
template <typename T>
class MetaRecord {
 public:
  explicit MetaRecord(std::string_view name) { registration_detail::adoptName(factory_.core(), name); }

  // The member as plain entry (read by copy) under its name, then as
  // by-reference twin under its name followed by "#byRef".
  template <auto Member>
  MetaRecord& member(std::string_view name) {
    using Entry = typename ecs::MetaFactory<T>::template MemberEntry<Member>;
    registration_detail::addMember(factory_.core(), name, Entry::kAccessors);
    return *this;
  }
  template <auto Member>
  MetaRecord& member(std::string_view name, const ExtraAttributes& extras) {
    using Entry = typename ecs::MetaFactory<T>::template MemberEntry<Member>;
    registration_detail::addMember(factory_.core(), name, extras, Entry::kAccessors);
    return *this;
  }

  // The same for a member that keeps only the values of `kept` (a value
  // outside it is refused before it is written); a range on a member that
  // holds a record bounds each number of the record. The range is no
  // attribute: readers of the attribute map do not see it.
  template <auto Member>
  MetaRecord& member(std::string_view name, const ExtraAttributes& extras, ecs::MetaRange kept) {
    using Entry = typename ecs::MetaFactory<T>::template MemberEntry<Member>;
    registration_detail::addMember(factory_.core(), name, extras, Entry::kAccessors, kept);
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
  ecs::MetaFactory<T> factory_;
};

// Registers one enumeration under its reflection name. When the name's
// identifier is free, the type takes it and receives the constructor from
// `unsigned int` and the conversion to `unsigned int`; the values are
// registered in any case. The constructor keeps the number cut to the
// enumeration's width (the low 8 bits of an 8-bit enumeration), whether or
// not a value has it: what is stored under a number no value names reads
// back as that number.
template <typename E>
class MetaEnum {
  static_assert(std::is_enum_v<E>);

 public:
  explicit MetaEnum(const std::string& name) {
    ecs::meta_detail::FactoryCore& core = factory_.core();
    if (!registration_detail::adoptName(core, name)) return;
    core.flush();
    core.addCtor(ecs::meta_detail::Invoker<MetaAny, std::tuple<unsigned int>>::argNodes(), &fromNumber);
    core.addConv(ecs::meta_detail::nodeFor<unsigned int>(), &toNumber);
  }

  // Registers the value V under `name` with its attribute map.
  template <E V>
  MetaEnum& value(const std::string& name, const ExtraAttributes& extras = {}) {
    return addValue(V, name, extras);
  }

 private:
  // The constructor from `unsigned int`, its argument bound as every
  // registered constructor's is (ArgBinder), and the conversion to it: plain
  // functions, whose entries share their code with every enumeration's.
  static MetaAny fromNumber(std::span<MetaAny> args) {
    if (args.size() != 1) return {};
    ecs::meta_detail::ArgBinder<unsigned int> number;
    if (!number.bind(args[0])) return {};
    return MetaAny(static_cast<E>(static_cast<std::underlying_type_t<E>>(number.get())));
  }
  static MetaAny toNumber(const void* object) {
    return MetaAny(static_cast<unsigned int>(static_cast<std::underlying_type_t<E>>(*static_cast<const E*>(object))));
  }

  // The part of `value` shared by the values of E.
  MetaEnum& addValue(E value, const std::string& name, const ExtraAttributes& extras) {
    registration_detail::addValue(factory_.core(), name, MetaAny(value), extras);
    return *this;
  }

  ecs::MetaFactory<E> factory_;
};

}  // namespace qor::reflection
