/*
 * Pins down the conventions of Matrix that callers build on: operand order, turning direction,
 * when an inverse exists, the perspective divide and the exchange with glm.
 */
#include <gtest/gtest.h>

#include "engine/gfx/core/matrix.h"

namespace qor::gfx {
namespace {

void expectNear(glm::vec2 a, glm::vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(MatrixTest, ConcatenationAppliesTheRightOperandFirst) {
  const Matrix m = Matrix::translate(10, 0) * Matrix::scale(2, 3);
  // (1, 1) is scaled to (2, 3) and then moved to (12, 3); the opposite order would give (22, 3).
  expectNear(m.mapPoint({1, 1}), {12, 3});
  Matrix n = Matrix::scale(2, 3);
  n.postConcat(Matrix::translate(10, 0));
  EXPECT_EQ(n, m);
  // Clockwise on screen: +x turns towards +y.
  expectNear(Matrix::rotate(90).mapPoint({1, 0}), {0, 1});
  // Compared exactly, because a plain float cosine of a quarter turn is slightly off 0.
  EXPECT_EQ(Matrix::rotate(90)[Matrix::kScaleX], 0.0f);
}

TEST(MatrixTest, InverseUndoesAndSingularMatricesHaveNone) {
  const Matrix m = Matrix::translate(5, -3) * Matrix::rotate(30) * Matrix::scale(2, 0.5f);
  const auto inv = m.invert();
  ASSERT_TRUE(inv.has_value());
  expectNear(inv->mapPoint(m.mapPoint({7, 11})), {7, 11});
  EXPECT_FALSE(Matrix::scale(0, 1).invert().has_value());
  EXPECT_FALSE(Matrix::makeAll(NAN, 0, 0, 0, 1, 0).invert().has_value());
}

TEST(MatrixTest, PerspectiveDividesAndRectsMapToBounds) {
  // The bottom row makes w = 0.5 * 2 + 1 = 2, which halves (2, 4).
  const Matrix p = Matrix::makeAll(1, 0, 0, 0, 1, 0, 0.5f, 0, 1);
  EXPECT_TRUE(p.hasPerspective());
  expectNear(p.mapPoint({2, 4}), {1, 2});
  const Rect r = Matrix::rotate(45).mapRect({0, 0, 10, 10});
  EXPECT_NEAR(r.width(), 14.142f, 1e-3f);
  EXPECT_NEAR(r.left, -7.071f, 1e-3f);
}

TEST(MatrixTest, ScaleFactorsAreSingularValues) {
  // Rotation changes no lengths, so the factors of the scale survive it.
  const Matrix m = Matrix::rotate(33) * Matrix::scale(3, 0.5f);
  EXPECT_NEAR(m.maxScale(), 3.0f, 1e-4f);
  EXPECT_NEAR(m.minScale(), 0.5f, 1e-4f);
}

TEST(MatrixTest, GlmRoundTrip) {
  const Matrix m = Matrix::makeAll(1, 2, 3, 4, 5, 6, 0, 0, 1);
  const glm::mat3 g = m.toGlm();
  EXPECT_EQ(g[2][0], 3.0f);  // translation lives in the third column
  EXPECT_EQ(Matrix::fromGlm(g), m);
}

}  // namespace
}  // namespace qor::gfx
