// Questions about property keys: a block's keys, a key's type, access and
// enumerator names.
#include <algorithm>
#include <iterator>
#include <memory>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_impl.h"
#include "api/properties/qor_property_keys.h"
#include "api/properties/qor_property_table.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor {

// The cache is built on the first call and kept in the implementation object, so later calls share
// the keys already resolved. The reference stays usable only while that object holds the cache.
PropertyKeyCache& QOR::propertyKeys() {
  if (!impl_->propertyKeys) impl_->propertyKeys = std::make_shared<PropertyKeyCache>(getServices());
  return *impl_->propertyKeys;
}

namespace {

// The reflected member behind a key that is not a table key, or the error of
// its resolution or member lookup.
QORResult<const PropertyKeyCache::ReflectedKey*> reflectedMember(QOR& qor, const std::string& key) {
  auto resolved = qor.propertyKeys().resolve(key);
  if (!resolved.hasValue()) return resolved.error();
  if (auto error = memberLookupError(*resolved.value())) return std::move(*error);
  // Points to an entry owned by the key cache; callers read it and must not free it.
  return resolved.value();
}

}  // namespace

// Needs no block: the kind comes from the table entry or from the type of the reflected member. A
// member type without a matching kind is returned as an error.
QORResult<PropertyType> QORPropertiesApi::getPropertyType(const std::string& key) {
  if (const auto* entry = gProperties.find(key)) return entry->mType;
  auto member = reflectedMember(facade(), key);
  if (!member.hasValue()) return member.error();
  auto kind = reflection::ReflectionUtils::metaTypeToPropertyType(member.value()->memberType);
  if (!kind.hasValue()) return kind.error();
  return kind.value();
}

QORResult<bool> QORPropertiesApi::isPropertyReadable(const std::string& key) {
  if (const auto* entry = gProperties.find(key)) return entry->isReadable();
  auto member = reflectedMember(facade(), key);
  if (!member.hasValue()) return member.error();
  // Access is only recorded for table keys. A reflected key counts as readable as soon as its
  // member is found, and isPropertyWritable treats it the same way.
  return true;
}

QORResult<bool> QORPropertiesApi::isPropertyWritable(const std::string& key) {
  if (const auto* entry = gProperties.find(key)) return entry->isWritable();
  auto member = reflectedMember(facade(), key);
  if (!member.hasValue()) return member.error();
  return true;
}

QORResult<std::vector<std::string>> QORPropertiesApi::getEnumValues(const std::string& key) {
  if (const auto* entry = gProperties.find(key)) return entry->mEnumValues();
  auto member = reflectedMember(facade(), key);
  if (!member.hasValue()) return member.error();
  const auto& type = member.value()->memberType;
  // Without this test a member of another type would be answered with a list that does not hold
  // enumerators.
  if (type.getKind() != reflection::MetaTypeKind::Enum) {
    return Error(ErrorId::BLOCK_PROPERTY_NOT_ENUM, {{"property", member.value()->names.property}});
  }
  std::vector<std::string> names;
  for (const auto& enumerator : type.getMembers()) names.push_back(reflection::MetaType::getMemberName(enumerator));
  return names;
}

// Joins the reflected keys of the block's type with the table keys available on this very block,
// so two blocks of one type can get different lists. The result is sorted and free of duplicates.
// notFound relies on this call failing for an invalid block.
QORResult<std::vector<std::string>> QORPropertiesApi::findAllProperties(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const std::string& typeKey = entities.registry.get<designblocks::DesignBlockType>(toEntity(block)).key;
  // A valid block can still carry a type key that the registry does not know; that is an error
  // here, not an empty list.
  if (servicesOf(facade()).get<designblocks::DesignBlocksRegistry>().tryGet(typeKey) == nullptr) {
    return Error(ErrorId::BLOCK_UNKNOWN_BLOCK_TYPE, {{"type", typeKey}});
  }
  const std::vector<std::string>& reflected = facade().propertyKeys().reflectedKeys(facade(), typeKey);
  std::vector<std::string> tableKeys;
  tableKeys.reserve(gProperties.mAvailability.size());
  for (const auto& [key, test] : gProperties.mAvailability) {
    auto available = test(facade(), block);
    // A test that fails with an error counts as not available, so one failing test does not spoil
    // the whole list.
    if (available.hasValue() && available.value()) tableKeys.push_back(key);
  }
  // Both lists are sorted; the map iterates in byte-wise key order.
  std::vector<std::string> keys;
  keys.reserve(reflected.size() + tableKeys.size());
  // The table keys are moved because the local list is dropped afterwards, while the reflected
  // keys are copied because they belong to the cache.
  std::merge(reflected.begin(), reflected.end(), std::make_move_iterator(tableKeys.begin()),
             std::make_move_iterator(tableKeys.end()), std::back_inserter(keys));
  // std::unique removes only neighbours that are equal, which suffices because the merged list is
  // sorted: {a, c} and {b, c} merge to a, b, c, c and end as a, b, c.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace qor
