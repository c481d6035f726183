// Variables in text: every "{{name}}" whose name is a defined variable
// stands for the variable's value. The positions of all references are
// reported, so that ranges can be moved between the written text and the
// displayed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace qor::templates {

class TemplateStringsService;

// Offsets are UTF-8 byte offsets into the written text.
struct VariableReference {
  std::int32_t start = 0;           // where its "{{" begins
  std::int32_t length = 0;          // from "{{" to the end of "}}"
  std::int32_t resolvedLength = 0;  // its length in the result: the value's when substituted, else `length`
  bool operator==(const VariableReference&) const = default;
};

struct TextVariableResult {
  std::string text;
  std::vector<VariableReference> references;  // in text order
};

// Whether the text holds "{{" and, at or after it, a "}}" that does not
// overlap it.
bool containsVariableReference(const std::string& text);

// The text with its references to defined variables (the service's, with
// `extra` replacing names it shares) replaced by their values when
// `substitute` is set, and every reference found. A name is taken exactly
// as written (no trimming); references to unknown names, unmatched braces
// and malformed references stay as written. A value that would make the
// result longer than `maxLength` bytes (with the rest of the text as
// written) is not put in: its reference stays as written, so the result
// never grows beyond the longer of `maxLength` and the text.
TextVariableResult resolveTextVariables(const TemplateStringsService& variables, const std::string& text,
                                        const std::map<std::string, std::string>& extra, bool substitute,
                                        std::size_t maxLength = std::numeric_limits<std::size_t>::max());

}  // namespace qor::templates
