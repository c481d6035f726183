/*
 * Turns version text into three numbers and a suffix and back, and orders versions. parseVersion
 * moves one position through the text, with readNumber advancing it past each run of digits, and
 * gives up at the first mismatch, so a partly filled version is not returned. The comparisons
 * combine numbers(), which leaves the suffix out, with the defaulted equality, which counts it.
 */
#include "engine/serialize/document_version.h"

#include <limits>
#include <string>
#include <tuple>

namespace qor::serialize {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one or more digits at `pos` as a number that fits a signed 16-bit
// field and advances `pos` past them; no value when there is no digit or
// the number is too large.
std::optional<std::int16_t> readNumber(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  int value = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Tested after each digit, so `value` is at most 32767 before the next multiplication and the
    // int cannot overflow: 3276 followed by 8 gives 32768 and is refused.
    if (value > std::numeric_limits<std::int16_t>::max()) {
      return std::nullopt;
    }
  }
  if (pos == start) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

// Ties references, so both versions must outlive the comparison. Tuples compare left to right as
// numbers: 1.10.0 is above 1.9.5 because 10 > 9.
auto numbers(const DocumentVersion& version) { return std::tie(version.major, version.minor, version.patch); }

}  // namespace

std::string versionToString(const DocumentVersion& version) {
  std::string text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                     std::to_string(version.patch);
  if (!version.suffix.empty()) {
    text += '.';
    text += version.suffix;
  }
  return text;
}

std::optional<DocumentVersion> parseVersion(std::string_view text) {
  if (text.size() > kMaxVersionTextLength) {
    return std::nullopt;
  }
  DocumentVersion version;
  std::size_t pos = 0;
  std::int16_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') {
        return std::nullopt;
      }
      ++pos;
    }
    const auto number = readNumber(text, pos);
    if (!number) {
      return std::nullopt;
    }
    *fields[i] = *number;
  }
  // "1.5.0" ends here; "1.5.0.beta.2" goes on and gets the suffix "beta.2", while "1.5.0-rc" and
  // "1.5.0." are refused next.
  if (pos == text.size()) {
    return version;
  }
  // Only "." and a non-empty suffix may follow the third number.
  if (text[pos] != '.' || pos + 1 == text.size()) {
    return std::nullopt;
  }
  const std::string_view suffix = text.substr(pos + 1);
  if (suffix.find_first_of("\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  version.suffix = std::string(suffix);
  return version;
}

bool isBelow(const DocumentVersion& version, const DocumentVersion& threshold) {
  return numbers(version) < numbers(threshold);
}

bool isAbove(const DocumentVersion& version, const DocumentVersion& threshold) {
  return numbers(threshold) < numbers(version);
}

bool isAtLeast(const DocumentVersion& version, const DocumentVersion& threshold) {
  return isAbove(version, threshold) || version == threshold;
}

bool isAtMost(const DocumentVersion& version, const DocumentVersion& threshold) {
  return isBelow(version, threshold) || version == threshold;
}

}  // namespace qor::serialize
