#include "engine/gfx/core/decimal_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/gfx/core/half_away_rounding.h"

namespace qor::gfx {

namespace {

// The text of each thousandth after the whole number: a point and up to
// three digits with the trailing zeros left out (nothing for none), and
// its length in the last byte.
constexpr std::array<std::array<char, 5>, 1000> kFractions = [] {
  std::array<std::array<char, 5>, 1000> table{};
  for (int f = 1; f < 1000; ++f) {
    const char digits[3] = {char('0' + f / 100), char('0' + f / 10 % 10), char('0' + f % 10)};
    int places = 3;
    while (digits[places - 1] == '0') --places;
    table[f][0] = '.';
    for (int i = 0; i < places; ++i) table[f][i + 1] = digits[i];
    table[f][4] = char(places + 1);
  }
  return table;
}();

// Each number below 1,000 as its digits without leading zeros (the
// length in the last byte), and as its three digits.
constexpr std::array<std::array<char, 4>, 1000> kLeading = [] {
  std::array<std::array<char, 4>, 1000> table{};
  for (int n = 0; n < 1000; ++n) {
    const char digits[3] = {char('0' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10)};
    const int skip = n >= 100 ? 0 : n >= 10 ? 1 : 2;
    for (int i = skip; i < 3; ++i) table[n][i - skip] = digits[i];
    table[n][3] = char(3 - skip);
  }
  return table;
}();

constexpr std::array<std::array<char, 4>, 1000> kThreeDigits = [] {
  std::array<std::array<char, 4>, 1000> table{};
  for (int n = 0; n < 1000; ++n) table[n] = {char('0' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10), 0};
  return table;
}();

// Each number below 100 as two digits.
constexpr std::array<char, 200> kPairs = [] {
  std::array<char, 200> table{};
  for (int i = 0; i < 100; ++i) {
    table[std::size_t(2 * i)] = char('0' + i / 10);
    table[std::size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return table;
}();

int digitsOf(std::uint64_t v) {
  for (int n = 1;; n += 4) {
    if (v < 10) return n;
    if (v < 100) return n + 1;
    if (v < 1000) return n + 2;
    if (v < 10000) return n + 3;
    v /= 10000;
  }
}

// The whole part written to `at`: below 10,000 (a page's coordinates) as
// its four digits in one word, the leading zeros shifted out of it,
// without a branch on its length (copied from a word on the stack at an
// offset, the four digits stalled the store behind them); else two digits
// at a time from its end. Writes up to four bytes.
char* writeWhole(char* at, std::uint64_t whole) {
  if (whole < 10000) {
    const auto w = std::size_t(whole);
    const std::size_t digits = 1 + std::size_t(w >= 10) + std::size_t(w >= 100) + std::size_t(w >= 1000);
    std::uint16_t high = 0;
    std::uint16_t low = 0;
    std::memcpy(&high, &kPairs[2 * (w / 100)], 2);
    std::memcpy(&low, &kPairs[2 * (w % 100)], 2);
    std::uint32_t four = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // The first digit in the lowest byte.
      four = (std::uint32_t(high) | std::uint32_t(low) << 16) >> (8 * (4 - digits));
    } else {
      four = (std::uint32_t(high) << 16 | std::uint32_t(low)) << (8 * (4 - digits));
    }
    std::memcpy(at, &four, 4);
    return at + digits;
  }
  char* const end = at + digitsOf(whole);
  char* p = end;
  while (whole >= 100) {
    p -= 2;
    std::memcpy(p, &kPairs[std::size_t(2 * (whole % 100))], 2);
    whole /= 100;
  }
  if (whole >= 10) {
    std::memcpy(p - 2, &kPairs[std::size_t(2 * whole)], 2);
  } else {
    p[-1] = char('0' + whole);
  }
  return end;
}

}  // namespace

namespace {

// `v` in thousandths, rounded half away from zero as llround rounds.
long long thousandthsOf(double v) {
  const double scaled = std::isfinite(v) ? std::clamp(v, -1e12, 1e12) * 1000.0 : 0.0;
  return static_cast<long long>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
}

char* writeMagnitude(char* at, std::uint64_t magnitude) {
  const std::uint64_t whole = magnitude / 1000;
  at = writeWhole(at, whole);
  const auto& fraction = kFractions[std::size_t(magnitude - whole * 1000)];
  std::memcpy(at, fraction.data(), 4);
  return at + fraction[4];
}

}  // namespace

char* writeThousandths(char* at, double v) {
  long long thousandths = thousandthsOf(v);
  if (thousandths < 0) {
    *at++ = '-';
    thousandths = -thousandths;
  }
  return writeMagnitude(at, static_cast<std::uint64_t>(thousandths));
}

char* writeRoundedWhole(char* at, double v) {
  const double units = std::isfinite(v) ? roundHalfAway(std::clamp(v, -0x1p50, 0x1p50)) : 0.0;
  const auto k = static_cast<long long>(units);
  *at = '-';
  at += k < 0 ? 1 : 0;
  const auto magnitude = static_cast<std::uint64_t>(k < 0 ? -k : k);
  if (magnitude >= 1000000) return writeWhole(at, magnitude);
  // A page's points (below 10^6 steps of its grid) as their thousands and the three
  // digits of the rest, each from a table.
  const auto high = std::size_t(magnitude / 1000);
  const auto low = std::size_t(magnitude - high * 1000);
  const auto& lead = kLeading[high == 0 ? low : high];
  std::memcpy(at, lead.data(), 4);
  at += lead[3];
  if (high == 0) return at;
  std::memcpy(at, kThreeDigits[low].data(), 4);
  return at + 3;
}

char* writeSpacedThousandths(char* at, double v, bool spaced) {
  long long thousandths = thousandthsOf(v);
  if (thousandths < 0) {
    *at++ = '-';
    thousandths = -thousandths;
  } else if (spaced) {
    *at++ = ' ';
  }
  return writeMagnitude(at, static_cast<std::uint64_t>(thousandths));
}

void appendThousandths(std::string& out, double v) {
  char text[kThousandthsSize];
  out.append(text, writeThousandths(text, v));
}

}  // namespace qor::gfx
