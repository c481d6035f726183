// Generic access to reflected values: property types and key paths.
//
// A key path names a member inside a reflected value through any depth of
// nested records: "crop/translation/x". It is split at every "/" (no escape,
// no trimming, empty segments count); each segment is the name of a data
// member of the current type (own members first, then bases). "*" as the last
// segment stands for all members of the current type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/reflection/meta_type.h"
#include "engine/result/result.h"
#include "engine/types/property_type.h"

namespace qor::reflection {

class ReflectionUtils {
 public:
  static Result<PropertyType> metaTypeToPropertyType(const MetaType& type);

  // The value the key path names inside the instance: an owning copy of the
  // last member (of the whole instance for an empty key path).
  static Result<MetaAny> getValueByKeyPath(std::string_view keyPath, Instance instance);
  // Writes `value` into the member the key path names (with "*" last: into
  // every member of the type reached). Pass a view so the write reaches the
  // object.
  static Result<void> setValueByKeyPath(std::string_view keyPath, Instance instance, const MetaAny& value);
  // The declared type of the member the key path names.
  static Result<MetaType> getMemberType(MetaType type, const std::string& keyPath);
};

}  // namespace qor::reflection
