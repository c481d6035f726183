// A Gaussian blur of effect images, approximated by three box blurs per axis
// (running sums, so the cost does not grow with the radius). Edges mirror.
#pragma once

#include "engine/gfx/effect_image.h"

namespace qor::gfx {

// The blurred image. A sigma that is not finite or below 0.5 leaves that
// axis unblurred; sigmas are capped at twice the image's larger side.
EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY);

}  // namespace qor::gfx
