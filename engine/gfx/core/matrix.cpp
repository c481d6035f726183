/*
 * Builds, combines and inverts 3x3 transforms stored row by row, and applies them to points,
 * vectors, rectangles and paths. Products, inverses and mapped points are worked out in double and
 * narrowed to float at the end. hasPerspective() picks the route: without it points skip the
 * divide and paths keep their curves, with it paths become polylines and the scale factors are 0.
 */
#include "engine/gfx/core/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {

Matrix Matrix::makeAll(float sx, float kx, float tx, float ky, float sy, float ty, float p0, float p1, float p2) {
  Matrix m;
  m.m_ = {sx, kx, tx, ky, sy, ty, p0, p1, p2};
  return m;
}

Matrix Matrix::translate(float dx, float dy) { return makeAll(1, 0, dx, 0, 1, dy); }
Matrix Matrix::scale(float sx, float sy) { return makeAll(sx, 0, 0, 0, sy, 0); }

Matrix Matrix::rotate(float degrees) {
  const double rad = double(degrees) * std::numbers::pi / 180.0;
  double s = std::sin(rad), c = std::cos(rad);
  // Exact values at the quarter turns, so that rotated rectangles stay
  // axis-aligned.
  if (std::abs(s) < 1e-15) s = 0.0;
  if (std::abs(c) < 1e-15) c = 0.0;
  // For 90 degrees this is scale 0, skewX -1 and skewY 1, so (1, 0) maps to (0, 1), which is down
  // on screen.
  return makeAll(float(c), float(-s), 0, float(s), float(c), 0);
}

// glm indexes the column first, so m[2][0] is the x translation, while the arguments here run row
// by row.
Matrix Matrix::fromGlm(const glm::mat3& m) {
  return makeAll(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

glm::mat3 Matrix::toGlm() const {
  glm::mat3 g;
  g[0][0] = m_[kScaleX];
  g[1][0] = m_[kSkewX];
  g[2][0] = m_[kTransX];
  g[0][1] = m_[kSkewY];
  g[1][1] = m_[kScaleY];
  g[2][1] = m_[kTransY];
  g[0][2] = m_[kPersp0];
  g[1][2] = m_[kPersp1];
  g[2][2] = m_[kPersp2];
  return g;
}

bool Matrix::isIdentity() const { return *this == Matrix(); }
// The test is exact, and a last element other than 1 counts too, since mapPoint must then divide
// by it.
bool Matrix::hasPerspective() const { return m_[kPersp0] != 0 || m_[kPersp1] != 0 || m_[kPersp2] != 1; }
bool Matrix::isScaleTranslate() const { return !hasPerspective() && m_[kSkewX] == 0 && m_[kSkewY] == 0; }
bool Matrix::isFinite() const {
  return std::all_of(m_.begin(), m_.end(), [](float v) { return std::isfinite(v); });
}

// The product goes into a fresh matrix, as preConcat and postConcat assign it over one of its own
// operands.
Matrix Matrix::operator*(const Matrix& o) const {
  Matrix r;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += double(m_[row * 3 + k]) * o.m_[k * 3 + col];
      r.m_[row * 3 + col] = float(sum);
    }
  }
  return r;
}

// The inverse is the transposed matrix of cofactors over the determinant; c00, c01 and c02 serve
// both the determinant and the first column.
std::optional<Matrix> Matrix::invert() const {
  const auto& a = m_;
  const double c00 = double(a[4]) * a[8] - double(a[5]) * a[7];
  const double c01 = double(a[5]) * a[6] - double(a[3]) * a[8];
  const double c02 = double(a[3]) * a[7] - double(a[4]) * a[6];
  const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  // The limit is absolute, so very small scales count as singular: a uniform scale of 1e-16 has a
  // determinant of 1e-32 and gives nothing.
  if (!std::isfinite(det) || std::abs(det) < 1e-30) return std::nullopt;
  const double inv = 1.0 / det;
  Matrix r;
  r.m_ = {float(c00 * inv),
          float((double(a[2]) * a[7] - double(a[1]) * a[8]) * inv),
          float((double(a[1]) * a[5] - double(a[2]) * a[4]) * inv),
          float(c01 * inv),
          float((double(a[0]) * a[8] - double(a[2]) * a[6]) * inv),
          float((double(a[2]) * a[3] - double(a[0]) * a[5]) * inv),
          float(c02 * inv),
          float((double(a[1]) * a[6] - double(a[0]) * a[7]) * inv),
          float((double(a[0]) * a[4] - double(a[1]) * a[3]) * inv)};
  // An element that fits a double can still overflow when narrowed to float.
  if (!r.isFinite()) return std::nullopt;
  return r;
}

glm::vec2 Matrix::mapPoint(glm::vec2 p) const {
  const double x = double(m_[0]) * p.x + double(m_[1]) * p.y + m_[2];
  const double y = double(m_[3]) * p.x + double(m_[4]) * p.y + m_[5];
  if (!hasPerspective()) return {float(x), float(y)};
  const double w = double(m_[6]) * p.x + double(m_[7]) * p.y + m_[8];
  return {float(x / w), float(y / w)};
}

glm::vec2 Matrix::mapVector(glm::vec2 v) const {
  return {m_[0] * v.x + m_[1] * v.y, m_[3] * v.x + m_[4] * v.y};
}

Rect Matrix::mapRect(const Rect& r) const {
  const glm::vec2 c[4] = {mapPoint({r.left, r.top}), mapPoint({r.right, r.top}), mapPoint({r.right, r.bottom}),
                          mapPoint({r.left, r.bottom})};
  Rect out{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const auto& p : c) {
    out.left = std::min(out.left, p.x);
    out.top = std::min(out.top, p.y);
    out.right = std::max(out.right, p.x);
    out.bottom = std::max(out.bottom, p.y);
  }
  return out;
}

Path Matrix::mapPath(const Path& path) const {
  if (!hasPerspective()) {
    Path out = path;
    out.transform(toGlm());
    return out;
  }
  Path out;
  out.setFillRule(path.fillRule());
  // Curves are flattened before mapping because the divide would not keep them curves of the same
  // kind. front() relies on no polyline being empty.
  for (const auto& poly : flattenPath(path, 0.05f)) {
    out.moveTo(mapPoint(poly.points.front()));
    for (std::size_t i = 1; i < poly.points.size(); ++i) out.lineTo(mapPoint(poly.points[i]));
    if (poly.closed) out.close();
  }
  return out;
}

namespace {
// Singular values of the 2x2 linear part.
std::pair<float, float> singularValues(const std::array<float, 9>& m) {
  // The squared singular values add up to s1 and multiply to det * det, so they are the roots of x
  // * x - s1 * x + det * det. For scale(3, 2), s1 = 13, det = 6 and disc = 5, giving 3 and 2. The
  // clamps at zero catch rounding that would put a negative number under a root.
  const double a = m[0], b = m[1], c = m[3], d = m[4];
  const double s1 = a * a + b * b + c * c + d * d;
  const double det = a * d - b * c;
  const double disc = std::sqrt(std::max(0.0, s1 * s1 - 4.0 * det * det));
  const double big = std::sqrt(std::max(0.0, (s1 + disc) / 2.0));
  const double small = std::sqrt(std::max(0.0, (s1 - disc) / 2.0));
  return {float(small), float(big)};
}
}  // namespace

float Matrix::minScale() const { return hasPerspective() ? 0.0f : singularValues(m_).first; }
float Matrix::maxScale() const { return hasPerspective() ? 0.0f : singularValues(m_).second; }

}  // namespace qor::gfx
