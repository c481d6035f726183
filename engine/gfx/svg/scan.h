// Small scanners over SVG attribute and style text: white space, letter
// case, numbers.
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace qor::gfx {

inline bool isSvgSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

inline std::string_view trimSvgSpace(std::string_view s) {
  while (!s.empty() && isSvgSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSvgSpace(s.back())) s.remove_suffix(1);
  return s;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A number at the front of `s` (leading white space and commas skipped): an
// optional sign, digits with an optional fraction, an optional exponent;
// `s` moves past it. Nothing when there is none or it does not fit `T`
// (never infinity or NaN, which the syntax cannot spell).
template <typename T>
std::optional<T> takeSvgNumber(std::string_view& s) {
  while (!s.empty() && (isSvgSpace(s.front()) || s.front() == ',')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  const char* begin = s.data();
  const char* const end = s.data() + s.size();
  if (*begin == '+') ++begin;
  // from_chars also reads "inf" and "nan"; SVG numbers start with a digit
  // or a point after the sign.
  const char* first = begin != end && *begin == '-' ? begin + 1 : begin;
  if (first == end || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) return std::nullopt;
  T value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  s.remove_prefix(std::size_t(stop - s.data()));
  return value;
}

}  // namespace qor::gfx
