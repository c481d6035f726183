// A Gaussian blur mixed with the sharp image through a mask: blurred
// everywhere (uniform), or sharp and blurred parts cross-fading along a
// line (linear), on both sides of a band (mirrored) or around a centre
// (radial).
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/gfx/effects/image.h"

namespace qor::gfx {

struct MaskedBlur {
  float sigma = 0.0f;
  enum class Kind : std::uint8_t { Uniform, Linear, Mirrored, Radial } kind = Kind::Uniform;
  // Linear and mirrored: the gradient line from p0 to p1 and its stops;
  // radial: the centre p0 and the radii (stops[0] sharp radius, stops[1]
  // outer radius).
  glm::vec2 p0{0.0f, 0.0f}, p1{0.0f, 0.0f};
  float stops[2] = {0.0f, 0.0f};
  // The blurred share at (x, y) in pixels of the drawn image: 0 sharp, 1
  // blurred. Linear: the projection onto p0 -> p1 (0 at p0, 1 at p1).
  // Mirrored: the distance d from the line through p0 and p1, (d - stops[0])
  // / stops[1]. Radial: the distance d from p0, (d - stops[0]) / (stops[1] -
  // stops[0]). Each clamped to [0, 1]; a zero-width gradient is a step.
  float blurredShare(glm::vec2 point) const;
};

// The image blurred by `blur.sigma` (edges mirrored, sigma capped at twice
// the picture's larger side) and mixed with the sharp image by the blurred
// share at each pixel centre of the picture; rows in parallel.
EffectImage applyMaskedBlur(const MaskedBlur& blur, const EffectImage& image);

// The pixels applyMaskedBlur reads to write `needed` of a picture of
// `extent` pixels.
FilterRect maskedBlurInputFor(const MaskedBlur& blur, glm::ivec2 extent, const FilterRect& needed);

}  // namespace qor::gfx
