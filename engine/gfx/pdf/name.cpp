/*
 * Builds the name byte by byte, escaping whatever cannot stand in it plainly.
 */
#include "engine/gfx/pdf/name.h"

#include <string_view>

namespace qor::gfx {

namespace {

bool isRegular(unsigned char c) {
  constexpr std::string_view kDelimitersAndEscape = "()<>[]{}/%#";
  return c > 0x20 && c < 0x7F && kDelimitersAndEscape.find(char(c)) == std::string_view::npos;
}

}  // namespace

std::string pdfNameSyntax(std::string_view name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  out.reserve(name.size() + 1);
  for (const char byte : name) {
    // Unsigned, so that a byte such as 0xE9 picks the digits 14 and 9 ("#E9") where a signed char
    // would give a negative index.
    const auto c = static_cast<unsigned char>(byte);
    if (c == 0) continue;
    if (isRegular(c)) {
      out += byte;
    } else {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace qor::gfx
