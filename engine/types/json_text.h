// A RapidJSON document written back to compact JSON text.
#pragma once

#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace qor::types {

// The document as compact JSON text; nothing when the writer refuses it (a
// number that is not finite).
std::optional<std::string> jsonText(const rapidjson::Document& document);

}  // namespace qor::types
