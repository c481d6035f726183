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
  map.insert_or_assign("_propsList", MetaAny(std::move(keys)));
  return map;
}

bool isTypeIdTaken(HashedString::hash_type id) { return static_cast<bool>(ecs::MetaContext::resolve(id)); }

}  // namespace qor::reflection
