// Resolution of property keys that are not table keys: a key names a block
// type ("text", "fill/color", "//velmar.qor/effect/adjustments") followed by
// a member path inside that block type's props component.
//
// PropertyKeyCache keeps, per engine, what a resolution found: by key the
// component name, member path and member type; by block type key the sorted
// reflected keys of that type. Entries are dropped whenever a block type is
// registered or removed, so they always describe the registry as it is.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/signal.h"
#include "engine/reflection/meta_type.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/result/result.h"

namespace qor {

class QOR;

struct ComponentNameAndPropertyResult {
  std::string componentName;
  std::string property;
};

// The first block type key that one of the normalised forms of `key`
// starts with, ending right before a "/": the reflection name of that type's
// props component and the rest of the key. "BLOCK.PROPERTY_NOT_FOUND"
// (property = key) when there is none.
QORResult<ComponentNameAndPropertyResult> getComponentNameAndProperty(core::ServiceRegistry& services,
                                                                      const std::string& key);

class PropertyKeyCache {
 public:
  struct ReflectedKey {
    ComponentNameAndPropertyResult names;
    // Invalid when reflection knows no such component or member.
    reflection::MetaType componentType;
    reflection::MetaType memberType;
  };

  explicit PropertyKeyCache(core::ServiceRegistry& services);

  // The resolution of `key`; its error as getComponentNameAndProperty gives it.
  QORResult<const ReflectedKey*> resolve(const std::string& key);
  // The reflected keys of the block type `typeKey` (registered), sorted.
  const std::vector<std::string>& reflectedKeys(QOR& qor, const std::string& typeKey);

 private:
  void clear();

  core::ServiceRegistry& services_;
  std::unordered_map<std::string, ReflectedKey> keys_;
  std::unordered_map<std::string, std::vector<std::string>> typeKeys_;
  ecs::ScopedConnection added_;
  ecs::ScopedConnection removed_;
};

// "BLOCK.COMPONENT_NOT_REGISTERED" or "BLOCK.COMPONENT_NO_PROPERTY" for a
// resolved key whose component or member reflection does not know; none
// when both are known.
std::optional<Error> memberLookupError(const PropertyKeyCache::ReflectedKey& key);

}  // namespace qor
