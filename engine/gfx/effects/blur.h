// A Gaussian blur of effect images, approximated by three box blurs per axis
// (running sums, so the cost does not grow with the radius). Edges mirror.
#pragma once

#include "engine/gfx/effects/image.h"

namespace qor::gfx {

// The blurred image. A sigma that is not finite or below 0.5 leaves that
// axis unblurred; sigmas are capped at twice the larger side of the
// picture. A part of a picture blurs as the whole would where it holds
// what the blur reads (blurReach); nearer its edges than that its pixels
// mirror its own.
EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY);

// How far the blur of one axis reads on each side of a pixel, in pixels,
// in a picture whose larger side is `largerSide`: 0 for an axis it leaves
// unblurred.
int blurReach(float sigma, int largerSide);

// The pixels a blur of a picture of `extent` pixels reads to write `needed`.
FilterRect blurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed);

}  // namespace qor::gfx
