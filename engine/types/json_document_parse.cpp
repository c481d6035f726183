#include "engine/types/json_document_parse.h"

namespace qor::types {

nlohmann::json parseJson(std::string_view text) { return nlohmann::json::parse(text); }

nlohmann::ordered_json parseOrderedJson(std::string_view text) { return nlohmann::ordered_json::parse(text); }

nlohmann::json parseJsonOrDiscarded(std::string_view text) {
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
}

}  // namespace qor::types
