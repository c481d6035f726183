/*
 * Checks the maths that turns an Adjustments value into a flat 4 by 5 colour matrix, whose fifth
 * column is a constant offset. Later tests split that matrix into a 4 by 4 uniform and a
 * four-value offset uniform. Gamma stays out of the matrix and has a uniform of its own.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/designblocks/blocks/effects/effect_maths.h"

namespace qor::designblocks::effectmath {
namespace {

void expectRow(const types::ColorMatrix& m, int row, std::array<float, 5> values) {
  for (int c = 0; c < 5; ++c) EXPECT_NEAR(m[row * 5 + c], values[c], 1e-6f) << "row " << row << " col " << c;
}

TEST(MoreEffectMaths, NoOpOnlyWhenEveryValueIsZero) {
  EXPECT_TRUE(adjustmentsAreNoOp(Adjustments{}));
  float Adjustments::*members[] = {&Adjustments::brightness, &Adjustments::saturation, &Adjustments::exposure,
                                   &Adjustments::contrast,   &Adjustments::gamma,      &Adjustments::shadows,
                                   &Adjustments::highlights, &Adjustments::whites,     &Adjustments::blacks,
                                   &Adjustments::clarity,    &Adjustments::temperature, &Adjustments::sharpness};
  for (auto member : members) {
    Adjustments a;
    a.*member = 0.1f;
    EXPECT_FALSE(adjustmentsAreNoOp(a));
    // NaN is unequal to zero, so it counts as an adjustment, although a test such as "below or
    // above zero" would miss it.
    a.*member = std::nanf("");
    EXPECT_FALSE(adjustmentsAreNoOp(a));
  }
}

TEST(MoreEffectMaths, GammaAloneKeepsTheIdentityMatrix) {
  Adjustments a;
  a.gamma = 1.0f;
  const types::ColorMatrix m = adjustmentsColorMatrix(a);
  expectRow(m, 0, {1, 0, 0, 0, 0});
  expectRow(m, 1, {0, 1, 0, 0, 0});
  expectRow(m, 2, {0, 0, 1, 0, 0});
  expectRow(m, 3, {0, 0, 0, 1, 0});
  EXPECT_FLOAT_EQ(gammaUniform(a), 2.0f);
}

TEST(MoreEffectMaths, SingleAdjustments) {
  Adjustments exposure;
  exposure.exposure = 1.0f;
  expectRow(adjustmentsColorMatrix(exposure), 1, {0, 2, 0, 0, 0});

  Adjustments grey;
  grey.saturation = -1.0f;
  const types::ColorMatrix g = adjustmentsColorMatrix(grey);
  // The three colour rows share the same weights, so red, green and blue come out equal. The
  // weights sum to 1, which keeps a grey at its level.
  for (int row = 0; row < 3; ++row) expectRow(g, row, {0.213f, 0.715f, 0.072f, 0, 0});
  expectRow(g, 3, {0, 0, 0, 1, 0});

  struct Case {
    float contrast;
    float scale;
    float offset;
  };
  // The offset is 0.5 * (1 - scale), which holds mid grey still: with scale 2, 0.5 becomes 2 * 0.5
  // - 0.5 = 0.5.
  for (const Case c : {Case{0.5f, 2.0f, -0.5f}, Case{-0.5f, 0.5f, 0.25f}, Case{-1.0f, 0.0f, 0.5f}}) {
    Adjustments a;
    a.contrast = c.contrast;
    const types::ColorMatrix m = adjustmentsColorMatrix(a);
    expectRow(m, 0, {c.scale, 0, 0, 0, c.offset});
    expectRow(m, 3, {0, 0, 0, 1, 0});
  }
}

TEST(MoreEffectMaths, BrightnessIsAddedAfterContrastAndExposureActsFirst) {
  Adjustments a;
  a.brightness = 0.1f;
  a.contrast = 0.5f;
  const types::ColorMatrix m = adjustmentsColorMatrix(a);
  const auto offset = colorOffsetUniform(m);
  // Contrast gives -0.5 and brightness adds 0.1 unscaled. Added before contrast, it would be
  // doubled and give -0.3.
  EXPECT_NEAR(offset[0], -0.4f, 1e-6f);
  EXPECT_NEAR(offset[1], -0.4f, 1e-6f);
  EXPECT_NEAR(offset[2], -0.4f, 1e-6f);
  EXPECT_FLOAT_EQ(offset[3], 0.0f);

  // Exposure doubles before contrast doubles: 4 on the diagonal.
  a.exposure = 1.0f;
  const auto uniform = colorMatrixUniform(adjustmentsColorMatrix(a));
  EXPECT_NEAR(uniform[0], 4.0f, 1e-6f);
  EXPECT_NEAR(uniform[5], 4.0f, 1e-6f);
  EXPECT_NEAR(uniform[15], 1.0f, 1e-6f);
}

TEST(MoreEffectMaths, UniformLayoutIsRowAfterRow) {
  types::ColorMatrix m{};
  // Each cell holds its own index, so a uniform value names its source: matrix[15] is row 3,
  // column 3, hence 3 * 5 + 3 = 18.
  for (int i = 0; i < 20; ++i) m[i] = static_cast<float>(i);
  const auto matrix = colorMatrixUniform(m);
  EXPECT_EQ(matrix[0], 0.0f);
  EXPECT_EQ(matrix[3], 3.0f);
  EXPECT_EQ(matrix[4], 5.0f);   // green row starts
  EXPECT_EQ(matrix[15], 18.0f);
  const auto offset = colorOffsetUniform(m);
  EXPECT_EQ(offset, (std::array<float, 4>{4.0f, 9.0f, 14.0f, 19.0f}));
}

}  // namespace
}  // namespace qor::designblocks::effectmath
