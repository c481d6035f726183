/*
 * Tests the colour helpers: reading a colour from JSON, reading one from hexadecimal text, and
 * joining two colour matrices into one. The parsing tests are tables that compare whole colours
 * exactly. The matrix tests go from the neutral case, through order, to a comparison with applying
 * both matrices in turn.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/types/color.h"
#include "engine/types/color_json.h"
#include "engine/types/json_document_parse.h"

namespace qor::types {
namespace {

// An array needs three leading numbers or the whole colour falls back to opaque black, while a bad
// fourth entry only resets alpha to 1. Objects are looser: missing channels become 0, missing
// alpha 1, and true counts as 1.
TEST(ColorFromJSONTest, ReadsArraysAndObjectsElseOpaqueBlack) {
  const struct {
    const char* json;
    float r, g, b, a;
  } cases[] = {
      {"[0.2, 0.4, 0.6]", 0.2f, 0.4f, 0.6f, 1.0f},
      {"[1, 0, 0, 0.5]", 1.0f, 0.0f, 0.0f, 0.5f},
      {"[1, 0, 0, \"x\"]", 1.0f, 0.0f, 0.0f, 1.0f},
      {"[1, 0]", 0.0f, 0.0f, 0.0f, 1.0f},
      {"[1, \"x\", 0]", 0.0f, 0.0f, 0.0f, 1.0f},
      {"[true, 0, 0]", 0.0f, 0.0f, 0.0f, 1.0f},
      {"{\"g\": 1}", 0.0f, 1.0f, 0.0f, 1.0f},
      {"{\"r\": true, \"a\": 2}", 1.0f, 0.0f, 0.0f, 2.0f},
      {"\"red\"", 0.0f, 0.0f, 0.0f, 1.0f},
      {"null", 0.0f, 0.0f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(colorFromJSON(qor::types::parseJson(c.json)), makeSRGBColor(c.r, c.g, c.b, c.a));
  }
  // A string member is the exception to the fallback: the JSON library's type error reaches the
  // caller.
  EXPECT_THROW(colorFromJSON(qor::types::parseJson("{\"r\": \"1\"}")), nlohmann::json::type_error);
}

// Digit pairs are divided by 255 and matched exactly: "B1" is 11 * 16 + 1 = 177, so green is 177 /
// 255. Six digits imply alpha 1.
TEST(ColorFromHexStringTest, ReadsSixAndEightDigitForms) {
  struct Case {
    const char* text;
    float r, g, b, a;
  };
  const Case cases[] = {
      {"#ff8000", 1.0f, 128 / 255.0f, 0.0f, 1.0f},
      {"#FF800080", 1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f},
      {"#0aB1c2", 10 / 255.0f, 177 / 255.0f, 194 / 255.0f, 1.0f},
      {"#00000000", 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto color = colorFromHexString(c.text);
    ASSERT_TRUE(color.has_value());
    EXPECT_EQ(*color, makeSRGBColor(c.r, c.g, c.b, c.a));
  }
}

TEST(ColorFromHexStringTest, RejectsAnythingElseWhole) {
  // Each of these would read partly with a lenient scanner.
  const char* texts[] = {"#zz0000", "#ff00zz",  "#ff0", "#ff80000", "ff8000", "", "#",
                         "# f8000", "#+f8000",  "#-10000", "#0x1234", "#ff8000 ", "#ff800080ff"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(colorFromHexString(text).has_value());
  }
  // The explicit length 7 keeps the embedded NUL and what follows it. The literal is split because
  // "\0" directly followed by digits would read as a longer octal escape.
  EXPECT_FALSE(colorFromHexString(std::string("#ff\0" "000", 7)).has_value());
}

// Four rows of five, the fifth column being an offset; the ones land at indices 0, 6, 12 and 18.
ColorMatrix identityMatrix() {
  ColorMatrix m{};
  for (int i = 0; i < 4; ++i) m[i * 5 + i] = 1.0f;
  return m;
}

TEST(ConcatColorMatricesTest, IdentityIsNeutralOnEitherSide) {
  ColorMatrix m{};
  // Twenty distinct values, 0.25 to 5, so a swapped or dropped entry would show.
  for (int i = 0; i < 20; ++i) m[i] = static_cast<float>(i + 1) * 0.25f;
  EXPECT_EQ(concatColorMatrices(identityMatrix(), m), m);
  EXPECT_EQ(concatColorMatrices(m, identityMatrix()), m);
}

// The first argument acts first: doubling and then adding gives 2r + 0.1, so the offset stays 0.1.
TEST(ConcatColorMatricesTest, AppliesInnerFirst) {
  ColorMatrix doubleRed = identityMatrix();
  doubleRed[0] = 2.0f;
  ColorMatrix addToRed = identityMatrix();
  addToRed[4] = 0.1f;
  const ColorMatrix result = concatColorMatrices(doubleRed, addToRed);
  EXPECT_FLOAT_EQ(result[0], 2.0f);
  EXPECT_FLOAT_EQ(result[4], 0.1f);
  // The other order adds first: (r + 0.1) * 2.
  const ColorMatrix reversed = concatColorMatrices(addToRed, doubleRed);
  EXPECT_FLOAT_EQ(reversed[0], 2.0f);
  EXPECT_FLOAT_EQ(reversed[4], 0.2f);
}

// The fills are uneven and include zeros and negative values, so mixed rows and columns do not
// cancel out.
TEST(ConcatColorMatricesTest, MixesChannelsLikeApplyingBothMatrices) {
  ColorMatrix inner{};
  ColorMatrix outer{};
  for (int i = 0; i < 20; ++i) {
    inner[i] = static_cast<float>((i * 7) % 5) - 1.0f;
    outer[i] = static_cast<float>((i * 3) % 4) * 0.5f;
  }
  const float input[4] = {0.2f, 0.4f, 0.6f, 0.8f};
  // Reference implementation: starts from the row's offset, then adds the four weighted channels.
  auto apply = [](const ColorMatrix& m, const float* in, float* out) {
    for (int r = 0; r < 4; ++r) {
      out[r] = m[r * 5 + 4];
      for (int k = 0; k < 4; ++k) out[r] += m[r * 5 + k] * in[k];
    }
  };
  float mid[4], twoSteps[4], oneStep[4];
  apply(inner, input, mid);
  apply(outer, mid, twoSteps);
  apply(concatColorMatrices(inner, outer), input, oneStep);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(oneStep[i], twoSteps[i], 1e-5f);
}

}  // namespace
}  // namespace qor::types
