// Reading JSON text into nlohmann's documents. The parser is compiled once,
// in json_document_parse.cpp: every unit that called nlohmann's parse itself
// compiled its own copy of the parser and lexer for its kind of input.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/types/json_limits.h"

namespace qor::types {

// The document of `text`; throws nlohmann::json::parse_error when the text
// is not JSON.
nlohmann::json parseJson(std::string_view text);
// The same, the members of every object in the order of the text.
nlohmann::ordered_json parseOrderedJson(std::string_view text);
// The document of `text`, or a discarded value (is_discarded()) when the
// text is not JSON; comments are not JSON.
nlohmann::json parseJsonOrDiscarded(std::string_view text);

// The elements of an array that a member of a top-level object holds,
// handed over one by one as the parse reads them, so that the document
// never holds them all: the member's array stays empty in the document.
// `restart` is called as such an array opens (a later member of the same
// name replaces an earlier one), then `take` with each element.
struct JsonStreamedArray {
  std::string_view member;
  std::function<void()> restart;
  std::function<void(nlohmann::json&&)> take;
};

// The same within `limits` (json_limits.h): a text beyond one is refused
// where the parse meets the first level or value beyond it, as a discarded
// value with `fault` saying which (it stays None for any other outcome).
// With `keptMembers`, the members of a top-level object that it does not
// name are read as any others are (their syntax, levels and values count)
// and left out, nothing of them built. Once `stop` is set (when one is
// given), the parse ends there with a discarded value. With `streamed`, the
// elements of its member's array go to it as they are read. With
// `syntaxError`, a text that is no JSON leaves there why, in the parser's
// words without its exception's name ("syntax error while parsing value -
// invalid string: ill-formed UTF-8 byte at line 1, column 9"), at most
// kJsonReasonLength bytes of them; a refusal for a limit or a stop leaves it
// as it was.
nlohmann::json parseJsonWithin(std::string_view text, const JsonLimits& limits, JsonLimitFault& fault,
                               std::span<const std::string_view> keptMembers = {},
                               const std::atomic<bool>* stop = nullptr, const JsonStreamedArray* streamed = nullptr,
                               std::string* syntaxError = nullptr);
inline constexpr std::size_t kJsonReasonLength = 300;

}  // namespace qor::types
