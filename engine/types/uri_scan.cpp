/*
 * Checks a URI reference and records where its components lie, without copying a byte. Characters
 * are classified through a table built at compile time, one bit per class, and the helpers test
 * ranges of the text against it. The scan goes from left to right: scheme, authority, path, query,
 * fragment, each search starting where the one before it stopped. The first range that breaks the
 * grammar ends the scan with -1, at which point some spans may already be filled.
 */
#include "engine/types/uri_scan.h"

#include <array>
#include <cstdint>

namespace qor::types {
namespace {

enum CharClass : std::uint8_t {
  kAlpha = 1 << 0,
  kDigit = 1 << 1,
  kHex = 1 << 2,
  kUnreserved = 1 << 3,  // ALPHA DIGIT - . _ ~
  kSubDelim = 1 << 4,    // ! $ & ' ( ) * + , ; =
  kScheme = 1 << 5,      // ALPHA DIGIT + - .
};

// Bytes that no loop names keep zero and belong to no class. That holds for "%", which is why
// escapes need a test of their own, and for everything beyond ASCII.
constexpr std::array<std::uint8_t, 256> makeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kAlpha | kUnreserved | kScheme;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kAlpha | kUnreserved | kScheme;
  for (int c = '0'; c <= '9'; ++c) table[c] |= kDigit | kHex | kUnreserved | kScheme;
  for (int c = 'a'; c <= 'f'; ++c) table[c] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) table[c] |= kHex;
  for (unsigned char c : {'-', '.', '_', '~'}) table[c] |= kUnreserved;
  for (unsigned char c : {'+', '-', '.'}) table[c] |= kScheme;
  for (unsigned char c : {'!', '$', '&', '\'', '(', ')', '*', '+', ',', ';', '='}) table[c] |= kSubDelim;
  return table;
}

constexpr auto kClasses = makeClassTable();

// The cast keeps the index within 0 to 255; a signed char beyond ASCII would index before the
// table.
bool has(char c, std::uint8_t mask) { return (kClasses[static_cast<unsigned char>(c)] & mask) != 0; }

// Characters allowed besides unreserved, sub-delims and percent escapes.
enum Extra : std::uint8_t {
  // These values overlap those of CharClass (kColon equals kAlpha), so they belong in the extras
  // of validRun and not in a mask for has().
  kColon = 1 << 0,
  kAt = 1 << 1,
  kSlash = 1 << 2,
  kQuestion = 1 << 3,
};

// True when every byte of [begin, end) is unreserved, a sub-delim, one of
// the extras, or starts a complete percent escape.
bool validRun(const char* s, std::size_t begin, std::size_t end, std::uint8_t extras) {
  for (std::size_t i = begin; i < end; ++i) {
    const char c = s[i];
    if (has(c, kUnreserved | kSubDelim)) continue;
    if (c == '%') {
      // Measured against the end of the component, not of the text, so an escape cannot borrow its
      // digits from the next component.
      if (end - i < 3 || !has(s[i + 1], kHex) || !has(s[i + 2], kHex)) return false;
      i += 2;
      continue;
    }
    if ((c == ':' && (extras & kColon)) || (c == '@' && (extras & kAt)) || (c == '/' && (extras & kSlash)) ||
        (c == '?' && (extras & kQuestion))) {
      continue;
    }
    return false;
  }
  return true;
}

// True for an empty range, which is what lets a port be empty, as in "host:".
bool allDigits(const char* s, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    if (!has(s[i], kDigit)) return false;
  }
  return true;
}

// Dotted IPv4 with dec-octets 0 to 255 and no leading zeros.
bool isIPv4(const char* s, std::size_t n) {
  std::size_t i = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (i >= n || s[i] != '.') return false;
      ++i;
    }
    const std::size_t start = i;
    int value = 0;
    while (i < n && has(s[i], kDigit) && i - start < 3) value = value * 10 + (s[i++] - '0');
    const std::size_t digits = i - start;
    // Three digits at most are read, so value stays below 1000. "256" fails on its value and "01"
    // on its leading zero, while the last digit of "1234" is left over and fails the next test for
    // a dot or the end.
    if (digits == 0 || (digits > 1 && s[start] == '0') || value > 255) return false;
  }
  return i == n;
}

// IPv6address: up to eight h16 groups, at most one "::" standing for at
// least one group, and optionally a dotted IPv4 address as the last two.
bool isIPv6(const char* s, std::size_t n) {
  std::size_t i = 0;
  int groups = 0;
  bool compressed = false;
  if (n >= 2 && s[0] == ':' && s[1] == ':') {
    compressed = true;
    i = 2;
  } else if (n > 0 && s[0] == ':') {
    return false;
  }
  while (i < n) {
    const std::size_t start = i;
    while (i < n && has(s[i], kHex)) ++i;
    if (i < n && s[i] == '.') {
      if (!isIPv4(s + start, n - start)) return false;
      groups += 2;
      break;
    }
    const std::size_t digits = i - start;
    if (digits == 0 || digits > 4) return false;
    ++groups;
    if (i == n) break;
    if (s[i] != ':') return false;
    ++i;
    if (i < n && s[i] == ':') {
      if (compressed) return false;
      compressed = true;
      ++i;
    } else if (i == n) {
      return false;  // a single trailing colon
    }
  }
  // A "::" stands for at least one group, so no more than seven may be written beside it; without
  // one, all eight must be there.
  return compressed ? groups <= 7 : groups == 8;
}

