// Drop shadows drawn as a layer of their own: whatever is drawn into the
// layer reaches the canvas only as its shadow, a blurred, tinted copy of
// its alpha moved by the shadow's offset. Blocks and text blocks draw their
// shadows this way, so both read their shadow values alike.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/paint.h"

namespace qor::gfx {

// The standard deviation of the Gaussian blur for one unit of a shadow's
// blur radius.
inline constexpr float kShadowSigmaPerBlurRadius = 0.28f;

// A direction given in world units expressed in the local units of the
// object whose world transform is `localToWorld` (translation ignored): a
// shadow offset taken this way keeps its direction and length on the page
// however the object is turned or scaled. A direction that cannot be mapped
// (an object scaled to nothing) is returned as it is.
glm::vec2 worldDirectionInLocalUnits(const glm::mat4& localToWorld, glm::vec2 direction);

// The paint of a shadow-only layer: `offset` and `blurRadii` in the user
// units of the layer (blur sigma = kShadowSigmaPerBlurRadius x radius),
// `color` unpremultiplied. Nothing when the values make no filter (offsets
// that are not finite, negative or non-finite radii).
std::optional<Paint> makeShadowOnlyLayerPaint(glm::vec2 offset, glm::vec2 blurRadii, const Color4f& color);

}  // namespace qor::gfx
