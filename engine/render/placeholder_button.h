// The button a placeholder block shows at its centre while editing: a
// filled circle in the placeholder highlight colour (with a white ring
// while hovered) holding a white "add picture" icon. It keeps its size on
// screen whatever the zoom: its measures are in logical screen pixels.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::render {

struct PlaceholderButtonLook {
  // One logical screen pixel in the block's units.
  float unit = 1.0f;
  // The size of the placeholder's frame (its root element's), in the
  // block's units.
  glm::vec2 frameSize{0.0f};
  bool hovered = false;
  gfx::Color4f highlight;
};

// The button's look for `block` when it shows one: the block's root element
// is a placeholder (IsPlaceholderTag) whose controls ask for the button,
// the setting "placeholderControls/showButton" is on, the engine is in
// ordinary work (not exporting, not making thumbnails) and the
// placeholder behaviour of the root element, or else of the block's fill,
// is enabled. Nothing otherwise, or without a camera to measure screen
// pixels with.
std::optional<PlaceholderButtonLook> placeholderButtonOf(core::ServiceRegistry& services, ecs::Entity block);

// Draws the button at the frame's centre under the canvas's matrix (the
// block's units); nothing when 32 screen pixels do not fit in the frame.
// Frames of at least 56 screen pixels a side get a circle of radius 24,
// smaller ones of 12. The canvas's save count is kept.
void drawPlaceholderButton(gfx::Canvas& canvas, const PlaceholderButtonLook& look);

}  // namespace qor::render
