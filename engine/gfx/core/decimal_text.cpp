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

// The text of each 256th after the whole number: kFractions' of the
// thousandth it rounds to, halves up (r / 256 is 125 r / 32 thousandths).
constexpr std::array<std::array<char, 5>, 256> kGridFractions = [] {
  std::array<std::array<char, 5>, 256> table{};
  for (std::size_t r = 0; r < 256; ++r) table[r] = kFractions[(125 * r + 16) / 32];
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

char* writeGridThousandths(char* at, double v) {
  const double units = v * 256.0;
  // Beyond 2^40 256ths (and for what is not a number) the point is written
  // as any number is.
  if (!(std::abs(units) < 0x1p40)) return writeThousandths(at, std::isfinite(v) ? roundHalfAway(units) / 256.0 : 0.0);
  // Rounded as roundHalfAway rounds, in whole numbers: the fraction of a
  // number below 2^52 is exact.
  const auto whole = static_cast<long long>(units);
  const double fraction = units - double(whole);
  const long long k = whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
  // k / 256 takes 125 k / 32 thousandths exactly in a double, which rounds
  // them as the whole number of 256ths and the thousandth of the rest give
  // them.
  *at = '-';
  at += k < 0 ? 1 : 0;
  const auto magnitude = static_cast<std::uint64_t>(k < 0 ? -k : k);
  at = writeWhole(at, magnitude >> 8);
  const auto& fraction256 = kGridFractions[std::size_t(magnitude & 255)];
  std::memcpy(at, fraction256.data(), 4);
  return at + fraction256[4];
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
