#include "engine/types/svg_root.h"

#include <algorithm>
#include <optional>

namespace qor::utils {

namespace {

bool holdsText(std::string_view bytes, std::size_t offset, std::string_view text) {
  return bytes.size() >= offset + text.size() && bytes.substr(offset, text.size()) == text;
}

// The text after leading white space and an optional UTF-8 byte order mark.
std::string_view skipLeadingSpace(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  return text;
}

// How far into a text the prolog of an SVG document is looked through:
// comments, processing instructions and the document type declaration
// before the root element. Each is skipped with one search, so the scan is
// linear.
constexpr std::size_t kPrologScanLimit = 64 * 1024;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The document type declaration's end: the '>' after its internal subset
// ("[...]") if it has one, past quoted text, comments and instructions;
// npos when it does not end.
std::size_t doctypeEnd(std::string_view text) {
  std::size_t i = 0;
  char quote = 0;
  bool inSubset = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (inSubset && (text.substr(i).starts_with("<!--") || text.substr(i).starts_with("<?"))) {
      // Comments and instructions in the internal subset may hold anything.
      const bool comment = text[i + 1] == '!';
      const std::size_t close = text.find(comment ? "-->" : "?>", i + 2);
      if (close == std::string_view::npos) return close;
      i = close + (comment ? 2 : 1);
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      inSubset = true;
    } else if (c == ']') {
      inSubset = false;
    } else if (c == '>' && !inSubset) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The text from its root element's "<" on, past the prolog; nothing when
// the prolog does not end within the text.
std::optional<std::string_view> skipProlog(std::string_view text) {
  while (true) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    std::size_t end = std::string_view::npos;
    if (text.starts_with("<?")) {
      end = text.find("?>");
      if (end != std::string_view::npos) end += 1;
    } else if (text.starts_with("<!--")) {
      end = text.find("-->", 4);
      if (end != std::string_view::npos) end += 2;
    } else if (text.starts_with("<!")) {
      end = doctypeEnd(text);
    } else {
      return text;
    }
    if (end == std::string_view::npos) return std::nullopt;
    text.remove_prefix(end + 1);
  }
}

// "<svg" or "<prefix:svg", followed by the end of the name.
bool startsWithSvgElement(std::string_view text) {
  if (!text.starts_with('<')) return false;
  std::size_t i = 1;
  while (i < text.size() && text[i] != ':' && text[i] != '>' && text[i] != '/' && !isXmlSpace(text[i])) ++i;
  const std::size_t local = i < text.size() && text[i] == ':' ? i + 1 : 1;
  if (!holdsText(text, local, "svg")) return false;
  const std::size_t after = local + 3;
  return after == text.size() || text[after] == '>' || text[after] == '/' || isXmlSpace(text[after]);
}

}  // namespace

bool hasSvgRootElement(std::string_view bytes) {
  const auto root = skipProlog(skipLeadingSpace(bytes.substr(0, std::min(bytes.size(), kPrologScanLimit))));
  return root && startsWithSvgElement(*root);
}

}  // namespace qor::utils
