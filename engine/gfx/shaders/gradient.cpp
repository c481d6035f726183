/*
 * Builds linear, radial, sweep and two-circle gradients and computes their colour at a point. Each
 * factory rejects unusable input, turns a shape without extent into a plain colour, and otherwise
 * lets GradientBuilder::finish store cleaned-up stops. When drawing, evaluate reduces the point to
 * a position t along the gradient, and colorAtT applies the tile mode, finds the stops around t
 * and blends them. That lookup relies on the stops being sorted and running from 0 to 1.
 */
#include "engine/gfx/shaders/gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/gfx/shaders/color.h"

namespace qor::gfx {

float tileUnit(float t, TileMode mode) {
  switch (mode) {
    case TileMode::Clamp: return std::clamp(t, 0.0f, 1.0f);
    // Also right for negative t: -0.25 gives 0.75. A t of exactly 1 wraps to 0.
    case TileMode::Repeat: return t - std::floor(t);
    case TileMode::Mirror: {
      // Folds t into a period of 2 and runs its second half backwards: 1.25 gives 0.75, and -0.25
      // becomes 1.75, then 0.25.
      const float m = t - 2.0f * std::floor(t * 0.5f);
      return m > 1.0f ? 2.0f - m : m;
    }
    // Left as it is: colorAtT has already dropped values outside 0 to 1.
    case TileMode::Decal: return t;
  }
  return t;
}

struct GradientBuilder {
  static bool finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

  // Fixes the stops up; false for unusable input.
  static bool stops(GradientShader& g, std::span<const Color4f> colors, std::span<const float> positions) {
    if (colors.empty() || (!positions.empty() && positions.size() != colors.size())) return false;
    std::vector<Color4f> c;
    std::vector<float> p;
    for (std::size_t i = 0; i < colors.size(); ++i) {
      // Without positions the stops are spread evenly, three colours landing at 0, 0.5 and 1. A
      // single colour is handled apart to avoid dividing by zero.
      float pos = positions.empty() ? (colors.size() == 1 ? 0.0f : float(i) / float(colors.size() - 1)) : positions[i];
      if (std::isnan(pos)) pos = 0.0f;
      pos = std::clamp(pos, 0.0f, 1.0f);
      // Keeps positions from going backwards, which the binary search in colorAtT needs: 0, 0.6,
      // 0.4 becomes 0, 0.6, 0.6.
      if (!p.empty()) pos = std::max(pos, p.back());
      Color4f col = colors[i];
      auto f = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
      col = {f(col.r), f(col.g), f(col.b), f(col.a)};
      c.push_back(col);
      p.push_back(pos);
    }
    // The end colours are repeated so that the stops span 0 to 1: positions 0.2 and 0.8 become 0,
    // 0.2, 0.8, 1.
    if (p.front() != 0.0f) {
      c.insert(c.begin(), c.front());
      p.insert(p.begin(), 0.0f);
    }
    if (p.back() != 1.0f) {
      c.push_back(c.back());
      p.push_back(1.0f);
    }
    g.colors_ = std::move(c);
    g.positions_ = std::move(p);
    return true;
  }

  // The plain colour for a gradient whose shape has no extent. Callers have already checked that
  // there are colours and that the counts match, so back() is valid and the result of stops() can
  // be ignored.
  static std::shared_ptr<const Shader> degenerate(std::span<const Color4f> colors, std::span<const float> positions,
                                                 TileMode tile) {
    if (tile == TileMode::Decal) return ColorShader::make(Color4f{});
    if (tile == TileMode::Clamp) return ColorShader::make(colors.back());
    // The average over the fixed-up stops, weighting each interval by its
    // length.
    GradientShader tmp(GradientShader::Type::Linear, Matrix());
    stops(tmp, colors, positions);
    Color4f sum{};
    for (std::size_t i = 1; i < tmp.colors_.size(); ++i) {
      // The weights add up to 1 because the stops run from 0 to 1. Averaging premultiplied colours
      // keeps a transparent stop from tinting the result.
      const float w = tmp.positions_[i] - tmp.positions_[i - 1];
      const Color4f a = tmp.colors_[i - 1].premul(), b = tmp.colors_[i].premul();
      sum.r += w * (a.r + b.r) / 2;
      sum.g += w * (a.g + b.g) / 2;
      sum.b += w * (a.b + b.b) / 2;
      sum.a += w * (a.a + b.a) / 2;
    }
    return ColorShader::make(sum.unpremul());
  }

