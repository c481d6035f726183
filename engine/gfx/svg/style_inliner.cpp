/*
 * Turns class rules into style attributes in two passes over plain text, with no XML parsing. The
 * first style element is located and its body becomes a map from class name to declarations. The
 * text is then copied without its style elements, and that copy is scanned for class attributes,
 * which are rewritten from the map. Text with no complete style element is returned before either
 * pass.
 */
#include "engine/gfx/svg/style_inliner.h"

#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace qor::gfx {

namespace {

// Offsets into the searched text, with exclusive ends; the group is what lies between the opening
// and closing tags.
struct Span {
  std::size_t begin, end;  // the whole match
  std::size_t groupBegin, groupEnd;
};

constexpr std::string_view kOpen = "<style";
constexpr std::string_view kClose = "</style>";

// The first style element at or after `from`.
std::optional<Span> findStyle(std::string_view t, std::size_t from) {
  const std::size_t open = t.find(kOpen, from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t gt = t.find('>', open + kOpen.size());
  if (gt == std::string_view::npos) return std::nullopt;
  const std::size_t close = t.find(kClose, gt + 1);
  // Without a closing tag no later opening tag can match either.
  if (close == std::string_view::npos) return std::nullopt;
  return Span{open, close + kClose.size(), gt + 1, close};
}

// The cast matters: std::isalnum is undefined for negative values, which bytes of non-ASCII text
// can be where char is signed.
bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool classChar(char c) { return nameChar(c) || space(c); }
bool quote(char c) { return c == '\'' || c == '"'; }

// The transparent comparator lets the caller look up a string_view without building a string.
std::map<std::string, std::string, std::less<>> parseRules(std::string_view sheet) {
  std::map<std::string, std::string, std::less<>> rules;
  std::size_t i = 0;
  while (i < sheet.size()) {
    if (sheet[i] != '.') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < sheet.size() && nameChar(sheet[j])) ++j;
    const std::size_t nameEnd = j;
    while (j < sheet.size() && space(sheet[j])) ++j;
    // The brace must follow the name, so ".a, .b{x}" and ".a.b{x}" each record only "b".
    if (nameEnd == i + 1 || j >= sheet.size() || sheet[j] != '{') {
      ++i;
      continue;
    }
    const std::size_t declBegin = j + 1;
    const std::size_t close = sheet.find('}', declBegin);
    // An empty body is no rule, so ".a{}" leaves an earlier rule for "a" in force.
    if (close == std::string_view::npos || close == declBegin) {
      ++i;
      continue;
    }
    // For ".a {fill:red}" at 0, nameEnd is 2, declBegin 4 and close 12, which stores "a" with
    // "fill:red" and resumes at 13.
    rules[std::string(sheet.substr(i + 1, nameEnd - i - 1))] = std::string(sheet.substr(declBegin, close - declBegin));
    i = close + 1;
  }
  return rules;
}

}  // namespace

std::string inlineSvgStyles(std::string_view text) {
  const auto first = findStyle(text, 0);
  if (!first) return std::string(text);
  const auto rules = parseRules(text.substr(first->groupBegin, first->groupEnd - first->groupBegin));
  // Every style element goes.
  std::string stripped;
  stripped.reserve(text.size());
  std::size_t pos = 0;
  while (auto m = findStyle(text, pos)) {
    stripped.append(text.substr(pos, m->begin - pos));
    pos = m->end;
  }
  stripped.append(text.substr(pos));

  constexpr std::string_view kClass = "class=";
  std::string out;
  out.reserve(stripped.size());
  std::size_t i = 0;
  const std::string_view s = stripped;
  while (true) {
    const std::size_t at = s.find(kClass, i);
    if (at == std::string_view::npos) break;
    std::size_t j = at + kClass.size();
    if (j >= s.size() || !quote(s[j])) {
      // Copying just the first matched character moves the search on without losing or repeating
      // text.
      out.append(s.substr(i, at + 1 - i));
      i = at + 1;
      continue;
    }
    const std::size_t listBegin = ++j;
    while (j < s.size() && classChar(s[j])) ++j;
    // Either quote character ends the list, whichever opened it; any other character outside the
    // class set leaves the attribute as it was.
    if (j == listBegin || j >= s.size() || !quote(s[j])) {
      out.append(s.substr(i, at + 1 - i));
      i = at + 1;
      continue;
    }
    std::string style;
    const std::string_view list = s.substr(listBegin, j - listBegin);
    std::size_t k = 0;
    while (k < list.size()) {
      while (k < list.size() && space(list[k])) ++k;
      const std::size_t nameBegin = k;
      while (k < list.size() && !space(list[k])) ++k;
      if (k == nameBegin) break;
      if (const auto rule = rules.find(list.substr(nameBegin, k - nameBegin)); rule != rules.end()) {
        style += rule->second;
        style += "; ";
      }
    }
    if (style.find("fill:") == std::string::npos) style += "fill:#fff; ";
    out.append(s.substr(i, at - i));
    out += "style=\"";
    out += style;
    out += '"';
    i = j + 1;
  }
  out.append(s.substr(i));
  return out;
}

}  // namespace qor::gfx
