// The drop shadow of a text block: the text drawn a second time into a
// layer whose filter leaves only a blurred, tinted copy of it, moved by the
// shadow's offset, under the text itself.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/paint.h"

namespace qor::types {
struct DropShadow;
}

namespace qor::designblocks {

// The shadow's offset, given in world units, in the block's own units
// (`localToWorld` is the block's world transform): turning or scaling the
// block neither turns nor stretches its shadow on the page. An offset that
// cannot be mapped (a block scaled to nothing) is returned as it is.
glm::vec2 textShadowOffset(const glm::mat4& localToWorld, float xOffset, float yOffset);

// The paint of the shadow layer: a shadow-only filter with the offset (in
// the block's units), a blur of 0.28 times each blur radius as the standard
// deviation, and the colour. Nothing when the values make no filter
// (infinite or NaN offsets, negative radii).
std::optional<gfx::Paint> textShadowLayerPaint(const types::DropShadow& shadow, glm::vec2 offset,
                                               const gfx::Color4f& color);

}  // namespace qor::designblocks
