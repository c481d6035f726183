/*
 * Converts between style attribute text and a list of declarations. Parsing first strips comments
 * into a new string, then cuts that string into views at top-level semicolons, and finally splits
 * each view at its first colon. Order and duplicates are kept, so choosing between repeated names
 * is left to the caller.
 */
#include "engine/gfx/svg/declarations.h"

#include <cctype>

#include "engine/gfx/svg/scan.h"

namespace qor::gfx {

namespace {

// The text without its comments ("/* ... */"; an open one runs to the end).
std::string withoutComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == 0 && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) break;
      i = close + 1;
      out += ' ';
      continue;
    }
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (c == quote) {
      quote = 0;
    }
    out += c;
  }
  return out;
}

// Splits at semicolons outside quotes and brackets.
std::vector<std::string_view> splitDeclarations(std::string_view text) {
  std::vector<std::string_view> parts;
  char quote = 0;
  int depth = 0;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      // A stray closing bracket is ignored; a negative depth would stop every later semicolon from
      // splitting.
      --depth;
    } else if (c == ';' && depth == 0) {
      parts.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  parts.push_back(text.substr(begin));
  return parts;
}

}  // namespace

std::vector<SvgDeclaration> parseSvgDeclarations(std::string_view text) {
  // The parts below are views into this string, so it has to outlive the loop, and names and
  // values are copied out of it.
  const std::string plain = withoutComments(text);
  std::vector<SvgDeclaration> declarations;
  for (const std::string_view part : splitDeclarations(plain)) {
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trimSvgSpace(part.substr(0, colon));
    if (name.empty()) continue;
    SvgDeclaration declaration;
    for (char c : name) declaration.name += char(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = trimSvgSpace(part.substr(colon + 1));
    // Only the last '!' is tested, and spaces around the word are accepted: "red ! important"
    // gives the value "red" with the flag set. Any other word after it leaves the value whole.
    if (const std::size_t bang = value.rfind('!'); bang != std::string_view::npos) {
      if (equalsIgnoringCase(trimSvgSpace(value.substr(bang + 1)), "important")) {
        declaration.important = true;
        value = trimSvgSpace(value.substr(0, bang));
      }
    }
    declaration.value = std::string(value);
    declarations.push_back(std::move(declaration));
  }
  return declarations;
}

std::string writeSvgDeclarations(const std::vector<SvgDeclaration>& declarations) {
  std::string out;
  for (const SvgDeclaration& d : declarations) {
    if (!out.empty()) out += "; ";
    out += d.name;
    out += ": ";
    out += d.value;
    if (d.important) out += " !important";
  }
  return out;
}

}  // namespace qor::gfx
