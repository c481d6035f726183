#include "engine/gfx/svg/element_count.h"

namespace qor::gfx {

namespace {

// What can begin an element's name: an ASCII letter, '_', ':' or any byte
// of a multi-byte character.
bool startsName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// Where the markup that opens at `at` with `open` ends, past `close`; the
// end of the text when it never closes.
std::size_t skipPast(std::string_view text, std::size_t at, std::string_view open, std::string_view close) {
  const std::size_t end = text.find(close, at + open.size());
  return end == std::string_view::npos ? text.size() : end + close.size();
}

}  // namespace

std::uint64_t countSvgElementTags(std::string_view text, std::uint64_t limit) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  while (count <= limit) {
    at = text.find('<', at);
    if (at == std::string_view::npos || at + 1 >= text.size()) break;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      at = skipPast(text, at, "<!--", "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = skipPast(text, at, "<![CDATA[", "]]>");
    } else if (rest.starts_with("<?")) {
      at = skipPast(text, at, "<?", "?>");
    } else {
      if (startsName(rest[1])) ++count;
      ++at;
    }
  }
  return count;
}

}  // namespace qor::gfx
