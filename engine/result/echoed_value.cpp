/*
 * Shortens text by stepping over it one UTF-8 sequence at a time, so that a cut falls between
 * characters.
 */
#include "engine/result/echoed_value.h"

namespace qor {

namespace {

// The length of the UTF-8 sequence that starts at `at`, 1 for a byte that
// starts none.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so 3 bytes.
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // Also keeps the loop below within the text.
  if (at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::string echoedValue(std::string_view value) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < value.size(); ++characters) {
    // Reached only while bytes remain, so a text of exactly 200 characters stays whole.
    if (characters == kEchoedValueLimit) return std::string(value.substr(0, end)) + "\u2026";
    end += sequenceLength(value, end);
  }
  return std::string(value);
}

bool isEngineMadeList(std::string_view name) {
  return name == "properties" || name == "members" || name == "validValues" || name == "choices";
}

}  // namespace qor
