/*
 * Rewrites bytes as percent escapes so that a text can stand in a URI. Both encoders go byte by
 * byte and share one escape writer, while the path encoder and the path check share one character
 * test, which keeps their answers in step.
 */
#include "engine/types/uri_encoding.h"

#include <cstdint>

namespace qor::types {

namespace {

void appendEscape(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += '%';
  // The high four bits give the first digit, the low four the second: 0xC3 becomes "%C3".
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// The characters a path segment holds as themselves: unreserved, sub-delims,
// ":" and "@"; and the "/" between segments.
bool keptInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string percentEncodeBeyondAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, since a signed char would make UTF-8 bytes negative and let them pass
    // as ASCII.
    if (byte > '~') {
      appendEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string fileUriOfPath(std::string_view path) {
  // The path brings the third slash itself; without a leading "/" its first segment would be read
  // as the authority.
  std::string out = "file://";
  out.reserve(out.size() + path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (keptInPath(byte)) {
      out += c;
    } else {
      appendEscape(out, byte);
    }
  }
  return out;
}

bool holdsOnlyUriPathCharacters(std::string_view path) {
  for (const char c : path) {
    if (!keptInPath(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace qor::types
