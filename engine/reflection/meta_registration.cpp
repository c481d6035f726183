/*
 * Holds the part of registration that does not depend on the registered type, so the MetaRecord
 * and MetaEnum templates only pass in accessors or a constant. Names are hashed into identifiers,
 * and each new entry then gets its attribute map and, for a member, an optional range. setCustom
 * and setRange name no entry, so they must directly follow the call that adds it.
 */
#include "engine/reflection/meta_registration.h"

namespace qor::reflection {

AttributeMap makeAttributeMap(const std::string& name, const ExtraAttributes& extras, bool isReference) {
  AttributeMap map;
  map.emplace("name", name);
  if (isReference) map.emplace("isReference", true);
  std::vector<std::string> keys;
  keys.reserve(extras.size());
  for (const auto& [key, value] : extras) {
    map.insert_or_assign(key, value);
    keys.push_back(key);
  }
  // Lists the extra keys only: extras "min" and "step" give ["min", "step"], without "name" or
  // "isReference". With no extras the list is present but empty. A repeated key keeps its last
  // value but is listed twice.
  map.insert_or_assign("_propsList", MetaAny(std::move(keys)));
  return map;
}

bool isTypeIdTaken(HashedString::hash_type id) { return static_cast<bool>(ecs::MetaContext::resolve(id)); }

namespace registration_detail {

bool adoptName(ecs::meta_detail::FactoryCore& factory, std::string_view name) {
  const auto id = ecs::hashName(name);
  // Also false when this very type already carries the identifier, as on a repeated registration.
  if (isTypeIdTaken(id)) return false;
  factory.setId(id);
  return true;
}

void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view nameView, const ExtraAttributes& extras,
               const ecs::meta_detail::MemberAccessors& accessors, std::optional<ecs::MetaRange> range) {
  const std::string name(nameView);
  ecs::meta_detail::TypeNode* type = accessors.type();
  factory.addData(ecs::hashName(name), type, accessors.isConst, accessors.copy, accessors.set);
  factory.setCustom(makeAttributeMap(name, extras));
  if (range) factory.setRange(*range);
  // The twin reads through the view accessor instead of copy but shares the setter. Its map keeps
  // the plain name: "x#byRef" still has "name" = "x".
  factory.addData(ecs::hashName(name + std::string(kByRefSuffix)), type, accessors.isConst, accessors.view,
                  accessors.set);
  factory.setCustom(makeAttributeMap(name, extras, true));
  if (range) factory.setRange(*range);
}

void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name,
               const ecs::meta_detail::MemberAccessors& accessors) {
  addMember(factory, name, ExtraAttributes{}, accessors, std::nullopt);
}

void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name, const ExtraAttributes& extras,
               const ecs::meta_detail::MemberAccessors& accessors) {
  addMember(factory, name, extras, accessors, std::nullopt);
}

void addMember(ecs::meta_detail::FactoryCore& factory, std::string_view name, const ExtraAttributes& extras,
               const ecs::meta_detail::MemberAccessors& accessors, ecs::MetaRange range) {
  addMember(factory, name, extras, accessors, std::optional<ecs::MetaRange>(range));
}

void addValue(ecs::meta_detail::FactoryCore& factory, const std::string& name, ecs::MetaAny value,
              const ExtraAttributes& extras) {
  // Read before the move below, since the order in which arguments are evaluated is not fixed.
  ecs::meta_detail::TypeNode* type = value.node();
  factory.addConstant(ecs::hashName(name), type, std::move(value));
  factory.setCustom(makeAttributeMap(name, extras));
}

}  // namespace registration_detail

}  // namespace qor::reflection
