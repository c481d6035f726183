// The lines a placeholder block shows over its fill while editing: the
// runtime effect "placeholder_overlay_lines" filling the block's shape,
// its lines spaced by the frame's width and softened over a screen pixel.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::render {

// The overlay's shader over `backgroundColor`: lines a tenth of
// `imageWidth` apart, their scales taken into scene pixels per logical
// pixel of the root scene's camera. None while the effect is not ready
// (its source loading, or failed) or without a root scene camera.
std::shared_ptr<const gfx::Shader> makePlaceholderOverlayShader(core::ServiceRegistry& services,
                                                                const gfx::Color4f& backgroundColor,
                                                                float imageWidth, float scaleX, float scaleY);

// Fills `shape` (the block's outline, under the canvas's matrix in the
// block's units) with the overlay when the block's root element is a
// placeholder (IsPlaceholderTag) whose controls ask for the overlay, the
// setting "placeholderControls/showOverlay" is on and the placeholder
// behaviour is enabled. The lines are drawn at half scale while thumbnails
// are rendered. Callers leave it out of exports.
void drawPlaceholderOverlay(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                            const gfx::Path& shape, float frameWidth);

}  // namespace qor::render
