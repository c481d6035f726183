// Reading JSON text into nlohmann's documents. The parser is compiled once,
// in json_document_parse.cpp: every unit that called nlohmann's parse itself
// compiled its own copy of the parser and lexer for its kind of input.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace qor::types {

// The document of `text`; throws nlohmann::json::parse_error when the text
// is not JSON.
nlohmann::json parseJson(std::string_view text);
// The same, the members of every object in the order of the text.
nlohmann::ordered_json parseOrderedJson(std::string_view text);
// The document of `text`, or a discarded value (is_discarded()) when the
// text is not JSON; comments are not JSON.
nlohmann::json parseJsonOrDiscarded(std::string_view text);

}  // namespace qor::types
