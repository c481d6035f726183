/*
 * Splits, joins, trims, matches and rewrites strings byte by byte. The functions share no data and
 * can be called in any order; the one outside state is the C locale, which isspace and tolower
 * read. Results come back as new strings, except that forEachSplit passes its parts to a callback
 * and removeLineBreaks edits its argument.
 */
#include "engine/utils/string_utils.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qor::utils {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The next search starts one past the separator, so adjacent separators produce an empty part:
  // "a,,b" gives "a", "" and "b".
  for (std::size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + 1) {
    parts.emplace_back(text, start, pos - start);
  }
  // After a trailing separator start equals text.size(), which this constructor accepts, so "a,"
  // ends with an empty part.
  parts.emplace_back(text, start);
  return parts;
}

void forEachSplit(const std::string& text, char separator,
                  const std::function<void(const std::string&)>& callback) {
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + 1) {
    callback(text.substr(start, pos - start));
  }
  // Unlike split, "a," yields one call and an empty text none.
  if (start < text.size()) callback(text.substr(start));
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
  std::ostringstream out;
  for (const auto& part : parts) {
    out << part;
    if (separator != nullptr) out << separator;
  }
  return out.str();
}

std::string joinQuoted(const std::vector<std::string>& parts, const char* separator, char quote) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The index test puts separators only between parts, where join also ends with one. Appending
    // a null pointer would be undefined, hence the null test.
    if (i > 0 && separator != nullptr) out += separator;
    out += quote;
    out += parts[i];
    out += quote;
  }
  return out;
}

std::string substringAfterLast(const std::string& text, char separator) {
  auto pos = text.rfind(separator);
  return pos == std::string::npos ? text : text.substr(pos + 1);
}

std::string substringBeforeFirst(const std::string& text, char separator) {
  auto pos = text.find(separator);
  return pos == std::string::npos ? text : text.substr(0, pos);
}

bool globMatch(const std::string& text, const std::string& pattern) {
  // Greedy two-pointer match that remembers only the last "*". Placing each
  // literal run at its leftmost possible position is always safe, even though
  // a "*" may not span a line break, so no earlier "*" ever needs revisiting.
  constexpr std::size_t kNoStar = std::string::npos;
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t starPattern = kNoStar;
  std::size_t starText = 0;
  while (t < text.size()) {
    // The star is tested before plain equality, so a "*" byte in the text cannot use up the
    // pattern's star as a literal.
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starText = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starPattern != kNoStar) {
      // On a mismatch the last star takes one more byte, unless that byte is a line break. For
      // "abab" against "*ab", the first "ab" leaves text over, so the star grows to "a", then
      // "ab", and the rest matches.
      if (text[starText] == '\n' || text[starText] == '\r') return false;
      p = starPattern + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {
// The cast matters because isspace is undefined for negative values other than EOF, which bytes
// from 0x80 up become where char is signed.
bool isSpaceByte(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isTrimmed(char c) { return c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == '\0'; }
}  // namespace

bool isWhitespace(std::string_view text) { return std::all_of(text.begin(), text.end(), isSpaceByte); }

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && isTrimmed(text[begin])) ++begin;
  // Past this return some byte is not trimmed, so the backward loop stops there without a bounds
  // check.
  if (begin == text.size()) return {};
  std::size_t end = text.size();
  while (isTrimmed(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  if (text.empty()) return {};
  // An empty search would match at from forever without advancing.
  if (isWhitespace(text) || search.empty()) return std::string(text);
  // The search goes on behind each inserted replacement: inserted text is
  // never searched again, and no occurrence is skipped whatever the lengths.
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // With "aa" replaced by "b", "aaa" gives "ba": the match at 0 moves from to 2, and the last "a"
  // is copied as the tail.
  for (std::size_t pos = text.find(search); pos != std::string_view::npos; pos = text.find(search, from)) {
    out.append(text, from, pos - from);
    out.append(replacement);
    from = pos + search.size();
  }
  out.append(text, from, std::string_view::npos);
  return out;
}

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void removeLineBreaks(std::string& text) {
  std::erase(text, '\n');
  std::erase(text, '\r');
}

std::string withoutFinalPeriod(std::string text) {
  // ends_with is false for an empty text, so pop_back always has a byte to remove. "Wait.."
  // becomes "Wait.".
  if (text.ends_with('.')) text.pop_back();
  return text;
}

}  // namespace qor::utils
