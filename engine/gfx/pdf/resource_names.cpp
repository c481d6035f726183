#include "engine/gfx/pdf/resource_names.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

// The position after the whitespace at `at`.
std::size_t skipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && isPdfSpace(text[at])) ++at;
  return at;
}

// The position after the digits at `at`, or npos when there are none.
std::size_t skipNumber(std::string_view text, std::size_t at) {
  const std::size_t first = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return at == first ? std::string_view::npos : at;
}

// One "/name object generation R" entry at `at`: the end of its name and
// its own end, or npos for anything else.
struct Entry {
  std::size_t nameEnd = std::string_view::npos;
  std::size_t end = std::string_view::npos;
};

Entry entryAt(std::string_view text, std::size_t at) {
  Entry entry;
  if (at >= text.size() || text[at] != '/') return entry;
  std::size_t p = at + 1;
  while (p < text.size() && !isPdfSpace(text[p]) && text[p] != '/' && text[p] != '>') ++p;
  const std::size_t nameEnd = p;
  p = skipNumber(text, skipSpaces(text, p));
  if (p == std::string_view::npos) return entry;
  p = skipNumber(text, skipSpaces(text, p));
  if (p == std::string_view::npos) return entry;
  p = skipSpaces(text, p);
  if (p >= text.size() || text[p] != 'R') return entry;
  entry.nameEnd = nameEnd;
  entry.end = p + 1;
  return entry;
}

// Blanks the repeated entries of the dictionary whose entries start at
// `at`; returns where the scan goes on.
std::size_t blankRepeatsIn(std::vector<std::uint8_t>& bytes, std::string_view text, std::size_t at) {
  std::set<std::string_view> seen;
  for (at = skipSpaces(text, at); at < text.size() && text[at] == '/'; at = skipSpaces(text, at)) {
    const Entry entry = entryAt(text, at);
    if (entry.end == std::string_view::npos) return at;
    if (!seen.insert(text.substr(at, entry.nameEnd - at)).second) {
      std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(entry.end), std::uint8_t(' '));
    }
    at = entry.end;
  }
  return at;
}

}  // namespace

void blankRepeatedResourceNames(std::vector<std::uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr std::string_view kDictionary = "/XObject <<";
  constexpr std::string_view kStream = "stream\n";
  constexpr std::string_view kStreamEnd = "endstream";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t dictionary = text.find(kDictionary, at);
    const std::size_t stream = text.find(kStream, at);
    if (dictionary == std::string_view::npos) return;
    if (stream != std::string_view::npos && stream < dictionary) {
      // "endstream" itself ends with "stream\n"; the data of a stream is skipped.
      const bool ends = stream >= 3 && text.substr(stream - 3, 3) == "end";
      const std::size_t close = ends ? stream + kStream.size() : text.find(kStreamEnd, stream + kStream.size());
      if (close == std::string_view::npos) return;
      at = ends ? close : close + kStreamEnd.size();
      continue;
    }
    at = blankRepeatsIn(bytes, text, dictionary + kDictionary.size());
  }
}

}  // namespace qor::gfx
