// The classes of bytes PDF's syntax knows: white space, the delimiters, and
// the regular bytes that numbers, names and operators are made of.
#pragma once

#include <array>
#include <cstdint>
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

}  // namespace qor::gfx
