// Byte-wise string helpers shared across the engine. UTF-8 text is treated
// as a plain byte sequence; nothing here knows about Unicode.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result/result.h"

namespace qor::utils {

// Splits at every separator; empty parts are kept ("" gives one empty part).
std::vector<std::string> split(const std::string& text, char separator);

// Hands each part to `callback` in order. Parts that end at a separator are
// reported even when empty; the part after the last separator only when it
// is not empty.
void forEachSplit(const std::string& text, char separator,
                  const std::function<void(const std::string&)>& callback);

// Concatenates the parts, each followed by `separator` (the last one too);
// a null separator concatenates them directly.
std::string join(const std::vector<std::string>& parts, const char* separator);

// "a", "b" with ", " gives "\"a\", \"b\"" (with `quote` '\'', "'a', 'b'").
// Quotes inside parts are not escaped.
std::string joinQuoted(const std::vector<std::string>& parts, const char* separator, char quote = '"');

// The bytes after the last separator, or the whole text when there is none.
std::string substringAfterLast(const std::string& text, char separator);

// The bytes before the first separator, or the whole text when there is none.
std::string substringBeforeFirst(const std::string& text, char separator);

// Every non-overlapping match of the regular expression `pattern`
// (ECMAScript grammar) in `text`, left to right. The pattern runs on the
// polynomial-time matcher, so long texts cannot exhaust the stack; patterns
// that need back-references are rejected. An invalid pattern gives
// "UTILS.STD_EXPECTED_STRING_ERROR" with the reason.
Result<std::vector<std::string>> findAllMatches(const std::string& text, const std::string& pattern);

// Whole-text wildcard match: "*" matches any run of bytes without line feed
// or carriage return (including none); every other byte matches only itself.
// Case-sensitive. Never fails and runs without recursion.
bool globMatch(const std::string& text, const std::string& pattern);

// True when the text is empty or every byte is white space (isspace).
bool isWhitespace(std::string_view text);

// Removes line feed, space, tab, carriage return and zero bytes at both ends.
std::string trim(std::string_view text);

// Replaces every occurrence of `search`, scanning left to right; inserted
// replacements are not searched again. An empty or all-white-space text is
// returned unchanged, as is any text when `search` is empty.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// Maps every byte through the C library's tolower.
std::string toLower(std::string_view text);

// Erases every line feed and carriage return in place.
void removeLineBreaks(std::string& text);

// A sentence to stand inside another text (a reason in a message): `text`
// without one final period.
std::string withoutFinalPeriod(std::string text);

// A random version 4 UUID text of 36 lower-case characters. The generator is
// owned by the calling thread and seeded from the system's random device.
std::string generateUUID();

}  // namespace qor::utils
