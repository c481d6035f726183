#include "engine/gfx/shaders/radial_picture_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/core/paint.h"

namespace qor::gfx {

namespace {

// How far, in levels of a colour channel, the picture may stray from the
// gradient.
constexpr float kLevels = 3.0f;
constexpr float kMostStep = 16.0f;

using Rates = std::array<float, 4>;

Rates channels(const Color4f& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

float radialPictureStep(const Paint& paint, float pixelsPerUnit, bool turned) {
  const auto* gradient = dynamic_cast<const GradientShader*>(paint.shader().get());
  if (gradient == nullptr || gradient->type() != GradientShader::Type::Radial || paint.imageFilter() ||
      gradient->tileMode() != TileMode::Clamp) {
    return 1.0f;
  }
  const std::vector<Color4f>& colors = gradient->colors();
  const std::vector<float>& positions = gradient->positions();
  const float radius = gradient->startRadius() * gradient->localMatrix().maxScale() * pixelsPerUnit;
  if (colors.size() < 2 || positions.size() != colors.size() || !(radius > 0.0f) || !std::isfinite(radius)) {
    return 1.0f;
  }
  // Levels a page's pixel along the radius, in each channel, for each span
  // between stops; no change before the first stop and after the last.
  std::vector<Rates> rates(1, Rates{});
  for (std::size_t i = 1; i < colors.size(); ++i) {
    const float span = (positions[i] - positions[i - 1]) * radius;
    const Rates from = channels(colors[i - 1]);
    const Rates to = channels(colors[i]);
    Rates rate{};
    for (std::size_t c = 0; c < 4; ++c) {
      const float change = 255.0f * std::abs(to[c] - from[c]);
      if (change > 0.0f && !(span > 0.0f)) return 1.0f;  // a jump
      rate[c] = change > 0.0f ? change / span : 0.0f;
    }
    rates.push_back(rate);
  }
  rates.push_back(Rates{});
  // The steepest rate and the largest change of rate at a stop.
  float steepest = 0.0f;
  float turn = 0.0f;
  for (std::size_t i = 1; i < rates.size(); ++i) {
    for (std::size_t c = 0; c < 4; ++c) {
      steepest = std::max(steepest, rates[i][c]);
      turn = std::max(turn, std::abs(rates[i][c] - rates[i - 1][c]));
    }
  }
  if (!(steepest > 0.0f)) return kMostStep;
  // Interpolating over a step h strays from a ring where the rate changes
  // by r by up to about 2 r h / 3 (measured against Poppler's drawing of
  // seeded gradients: the ring crosses the pixels aslant), and from the
  // cone of the centre by less at the steepest rate; the nearest pixel is
  // off by up to a step's change where a ring passes.
  const float step = turned ? 0.75f * kLevels / steepest : 1.5f * kLevels / std::max(turn, steepest);
  return std::clamp(step, 1.0f, kMostStep);
}

bool isOpaqueRadialGradient(const Paint& paint) {
  const auto* gradient = dynamic_cast<const GradientShader*>(paint.shader().get());
  return gradient != nullptr && gradient->type() == GradientShader::Type::Radial && !paint.imageFilter() &&
         !paint.blender() && gradient->tileMode() == TileMode::Clamp && gradient->isOpaque() &&
         paint.alphaf() >= 1.0f && !gradient->colors().empty();
}

}  // namespace qor::gfx
