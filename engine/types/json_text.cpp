/*
 * Writes a parsed document through a RapidJSON writer into a string buffer, then copies that
 * buffer out by its size.
 */
#include "engine/types/json_text.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace qor::types {

std::optional<std::string> jsonText(const rapidjson::Document& document) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  if (!document.Accept(writer)) return std::nullopt;
  return std::string(text.GetString(), text.GetSize());
}

}  // namespace qor::types
