// GCC 12 reports false "may be used uninitialized" warnings inside the
// standard regular-expression engine at -O2; they are silenced for this one
// unit, before any standard header is read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <fmt/format.h>

#include <regex>

#include "engine/utils/string_utils.h"

namespace qor::utils {

Result<std::vector<std::string>> findAllMatches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> matches;
  try {
    // The polynomial-time matcher walks the text breadth first; the default
    // backtracking matcher recurses once per matched byte and overflows the
    // stack on long inputs.
    const std::regex expression(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
      matches.push_back(it->str());
    }
  } catch (const std::regex_error& error) {
    return makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR,
                     {{"message", fmt::format("Invalid regular expression '{}': {}", pattern, error.what())}});
  }
  return matches;
}

}  // namespace qor::utils
