/*
 * Turns one moment of an animation into clip rectangles, positions, blur, opacity, crops and scale
 * factors. Nothing is kept between calls: results depend on the arguments, including any overrides
 * already set where a function reads them. In and out animations run the same formulas in opposite
 * directions, while the loops rise to half way and return through easeInOut. Results that pass
 * through an inverted matrix are tested for finiteness before they are stored.
 */
#include "engine/designblocks/blocks/animations/animation_maths.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/matrix.hpp>

#include "engine/designblocks/base/transform_math.h"

namespace qor::designblocks::animmath {

namespace {

using animation::AnimationKind;
using animation::AnimationOverrides;

// Serves as the test for a singular matrix: glm::inverse divides by the determinant without
// checking it, so a zero determinant shows up as infinities or NaN in the transformed point.
bool mathsFinite(const glm::vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

float mathsClamp01(float value) {
  if (!(value > 0.0f)) return 0.0f;  // NaN included
  return std::min(value, 1.0f);
}

// x and y of a cubic Bezier from (0, 0) to (1, 1) at parameter s.
struct Bezier {
  // Power form of the curve, x(s) = ax s^3 + bx s^2 + cx s. For easeInOut ax = 1 - 1.74 + 1.26 =
  // 0.52, bx = 1.74 - 2.52 = -0.78 and cx = 1.26, which add up to 1, the end point at s = 1.
  double ax, bx, cx, ay, by, cy;
  Bezier(double x1, double y1, double x2, double y2)
      : ax(1.0 - 3.0 * x2 + 3.0 * x1),
        bx(3.0 * x2 - 6.0 * x1),
        cx(3.0 * x1),
        ay(1.0 - 3.0 * y2 + 3.0 * y1),
        by(3.0 * y2 - 6.0 * y1),
        cy(3.0 * y1) {}
  double x(double s) const { return ((ax * s + bx) * s + cx) * s; }
  double y(double s) const { return ((ay * s + by) * s + cy) * s; }
  double slope(double s) const { return 3.0 * ax * s * s + 2.0 * bx * s + cx; }
};

// Finds the parameter s whose x(s) equals x, then returns y(s). Eleven samples bracket s, a linear
// guess starts the search, and Newton steps or bisection refine it. The bracket relies on x(s)
// rising, which holds while x1 and x2 lie in [0, 1].
float mathsCubicBezier(float x1, float y1, float x2, float y2, float x) {
  if (x <= 0.0f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  const Bezier curve(x1, y1, x2, y2);
  std::array<float, 11> samples{};
  for (int k = 0; k < 10; ++k) samples[k] = static_cast<float>(curve.x(static_cast<double>(static_cast<float>(k) / 10.0f)));
  samples[10] = static_cast<float>(curve.ax + curve.bx + curve.cx);
  // Stays 10 when x is not below any inner sample, which selects the last interval.
  int k = 10;
  for (int i = 1; i <= 9; ++i) {
    if (x < samples[i]) {
      k = i;
      break;
    }
  }
  float start = 0.0f;
  for (int i = 1; i < k; ++i) start += 0.1f;
  // Linear interpolation inside the bracket. For easeInOut at x = 0.25 the samples around it are
  // 0.225 at s = 0.2 and 0.322 at s = 0.3, so k is 3 and the guess about 0.226.
  float guess = start + (x - samples[k - 1]) / (samples[k] - samples[k - 1]) * 0.1f;
  float slope = static_cast<float>(curve.slope(guess));
  // Newton divides by the slope, so it is used only where the curve is steep enough. A flatter
  // slope goes to bisection, and a slope of exactly 0 keeps the linear guess.
  if (slope >= 0.001f) {
    for (int step = 0; step < 4; ++step) {
      if (step > 0) {
        slope = static_cast<float>(curve.slope(guess));
        if (slope == 0.0f) break;
      }
      guess = guess - (static_cast<float>(curve.x(guess)) - x) / slope;
    }
  } else if (slope != 0.0f) {
    float lo = start;
    float hi = start + 0.1f;
    // Ten halvings narrow the 0.1 wide bracket to about 0.0001. A positive d means the guess lies
    // past x, so the upper end moves down.
    for (int step = 0; step < 10; ++step) {
      guess = static_cast<float>(static_cast<double>(lo) + (static_cast<double>(hi) - lo) * 0.5);
      const float d = static_cast<float>(curve.x(guess)) - x;
      if (std::fabs(d) <= 1e-7f) break;
      if (d > 0.0f) {
        hi = guess;
      } else {
        lo = guess;
      }
    }
  }
  return static_cast<float>(curve.y(guess));
}

}  // namespace

float easeInOut(float t) { return mathsCubicBezier(0.42f, 0.0f, 0.58f, 1.0f, t); }

// The halves meet at t = 0.5, where 16 * 0.5^5 and 1 - 1 * 0.5 both give 0.5.
float easeInOutQuint(float t) {
  if (t < 0.5f) return 16.0f * t * t * t * t * t;
  const float v = 2.0f - 2.0f * t;
  return 1.0f - v * v * v * v * v * 0.5f;
}

float shownFraction(AnimationKind kind, float easedProgress) {
  return kind == AnimationKind::In ? easedProgress : 1.0f - easedProgress;
}

void evaluateBaseline(const BaselineAnimation& props, const AnimationEvaluation& evaluation,
                      const glm::mat4& localToParent, const glm::vec4& outsets, glm::vec2 position, glm::vec2 size,
                      AnimationOverrides& overrides) {
  const bool in = evaluation.kind == AnimationKind::In;
  const float s = shownFraction(evaluation.kind, evaluation.easedProgress);
  const float h = 1.0f - s;
  std::optional<std::array<float, 4>> clip;
  glm::vec2 factors{0.0f, 0.0f};
  // The clip is x, y, width and height as fractions, and the factors shift the block so that the
  // visible strip sits against one edge of its resting place. Up at s = 0.25 on the way in shows
  // the first quarter of the height shifted by 0.75, so it covers 0.75 to 1; on the way out it
  // shows the last quarter shifted by -0.75, so it covers 0 to 0.25.
  switch (props.direction) {
    case BaselineAnimationDirection::Up:
      clip = in ? std::array<float, 4>{0.0f, 0.0f, 1.0f, s} : std::array<float, 4>{0.0f, h, 1.0f, s};
      factors = in ? glm::vec2{0.0f, h} : glm::vec2{0.0f, -h};
      break;
    case BaselineAnimationDirection::Right:
      clip = in ? std::array<float, 4>{h, 0.0f, s, 1.0f} : std::array<float, 4>{0.0f, 0.0f, s, 1.0f};
      factors = in ? glm::vec2{-h, 0.0f} : glm::vec2{h, 0.0f};
      break;
    case BaselineAnimationDirection::Down:
      clip = in ? std::array<float, 4>{0.0f, h, 1.0f, s} : std::array<float, 4>{0.0f, 0.0f, 1.0f, s};
      factors = in ? glm::vec2{0.0f, -h} : glm::vec2{0.0f, h};
      break;
    case BaselineAnimationDirection::Left:
      clip = in ? std::array<float, 4>{0.0f, 0.0f, s, 1.0f} : std::array<float, 4>{h, 0.0f, s, 1.0f};
      factors = in ? glm::vec2{h, 0.0f} : glm::vec2{-h, 0.0f};
      break;
  }
  if (clip) overrides.clipRect = clip;

  // Move along the block's own axes by the hidden part of its visual size.
  const glm::mat4 inverse = glm::inverse(localToParent);
  // The shift is added in the block's own space and mapped back, so it follows the block's
  // rotation and scale.
  const glm::vec4 p = inverse * glm::vec4(position.x, position.y, 0.0f, 1.0f);
  // A frame 100 wide with outsets of 10 on both sides counts as 120; shifting by the frame alone
  // would fall short of the drawn area.
  const float visualWidth = size.x + outsets.x + outsets.z;
  const float visualHeight = size.y + outsets.y + outsets.w;
  const glm::vec4 q =
      localToParent * glm::vec4(p.x + factors.x * visualWidth, p.y + factors.y * visualHeight, p.z, 1.0f);
  // The clip is already written here, so a singular transform still clips the block but does not
  // move it.
  if (!mathsFinite(p) || !mathsFinite(q)) return;
  overrides.positionX = q.x;
  overrides.positionY = q.y;
}

void evaluateBlockSwipe(const BlockSwipeTextAnimation& props, const AnimationEvaluation& evaluation,
                        AnimationOverrides& overrides) {
  // Takes the raw progress, since the quintic below does the easing for each half separately.
  const float u = evaluation.progress;
  const bool firstHalf = u <= 0.5f;
  float coverage = 0.0f;
  if (firstHalf) {
    coverage = easeInOutQuint(2.0f * u);
  } else {
    coverage = 1.0f - easeInOutQuint(2.0f * (u - 0.5f));
  }
  std::array<float, 4> rect{};
  // The rectangle grows from one edge until it covers everything, then shrinks towards the
  // opposite edge, so it seems to travel through. Up gives y = 0.5 and height 0.5 at u = 0.25,
  // then y = 0 and height 0.5 at u = 0.75.
  switch (props.direction) {
    case BlockSwipeTextAnimationDirection::Up:
      rect = {0.0f, firstHalf ? 1.0f - coverage : 0.0f, 1.0f, coverage};
      break;
    case BlockSwipeTextAnimationDirection::Right:
      rect = {firstHalf ? 0.0f : 1.0f - coverage, 0.0f, coverage, 1.0f};
      break;
    case BlockSwipeTextAnimationDirection::Down:
      rect = {0.0f, firstHalf ? 0.0f : 1.0f - coverage, 1.0f, coverage};
      break;
    case BlockSwipeTextAnimationDirection::Left:
      rect = {firstHalf ? 1.0f - coverage : 0.0f, 0.0f, coverage, 1.0f};
      break;
    default:
      return;
  }
  if (overrides.blockSwipe) {
    overrides.blockSwipe->rect = rect;
    overrides.blockSwipe->useTextColor = props.useTextColor;
    overrides.blockSwipe->color = props.blockColor;
  } else {
    overrides.blockSwipe = animation::BlockSwipeOverride{rect, props.useTextColor, props.blockColor};
  }
  // Content appears or vanishes at u = 0.5, exactly when coverage is 1, so the switch happens
  // behind the full block. In the other half the opacity is not written.
  if ((evaluation.kind == AnimationKind::In && u <= 0.5f) || (evaluation.kind == AnimationKind::Out && u >= 0.5f)) {
    overrides.opacity = 0.0f;
  }
}

void evaluateBlur(const BlurAnimation& props, const AnimationEvaluation& evaluation, float baseOpacity,
                  AnimationOverrides& overrides) {
  const float i = mathsClamp01(props.intensity);
  const float e = evaluation.easedProgress;
  const bool in = evaluation.kind == AnimationKind::In;
  // With intensity 0.8 and e = 0.25, an in animation blurs by 0.8 * 0.75 = 0.6.
  overrides.blur = in ? i * (1.0f - e) : i * e;
  if (props.fade) overrides.opacity = in ? baseOpacity * e : baseOpacity * (1.0f - e);
}

types::Crop cropZoomCrop(const CropZoomAnimation& props, const AnimationEvaluation& evaluation,
                         const types::Crop& crop, glm::vec2 frameSize) {
  const float o = props.scale;
  const float e = evaluation.easedProgress;
  // Runs between the props' scale and 1: with scale 2 and e = 0.25, an in animation gives 2 * 0.75
  // + 0.25 = 1.75.
  float zoom = evaluation.kind == AnimationKind::In ? o * (1.0f - e) + e : o * e + (1.0f - e);
  if (!std::isfinite(zoom)) zoom = 1.0f;
  // A zoom below 1 would shrink the content within the frame, so a scale under 1 has no effect.
  zoom = std::max(zoom, 1.0f);

  types::Crop result = crop;
  result.scaleX = zoom * crop.scaleX;
  result.scaleY = zoom * crop.scaleY;

  const float width = frameSize.x;
  const float height = frameSize.y;
  if (!(std::isfinite(width) && std::isfinite(height) && width != 0.0f && height != 0.0f)) return result;

  // Crop translations are fractions of the frame: they are multiplied by its size here and divided
  // by it again at the end, which is why a zero size returned above.
  const glm::vec3 translation(crop.translationX * width, crop.translationY * height, 0.0f);
  const glm::vec3 rotation(0.0f, 0.0f, crop.rotation);
  const glm::mat4 before = types::composeTransform(translation, rotation, {crop.scaleX, crop.scaleY, 1.0f});
  const glm::mat4 after = types::composeTransform(translation, rotation, {result.scaleX, result.scaleY, 1.0f});
  // c is the content point under the frame centre and d the place the zoom moves it to. For width
  // 200, no translation or rotation, scale 1 and zoom 2, c.x is 100 and d.x is 200, so
  // translationX becomes (100 - 200) / 200 = -0.5.
  const glm::vec4 c = glm::inverse(before) * glm::vec4(width / 2.0f, height / 2.0f, 0.0f, 1.0f);
  const glm::vec4 d = after * glm::vec4(c.x, c.y, c.z, 1.0f);
  if (!mathsFinite(c) || !mathsFinite(d)) return result;
  result.translationX = crop.translationX + (width / 2.0f - d.x) / width;
  result.translationY = crop.translationY + (height / 2.0f - d.y) / height;
  return result;
}

std::optional<float> cropZoomOpacity(const CropZoomAnimation& props, const AnimationEvaluation& evaluation,
                                     float baseOpacity) {
  if (!props.fade) return std::nullopt;
  const float e = evaluation.easedProgress;
  return evaluation.kind == AnimationKind::In ? baseOpacity * e : baseOpacity * (1.0f - e);
}

// Both halves give the intensity at 0.5, so the peak has no jump. Progress outside [0, 1] gives 0
// because easeInOut saturates.
float blurLoopBlur(const BlurLoopAnimation& props, float progress) {
  const float i = mathsClamp01(props.intensity);
  float b = 0.0f;
  if (progress <= 0.5f) {
    b = i * easeInOut(2.0f * progress);
  } else {
    b = i * (1.0f - easeInOut(2.0f * (progress - 0.5f)));
  }
  return mathsClamp01(b);
}

float breathingFactor(const BreathingLoopAnimation& props, float progress) {
  const float i = mathsClamp01(props.intensity);
  // Intensity 0 still breathes up to 1.25, and 0.5 peaks at 0.625 + 1.25 = 1.875.
  const float peak = 1.25f * (1.0f - i) + 2.5f * i;
  if (progress <= 0.5f) {
    const float k = easeInOut(2.0f * progress);
    return peak * k + (1.0f - k);
  }
  const float k = easeInOut(2.0f * (progress - 0.5f));
  return peak * (1.0f - k) + k;
}

void scaleOverridesAboutCenter(const ScaleAboutCenterInput& input, AnimationOverrides& overrides, float factor) {
  if (!std::isfinite(factor) || factor <= 0.0f) return;
  const glm::vec2 scale{overrides.scaleX.value_or(input.scale.x), overrides.scaleY.value_or(input.scale.y)};
  const glm::vec2 position{overrides.positionX.value_or(input.position.x),
                           overrides.positionY.value_or(input.position.y)};
  const float rotation = overrides.rotation.value_or(input.rotation);
  const glm::vec2 newScale{overrides.scaleX.value_or(1.0f) * factor, overrides.scaleY.value_or(1.0f) * factor};
  // The frame turns and scales about its top-left corner: its centre lies at
  // position + R (scale * size / 2).
  const glm::vec2 half = input.size * 0.5f;
  // How far the top-left corner must move, before rotation. With size 100, scale 1 and factor 1.5
  // this is (1 - 1.5) * 50 = -25, and the centre stays 50 from the old corner, since -25 + 75 =
  // 50.
  const glm::vec2 delta = (scale - newScale) * half;
  const float c = std::cos(rotation);
  const float s = std::sin(rotation);
  const glm::vec2 moved{position.x + c * delta.x - s * delta.y, position.y + s * delta.x + c * delta.y};
  // Everything is tested before the first write, so scale and position change together or not at
  // all.
  if (!std::isfinite(newScale.x) || !std::isfinite(newScale.y) || !std::isfinite(moved.x) ||
      !std::isfinite(moved.y)) {
    return;
  }
  overrides.scaleX = newScale.x;
  overrides.scaleY = newScale.y;
  overrides.positionX = moved.x;
  overrides.positionY = moved.y;
}

}  // namespace qor::designblocks::animmath
