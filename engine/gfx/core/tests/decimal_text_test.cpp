// Numbers to a thousandth as "%.3f" writes them with the trailing zeros
// (and a bare point) left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "engine/gfx/core/decimal_text.h"

namespace qor::gfx {
namespace {

std::string written(double v) {
  std::string out;
  appendThousandths(out, v);
  return out;
}

TEST(DecimalTextTest, WritesThousandthsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0"},       {-0.0, "0"},       {1.0, "1"},         {-2.5, "-2.5"},       {0.05, "0.05"},
               {0.005, "0.005"}, {-0.0004, "0"},    {-0.0006, "-0.001"}, {123.4567, "123.457"}, {1e12, "1000000000000"},
               {3e13, "1000000000000"}, {NAN, "0"}, {INFINITY, "0"},     {1999.9996, "2000"}};
  for (const auto& c : cases) EXPECT_EQ(written(c.value), c.text) << c.value;
}

// Seeded numbers read back within half a thousandth, as printf writes them.
TEST(DecimalTextTest, ReadsBackAsPrintfWritesThem) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> values(-5000.0, 5000.0);
  for (int i = 0; i < 2000; ++i) {
    const double v = std::round(values(random) * 1e4) / 1e4;
    const std::string text = written(v);
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), v, 0.0005 + 1e-9) << text;
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.3f", v);
    EXPECT_NEAR(std::strtod(printed, nullptr), std::strtod(text.c_str(), nullptr), 0.0010001) << text;
  }
}

// The text as the rounded thousandths' whole and fraction printed apart,
// over seeded numbers of every size the writers see and past the limits.
TEST(DecimalTextTest, WritesTheRoundedThousandthsDigitForDigit) {
  const auto expected = [](double v) {
    const double scaled = std::isfinite(v) ? std::clamp(v, -1e12, 1e12) * 1000.0 : 0.0;
    const long long t = static_cast<long long>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
    const unsigned long long magnitude = t < 0 ? 0ULL - static_cast<unsigned long long>(t) : t;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%s%llu.%03llu", t < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
    while (text[n - 1] == '0') --n;
    if (text[n - 1] == '.') --n;
    return std::string(text, std::size_t(n));
  };
  std::mt19937 random(133);
  std::uniform_real_distribution<double> exponents(-5.0, 13.5);
  for (int i = 0; i < 20000; ++i) {
    const double v = (random() % 2 == 0 ? -1.0 : 1.0) * std::pow(10.0, exponents(random));
    const double ongrid = std::round(v * 256.0) / 256.0;
    EXPECT_EQ(written(v), expected(v)) << v;
    EXPECT_EQ(written(ongrid), expected(ongrid)) << ongrid;
    char text[kThousandthsSize];
    const char* end = writeThousandths(text, v);
    EXPECT_LE(end - text, kThousandthsSize - 4) << v;
  }
}

// Path data's numbers: as written alone, after a space where asked for one
// unless a minus sign parts them (a number that rounds to 0 has none).
TEST(DecimalTextTest, SpacedNumbersTakeASpaceOnlyWithoutAMinusSign) {
  const auto spaced = [](double v, bool space) {
    char text[kThousandthsSize + 1];
    return std::string(text, writeSpacedThousandths(text, v, space));
  };
  const struct {
    double value;
    const char* alone;
    const char* afterANumber;
  } cases[] = {{1.5, "1.5", " 1.5"}, {-2.25, "-2.25", "-2.25"}, {-0.0004, "0", " 0"}, {-0.0006, "-0.001", "-0.001"},
               {0.0, "0", " 0"},     {NAN, "0", " 0"},           {12345.6789, "12345.679", " 12345.679"}};
  for (const auto& c : cases) {
    EXPECT_EQ(spaced(c.value, false), c.alone) << c.value;
    EXPECT_EQ(spaced(c.value, true), c.afterANumber) << c.value;
  }
  std::mt19937 random(4);
  std::uniform_real_distribution<double> values(-3000.0, 3000.0);
  for (int i = 0; i < 5000; ++i) {
    const double v = std::round(values(random) * 256.0) / 256.0;
    const std::string alone = written(v);
    EXPECT_EQ(spaced(v, false), alone) << v;
    EXPECT_EQ(spaced(v, true), (alone.front() == '-' ? "" : " ") + alone) << v;
  }
}

// A number rounded to a whole one: the text of that number as std::round
// gives it, over seeded numbers of every size (halves among them, both ways
// of the sign) and past the limits.
TEST(DecimalTextTest, RoundedWholeNumbersAreWrittenAsStdRoundGivesThem) {
  const auto asNumber = [](double v) {
    const double units = std::isfinite(v) ? std::round(std::clamp(v, -0x1p50, 0x1p50)) : 0.0;
    return std::to_string(static_cast<long long>(units));
  };
  const auto onGrid = [](double v) {
    char text[kThousandthsSize];
    return std::string(text, writeRoundedWhole(text, v * 256.0));
  };
  const double cases[] = {0.0,         -0.0,         0.5 / 256.0,  -0.5 / 256.0, 1.5 / 256.0,  -1.5 / 256.0,
                          13.28515625, -0.001953,    9999.0 / 256, 1e4 / 256,    1e8 / 256,    -(1e8 - 1) / 256,
                          0x1p32,      -0x1p32,      0x1p32 - 0.5 / 256.0,       1e12,         -3e13,        0x1p42,
                          1e300,       -1e300,       NAN,          INFINITY,     -INFINITY};
  for (const double v : cases) EXPECT_EQ(onGrid(v), asNumber(v * 256.0)) << v;
  EXPECT_EQ(onGrid(-0.5 / 256.0), "-1");
  EXPECT_EQ(onGrid(999999.0 / 256), "999999");
  EXPECT_EQ(onGrid(1e6 / 256), "1000000");
  EXPECT_EQ(onGrid(-1234.0 / 256), "-1234");
  EXPECT_EQ(onGrid(1e4 / 256), "10000");
  std::mt19937 random(23);
  std::uniform_real_distribution<double> exponents(-4.0, 13.0);
  for (int i = 0; i < 40000; ++i) {
    const double sign = random() % 2 == 0 ? -1.0 : 1.0;
    const double v = sign * std::pow(10.0, exponents(random));
    const double half = sign * (std::floor(std::abs(v) * 256.0) + 0.5) / 256.0;
    EXPECT_EQ(onGrid(v), asNumber(v * 256.0)) << v;
    EXPECT_EQ(onGrid(half), asNumber(half * 256.0)) << half;
    char text[kThousandthsSize];
    EXPECT_LE(writeRoundedWhole(text, v * 256.0) - text, kThousandthsSize - 4) << v;
  }
}

}  // namespace
}  // namespace qor::gfx