// IPvFuture: "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(const char* s, std::size_t n) {
  if (n == 0 || (s[0] != 'v' && s[0] != 'V')) return false;
  std::size_t i = 1;
  while (i < n && has(s[i], kHex)) ++i;
  // An i still at 1 means that no hexadecimal digit followed the "v".
  if (i == 1 || i >= n || s[i] != '.') return false;
  ++i;
  if (i == n) return false;
  for (; i < n; ++i) {
    if (!has(s[i], kUnreserved | kSubDelim) && s[i] != ':') return false;
  }
  return true;
}

// authority = [ userinfo "@" ] host [ ":" port ]
bool validAuthority(const char* s, std::size_t begin, std::size_t end) {
  std::size_t hostBegin = begin;
  for (std::size_t i = begin; i < end; ++i) {
    if (s[i] == '@') {
      // The first "@" ends the user information. A second one would fall into the host, where it
      // is not allowed, so "a@b@c" is refused.
      if (!validRun(s, begin, i, kColon)) return false;
      hostBegin = i + 1;
      break;
    }
  }
  std::size_t hostEnd = hostBegin;
  // Brackets are looked for before any colon, since the colons of an IPv6 literal would otherwise
  // be taken for the start of a port.
  if (hostBegin < end && s[hostBegin] == '[') {
    std::size_t close = hostBegin + 1;
    while (close < end && s[close] != ']') ++close;
    if (close == end) return false;
    const char* literal = s + hostBegin + 1;
    const std::size_t literalLength = close - hostBegin - 1;
    if (!isIPv6(literal, literalLength) && !isIPvFuture(literal, literalLength)) return false;
    hostEnd = close + 1;
  } else {
    while (hostEnd < end && s[hostEnd] != ':') ++hostEnd;
    if (!validRun(s, hostBegin, hostEnd, 0)) return false;
  }
  if (hostEnd == end) return true;
  // After a "]" anything but the end or a colon is refused here, such as "[::1]x".
  return s[hostEnd] == ':' && allDigits(s, hostEnd + 1, end);
}

}  // namespace

int uri_scan(const char* text, std::size_t length, uri_components* out) {
  *out = uri_components{};
  const char* s = text;
  const std::size_t n = length;

  // scheme ":" (a letter, then letters, digits, "+", "-", ".")
  std::size_t pos = 0;
  if (n > 0 && has(s[0], kAlpha)) {
    std::size_t i = 1;
    while (i < n && has(s[i], kScheme)) ++i;
    if (i < n && s[i] == ':') {
      out->scheme = {0, i};
      pos = i + 1;
    }
  }
  const bool hasScheme = pos > 0;

  // Found before the authority and path are looked at, so that slashes and colons in a query or
  // fragment play no part in them.
  std::size_t hierEnd = pos;
  while (hierEnd < n && s[hierEnd] != '?' && s[hierEnd] != '#') ++hierEnd;

  std::size_t pathBegin = pos;
  if (hierEnd - pos >= 2 && s[pos] == '/' && s[pos + 1] == '/') {
    const std::size_t authorityBegin = pos + 2;
    std::size_t authorityEnd = authorityBegin;
    while (authorityEnd < hierEnd && s[authorityEnd] != '/') ++authorityEnd;
    if (!validAuthority(s, authorityBegin, authorityEnd)) return -1;
    out->authority = {authorityBegin, authorityEnd - authorityBegin};
    pathBegin = authorityEnd;
  } else if (!hasScheme && pos < hierEnd && s[pos] != '/') {
    // path-noscheme: the first segment of a relative reference has no colon.
    for (std::size_t i = pos; i < hierEnd && s[i] != '/'; ++i) {
      // "1a:b" is refused here, since "1a" is no scheme, while "./1a:b" passes because its first
      // segment is ".".
      if (s[i] == ':') return -1;
    }
  }
  if (!validRun(s, pathBegin, hierEnd, kColon | kAt | kSlash)) return -1;
  out->path = {pathBegin, hierEnd - pathBegin};
  // Gives an absent authority a position too: for "mailto:x" it is (7, 0), where the path starts.
  if (out->authority.length == 0) out->authority.offset = pathBegin;

  pos = hierEnd;
  if (pos < n && s[pos] == '?') {
    const std::size_t queryBegin = pos + 1;
    std::size_t queryEnd = queryBegin;
    while (queryEnd < n && s[queryEnd] != '#') ++queryEnd;
    // A further "?" is allowed within the query, which ends only at "#" or at the end of the text.
    if (!validRun(s, queryBegin, queryEnd, kColon | kAt | kSlash | kQuestion)) return -1;
    out->query = {queryBegin, queryEnd - queryBegin};
    pos = queryEnd;
  }
  if (pos < n && s[pos] == '#') {
    const std::size_t fragmentBegin = pos + 1;
    // The fragment runs to the end of the text; a second "#" is in no allowed set and is refused.
    if (!validRun(s, fragmentBegin, n, kColon | kAt | kSlash | kQuestion)) return -1;
    out->fragment = {fragmentBegin, n - fragmentBegin};
  }
  return 0;
}

}  // namespace qor::types