  static std::shared_ptr<const Shader> finish(std::shared_ptr<GradientShader> g, std::span<const Color4f> colors,
                                             std::span<const float> positions, TileMode tile) {
    if (!stops(*g, colors, positions)) return nullptr;
    // One colour needs no geometry, so g is dropped and the plain colour is used whatever the tile
    // mode.
    if (colors.size() == 1) return ColorShader::make(colors[0]);
    g->tile_ = tile;
    return g;
  }
};

std::shared_ptr<const Shader> GradientShader::makeLinear(glm::vec2 start, glm::vec2 end, std::span<const Color4f> colors,
                                                         std::span<const float> positions, TileMode tile,
                                                         const Matrix& local) {
  if (colors.empty() || !GradientBuilder::finite(start) || !GradientBuilder::finite(end)) return nullptr;
  if (!positions.empty() && positions.size() != colors.size()) return nullptr;
  // Equal points would make the squared length that evaluate divides by zero.
  if (start == end) return GradientBuilder::degenerate(colors, positions, tile);
  std::shared_ptr<GradientShader> g(new GradientShader(Type::Linear, local));
  g->p0_ = start;
  g->p1_ = end;
  return GradientBuilder::finish(g, colors, positions, tile);
}

std::shared_ptr<const Shader> GradientShader::makeRadial(glm::vec2 center, float radius, std::span<const Color4f> colors,
                                                         std::span<const float> positions, TileMode tile,
                                                         const Matrix& local) {
  if (colors.empty() || !GradientBuilder::finite(center) || !std::isfinite(radius) || radius < 0) return nullptr;
  if (!positions.empty() && positions.size() != colors.size()) return nullptr;
  if (radius == 0) return GradientBuilder::degenerate(colors, positions, tile);
  std::shared_ptr<GradientShader> g(new GradientShader(Type::Radial, local));
  g->p0_ = center;
  g->r0_ = radius;
  return GradientBuilder::finish(g, colors, positions, tile);
}

std::shared_ptr<const Shader> GradientShader::makeSweep(glm::vec2 center, float startAngle, float endAngle,
                                                        std::span<const Color4f> colors, std::span<const float> positions,
                                                        TileMode tile, const Matrix& local) {
  if (colors.empty() || !GradientBuilder::finite(center) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) {
    return nullptr;
  }
  if (!positions.empty() && positions.size() != colors.size()) return nullptr;
  // Past this check the sweep is positive, so evaluate can divide by it.
  if (startAngle >= endAngle) return GradientBuilder::degenerate(colors, positions, tile);
  std::shared_ptr<GradientShader> g(new GradientShader(Type::Sweep, local));
  g->p0_ = center;
  g->angle0_ = startAngle;
  g->angle1_ = endAngle;
  return GradientBuilder::finish(g, colors, positions, tile);
}

std::shared_ptr<const Shader> GradientShader::makeTwoPointConical(glm::vec2 start, float startRadius, glm::vec2 end,
                                                                  float endRadius, std::span<const Color4f> colors,
                                                                  std::span<const float> positions, TileMode tile,
                                                                  const Matrix& local) {
  if (colors.empty() || !GradientBuilder::finite(start) || !GradientBuilder::finite(end) || !std::isfinite(startRadius) ||
      !std::isfinite(endRadius) || startRadius < 0 || endRadius < 0) {
    return nullptr;
  }
  if (!positions.empty() && positions.size() != colors.size()) return nullptr;
  // Only identical circles are degenerate; a shared centre with different radii, or equal radii
  // with different centres, still makes a gradient.
  if (start == end && startRadius == endRadius) return GradientBuilder::degenerate(colors, positions, tile);
  std::shared_ptr<GradientShader> g(new GradientShader(Type::TwoPointConical, local));
  g->p0_ = start;
  g->p1_ = end;
  g->r0_ = startRadius;
  g->r1_ = endRadius;
  return GradientBuilder::finish(g, colors, positions, tile);
}

bool GradientShader::isOpaque() const {
  if (tile_ == TileMode::Decal) return false;
  return std::all_of(colors_.begin(), colors_.end(), [](const Color4f& c) { return c.a >= 1.0f; });
}

Color4f GradientShader::colorAtT(float t) const {
  if (std::isnan(t)) return {};
  if (tile_ == TileMode::Decal && (t < 0.0f || t > 1.0f)) return {};
  t = tileUnit(t, tile_);
  // The last stop at or before t.
  const auto it = std::upper_bound(positions_.begin(), positions_.end(), t);
  // With stops at 0, 0.5, 1 and t = 0.5 this gives 1. Where two stops share a position the later
  // one wins, which makes a hard edge. At t = 1 it gives the last stop, which has no successor and
  // is returned directly below.
  std::size_t i = it == positions_.begin() ? 0 : std::size_t(it - positions_.begin()) - 1;
  if (i + 1 >= positions_.size()) return colors_.back().premul();
  const float span = positions_[i + 1] - positions_[i];
  const float f = span > 0 ? (t - positions_[i]) / span : 0.0f;
  const Color4f& a = colors_[i];
  const Color4f& b = colors_[i + 1];
  const Color4f c{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
  // Blending is done on unpremultiplied colours, and the result is premultiplied only here.
  return c.premul();
}

Color4f GradientShader::evaluate(glm::vec2 p) const {
  switch (type_) {
    case Type::Linear: {
      const glm::vec2 d = p1_ - p0_;
      // Projects p onto the line from start to end: from (0, 0) to (10, 0), the point (5, 7) gives
      // 50 / 100 = 0.5.
      return colorAtT(((p.x - p0_.x) * d.x + (p.y - p0_.y) * d.y) / (d.x * d.x + d.y * d.y));
    }
    case Type::Radial: {
      const glm::vec2 d = p - p0_;
      return colorAtT(std::sqrt(d.x * d.x + d.y * d.y) / r0_);
    }
    case Type::Sweep: {
      double angle = std::atan2(double(p.y - p0_.y), double(p.x - p0_.x)) * 180.0 / std::numbers::pi;
      // atan2 gives -180 to 180 degrees; the negative half is moved up, so -90 becomes 270.
      if (angle < 0) angle += 360.0;
      return colorAtT(float((angle - angle0_) / (double(angle1_) - angle0_)));
    }
    case Type::TwoPointConical: {
      // The largest t whose circle c(t) = p0 + t (p1 - p0), r(t) = r0 + t
      // (r1 - r0) passes through p with r(t) >= 0.
      const double cdx = p1_.x - p0_.x, cdy = p1_.y - p0_.y, dr = double(r1_) - r0_;
      const double pdx = p.x - p0_.x, pdy = p.y - p0_.y;
      // Setting the distance from p to c(t) equal to r(t) and squaring gives a t² - 2 b t + c = 0.
      const double a = cdx * cdx + cdy * cdy - dr * dr;
      const double b = pdx * cdx + pdy * cdy + r0_ * dr;
      const double c = pdx * pdx + pdy * pdy - double(r0_) * r0_;
      auto valid = [&](double t) { return r0_ + t * dr >= 0; };
      // When the radius changes by as much as the centre moves, the squared term vanishes and t =
      // c / (2b) remains. From radius 0 at (0, 0) to radius 10 at (10, 0), the point (5, 0) gives
      // 25 / 100 = 0.25.
      if (std::abs(a) < 1e-9) {
        if (b == 0) return {};
        const double t = c / (2 * b);
        return valid(t) ? colorAtT(float(t)) : Color4f{};
      }
      const double disc = b * b - a * c;
      // No circle of the family passes through p, so the point stays transparent.
      if (disc < 0) return {};
      const double s = std::sqrt(disc);
      const double t1 = (b + s) / a, t2 = (b - s) / a;
      // The sign of a decides which root is larger, so they are sorted. For a shared centre with
      // radii 0 and 10, a is -100, and a point 5 away gives t1 = -0.5 and t2 = 0.5.
      const double hi = std::max(t1, t2), lo = std::min(t1, t2);
      if (valid(hi)) return colorAtT(float(hi));
      if (valid(lo)) return colorAtT(float(lo));
      return {};
    }
  }
  return {};
}

}  // namespace qor::gfx
