// The classes of bytes PDF's syntax knows: white space, the delimiters, and
// the regular bytes that numbers, names and operators are made of; and the
// whole numbers of its files' structure.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::gfx {

namespace detail {

// Each byte's class, looked up: content streams are scanned a byte at a
// time.
enum PdfByteClass : std::uint8_t { kPdfRegular, kPdfSpace, kPdfDelimiter };

constexpr std::array<std::uint8_t, 256> pdfByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (const char c : std::string_view(" \n\r\t\f\0", 6)) classes[std::uint8_t(c)] = kPdfSpace;
  for (const char c : std::string_view("()<>[]{}/%")) classes[std::uint8_t(c)] = kPdfDelimiter;
  return classes;
}

inline constexpr std::array<std::uint8_t, 256> kPdfByteClasses = pdfByteClasses();

}  // namespace detail

inline bool isPdfSpace(char c) { return detail::kPdfByteClasses[std::uint8_t(c)] == detail::kPdfSpace; }
inline bool isPdfDelimiter(char c) { return detail::kPdfByteClasses[std::uint8_t(c)] == detail::kPdfDelimiter; }
inline bool isPdfRegular(char c) { return detail::kPdfByteClasses[std::uint8_t(c)] == detail::kPdfRegular; }

// A whole number as object numbers, generations, offsets and lengths are
// written: digits only.
inline std::optional<long long> pdfWholeNumber(std::string_view text) {
  long long value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace qor::gfx
