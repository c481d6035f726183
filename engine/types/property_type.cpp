/*
 * Turns a property type into its API text, returned as a view of a string literal that stays valid
 * for the program's life.
 */
#include "engine/types/property_type.h"

namespace qor::reflection {

std::string_view propertyTypeName(PropertyType type) {
  switch (type) {
    case PropertyType::Bool: return "Bool";
    case PropertyType::Int: return "Int";
    case PropertyType::Float: return "Float";
    case PropertyType::String: return "String";
    case PropertyType::Color: return "Color";
    case PropertyType::Enum: return "Enum";
    case PropertyType::Struct: return "Struct";
    case PropertyType::Double: return "Double";
    case PropertyType::SourceSet: return "SourceSet";
  }
  // With no default above, a compiler can warn when a new enumerator lacks its case.
  return "";
}

}  // namespace qor::reflection
