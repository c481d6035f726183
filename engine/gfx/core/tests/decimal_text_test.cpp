// Numbers to a thousandth as "%.3f" writes them with the trailing zeros
// (and a bare point) left out.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qor::gfx
