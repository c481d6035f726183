// The value type of a property as the engine API reports it, and its name.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::reflection {

enum class PropertyType : std::uint8_t {
  Bool = 0,
  Int = 1,
  Float = 2,
  String = 3,
  Color = 4,
  Enum = 5,
  Struct = 6,
  Double = 7,
  SourceSet = 8,
};

// The texts the engine API shows for property types ("Bool", "Int", ...);
// empty for a value outside the enumeration.
std::string_view propertyTypeName(PropertyType type);

}  // namespace qor::reflection
