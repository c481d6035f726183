#include "engine/settings/base_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/types/uri_encoding.h"

namespace qor::settings {

namespace {

bool isBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// A scheme, then ":": a letter followed by letters, digits, "+", "-" or ".".
bool hasScheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
    return false;
  }
  return std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::string basePathAsUri(std::string given) {
  if (isBlank(given)) return given;
  if (hasScheme(given)) return types::percentEncodeBeyondAscii(given);
  // A folder path is a path, whatever its characters: "#" or "?" would
  // start a fragment or a query, "[", "{" or "^" make no URI at all.
  if (types::holdsOnlyUriPathCharacters(given)) return given;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(given), error);
  // Without a working directory to place it in, a relative path stays a
  // relative URI reference.
  if (error) return types::percentEncodeBeyondAscii(given);
  return types::fileUriOfPath(absolute.string());
}

}  // namespace qor::settings
