// Property key resolution through the block type registry, and its cache.
#include "api/properties/qor_property_keys.h"

#include <algorithm>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/properties/qor_property_table.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"

namespace qor {

namespace {

// Bounds the memory that keys of resolvable blocks types with unknown
// members can take; such keys are rare and cheap to resolve again.
constexpr std::size_t kMaxCachedKeys = 4096;
// Nested records deeper than this are not listed.
constexpr int kMaxWalkDepth = 16;

}  // namespace

// Normalisers are tried in their given order, and within one form the prefixes grow slash by
// slash: "fill/color/value" asks for "fill" first and then for "fill/color". An earlier normaliser
// therefore wins over a later one, and a shorter registered prefix over a longer one.
QORResult<ComponentNameAndPropertyResult> getComponentNameAndProperty(core::ServiceRegistry& services,
                                                                      const std::string& key) {
  auto& registry = services.get<designblocks::DesignBlocksRegistry>();
  for (const TypeKeyNormaliser normalise : typeKeyNormalisers()) {
    const std::string normalised = normalise(key);
    for (std::size_t slash = normalised.find('/'); slash != std::string::npos;
         slash = normalised.find('/', slash + 1)) {
      designblocks::IDesignBlock* type = registry.tryGet(normalised.substr(0, slash));
      if (type == nullptr) continue;
      auto name = type->getPropsMetaType().getName();
      // A type whose props have no reflection name does not end the search; a longer prefix may
      // still match.
      if (!name.hasValue()) continue;
      return ComponentNameAndPropertyResult{std::move(name).value(), normalised.substr(slash + 1)};
    }
  }
  // The error carries the key as the caller wrote it, not a normalised form.
  return Error(ErrorId::BLOCK_PROPERTY_NOT_FOUND, {{"property", key}});
}

// The component is tested first because resolve leaves memberType invalid when the component is
// unknown; the other order would blame the property.
std::optional<Error> memberLookupError(const PropertyKeyCache::ReflectedKey& key) {
  if (!key.componentType) {
    return Error(ErrorId::BLOCK_COMPONENT_NOT_REGISTERED, {{"component", key.names.componentName}});
  }
  if (!key.memberType) {
    return Error(ErrorId::BLOCK_COMPONENT_NO_PROPERTY,
                 {{"component", key.names.componentName}, {"property", key.names.property}});
  }
  return std::nullopt;
}

// Both callables capture this, so the cache must stay at its address while connected.
PropertyKeyCache::PropertyKeyCache(core::ServiceRegistry& services) : services_(services) {
  auto& registry = services.get<designblocks::DesignBlocksRegistry>();
  added_ = ecs::Sink{registry.addedSignal}.connectCallable([this](const std::string&) { clear(); });
  removed_ = ecs::Sink{registry.removedSignal}.connectCallable([this](const std::string&) { clear(); });
}

// Drops both maps, which ends the life of pointers from resolve and references from reflectedKeys.
void PropertyKeyCache::clear() {
  keys_.clear();
  typeKeys_.clear();
}

// An unknown member still resolves successfully, with memberType left invalid, and is cached; a
// key without a block type is an error and is searched again on each call. The returned pointer
// survives rehashing but not a clearing of the map.
QORResult<const PropertyKeyCache::ReflectedKey*> PropertyKeyCache::resolve(const std::string& key) {
  if (auto found = keys_.find(key); found != keys_.end()) return &found->second;
  auto names = getComponentNameAndProperty(services_, key);
  if (!names.hasValue()) return names.error();
  ReflectedKey entry{std::move(names).value(), {}, {}};
  entry.componentType = reflection::MetaType::fromName(entry.names.componentName);
  if (entry.componentType) {
    auto member = reflection::ReflectionUtils::getMemberType(entry.componentType, entry.names.property);
    if (member.hasValue()) entry.memberType = member.value();
  }
  // The check comes before the insertion, so the map holds at most 4096 entries, and the insertion
  // that finds it full invalidates the pointers handed out earlier.
  if (keys_.size() >= kMaxCachedKeys) keys_.clear();
  return &keys_.insert_or_assign(key, std::move(entry)).first->second;
}

const std::vector<std::string>& PropertyKeyCache::reflectedKeys(QOR& qor, const std::string& typeKey) {
  if (auto found = typeKeys_.find(typeKey); found != typeKeys_.end()) return found->second;
  std::vector<std::string> keys;
  // Members whose key types as Struct contribute the keys of their members.
  auto walk = [&](auto& self, const reflection::MetaType& type, const std::string& prefix, const std::string& name,
                  int depth) -> void {
    // Depth starts at 0, so levels 0 to 16 are walked; the limit also ends records that contain
    // themselves.
    if (depth > kMaxWalkDepth) return;
    const auto members = type.getMembers();
    keys.reserve(keys.size() + members.size());
    for (const auto& member : members) {
      const std::string memberName = reflection::MetaType::getMemberName(member);
      std::string key = prefix + name + "/" + memberName;
      auto kind = qor.getPropertyType(key);
      if (!kind.hasValue()) continue;
      if (kind.value() == PropertyType::Struct) {
        // The record's name moves into the prefix: prefix "" with name "a" and member "b"
        // continues as prefix "a/" with name "b", giving keys such as "a/b/c".
        self(self, member.getType(), prefix + name + "/", memberName, depth + 1);
      } else {
        keys.push_back(std::move(key));
      }
    }
  };
  auto& registry = services_.get<designblocks::DesignBlocksRegistry>();
  if (designblocks::IDesignBlock* type = registry.tryGet(typeKey)) {
    walk(walk, type->getPropsMetaType(), "", fromBlockTypeURI(typeKey), 0);
  }
  // Sorting must come first, since std::unique removes only neighbouring duplicates.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return typeKeys_.emplace(typeKey, std::move(keys)).first->second;
}

}  // namespace qor
