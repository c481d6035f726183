/*
 * Checks and repairs UTF-8 by stepping through the bytes with ICU's U8_NEXT. repairedUtf8 asks
 * isValidUtf8 first, so valid text is copied whole and only ill-formed text is rebuilt piece by
 * piece.
 */
#include "engine/utils/utf8_repair.h"

#include <cstdint>

#include <unicode/utf8.h>

namespace qor::utils {

bool isValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::int64_t at = 0; at < length;) {
    UChar32 c;
    // U8_NEXT moves `at` past what it read, so the loop always advances, and sets c negative for
    // an ill-formed piece.
    U8_NEXT(bytes, at, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repairedUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::string repaired;
  // A replacement takes three bytes and may stand for a single bad one, so the result can outgrow
  // the input.
  repaired.reserve(text.size() + 8);
  for (std::int64_t at = 0; at < length;) {
    const std::int64_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) {
      repaired += "\xEF\xBF\xBD";
    } else {
      repaired.append(text.substr(std::size_t(start), std::size_t(at - start)));
    }
  }
  return repaired;
}

}  // namespace qor::utils
