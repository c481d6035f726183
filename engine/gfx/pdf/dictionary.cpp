/*
 * Splits a dictionary's text into entries with the content stream scanner, and edits it by
 * splicing around them. Entries are views into the text that was read, so that text must outlive
 * them, and an edit needs the same buffer. An edit returns a new string, which has to be read
 * again before the next edit.
 */
#include "engine/gfx/pdf/dictionary.h"

#include "engine/gfx/pdf/content_scan.h"
#include "engine/gfx/pdf/syntax.h"

namespace qor::gfx {

namespace {

// An object number or a generation.
std::optional<int> wholeNumber(std::string_view text) {
  const auto value = pdfWholeNumber(text);
  // The limit keeps large values within the range of int.
  if (!value || *value > (1LL << 30)) return std::nullopt;
  return int(*value);
}

// The end of the value whose first token is `first`: after the bracket
// that closes a dictionary or an array, after the "R" of a reference, else
// after the token. Nothing where a bracket is left open.
std::optional<std::size_t> valueEnd(ContentScanner& scanner, const ContentToken& first) {
  const std::string_view text = scanner.text(first);
  if (text == "<<" || text == "[") {
    int depth = 1;
    // Strings arrive as whole tokens, so brackets inside them do not count. For "<< /A [1 2] >>"
    // the depth goes 1, 2, 1, 0.
    while (const auto token = scanner.next()) {
      const std::string_view t = scanner.text(*token);
      if (t == "<<" || t == "[") ++depth;
      if ((t == ">>" || t == "]") && --depth == 0) return token->end;
    }
    return std::nullopt;
  }
  if (wholeNumber(text)) {
    // Looks ahead on a copy: in "12 0 R" the scanner moves past the R, while in "12 /Kids" it
    // stays after 12, so that /Kids is read as the next key.
    ContentScanner ahead = scanner;
    const auto generation = ahead.next();
    const auto r = ahead.next();
    if (generation && r && wholeNumber(ahead.text(*generation)) && ahead.text(*r) == "R") {
      scanner = ahead;
      return r->end;
    }
  }
  // A closing bracket here means that a key has no value, as in "<< /A >>".
  if (text == ">>" || text == "]") return std::nullopt;
  return first.end;
}

}  // namespace

std::optional<std::string_view> PdfDictionaryText::value(std::string_view key) const {
  for (const PdfEntry& entry : entries) {
    if (entry.key == key) return entry.value;
  }
  return std::nullopt;
}

std::optional<PdfDictionaryText> readPdfDictionary(std::string_view text) {
  ContentScanner scanner(text);
  const auto open = scanner.next();
  if (!open || scanner.text(*open) != "<<") return std::nullopt;
  PdfDictionaryText dict;
  dict.begin = open->begin;
  while (const auto key = scanner.next()) {
    const std::string_view name = scanner.text(*key);
    if (name == ">>") {
      dict.end = key->end;
      return dict;
    }
    if (!name.starts_with('/')) return std::nullopt;
    const auto first = scanner.next();
    if (!first) return std::nullopt;
    const auto end = valueEnd(scanner, *first);
    if (!end) return std::nullopt;
    dict.entries.push_back({name, text.substr(first->begin, *end - first->begin)});
  }
  return std::nullopt;
}

std::optional<PdfObjectId> pdfReference(std::string_view value) {
  ContentScanner scanner(value);
  const auto number = scanner.next();
  const auto generation = scanner.next();
  const auto r = scanner.next();
  // The fourth call must find nothing, so "12 0 R 5" is no reference.
  if (!number || !generation || !r || scanner.next() || scanner.text(*r) != "R") return std::nullopt;
  const auto n = wholeNumber(scanner.text(*number));
  const auto g = wholeNumber(scanner.text(*generation));
  if (!n || !g) return std::nullopt;
  return PdfObjectId{*n, *g};
}

std::string withPdfEntry(std::string_view text, const PdfDictionaryText& dict, std::string_view key,
                         std::optional<std::string_view> value) {
  // Subtracts pointers, so the entries must view this very buffer, not an equal copy.
  const auto offset = [&](std::string_view part) { return std::size_t(part.data() - text.data()); };
  std::string out;
  for (const PdfEntry& entry : dict.entries) {
    if (entry.key != key) continue;
    const std::size_t keyAt = offset(entry.key);
    const std::size_t valueAt = offset(entry.value);
    const std::size_t valueEnd = valueAt + entry.value.size();
    if (value) {
      out.append(text.substr(0, valueAt)).append(*value).append(text.substr(valueEnd));
    } else {
      out.append(text.substr(0, keyAt)).append(text.substr(valueEnd));
    }
    return out;
  }
  if (!value) return std::string(text);
  // Steps back over the closing ">>": in "<< /A 1 >>" the end is 10, and the new entry goes in at
  // 8.
  const std::size_t close = dict.end - 2;
  out.append(text.substr(0, close)).append(" ").append(key).append(" ").append(*value).append(" ");
  out.append(text.substr(close));
  return out;
}

}  // namespace qor::gfx
