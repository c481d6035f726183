// The arithmetic of the camera: its projection, its zoom level relative to
// the scene's design unit, the viewport centre and the framing of a box.
// These functions take plain values; the functions over the scene registry
// (camera_framing.h) gather the values and write the results.
//
// Values that cannot be used (zero, negative or non-finite zoom levels,
// pixel ratios, resolutions or DPI) give neutral results: no offset, a
// factor of 1, a zoom of 1. Nothing here returns an infinity or NaN for
// finite boxes.
#pragma once

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/enums.h"

namespace qor::editor {

// Left, top, right, bottom in logical pixels.
using EdgeInsets = std::array<float, 4>;

// The matrix from camera space (design units, origin at the camera
// position, y downwards) to output pixels: x' = z x + W/2, y' = z y + H/2,
// depth = 0.0020002 z - 1.0002 (orthographic depth range 0.1 to 1000).
glm::mat4 getCameraProjection(const designblocks::Camera& camera);

// Design units of the scene per scene pixel: dpi for inches, dpi / 25.4 for
// millimetres, 1 for pixels. A DPI that is not finite and positive gives 1.
float designUnitZoomFactor(types::DesignUnit unit, float dpi);

// The zoom level in the units the API reports: the camera's zoom divided by
// the design-unit factor.
float designUnitZoomLevel(float cameraZoom, types::DesignUnit unit, float dpi);

// How far the centre of the visible output lies from the camera position,
// in design units: ((left - right) / 2, (top - bottom) / 2) * pixelRatio /
// zoom. Zero when the zoom or pixel ratio is unusable.
glm::vec2 viewportCenterOffset(const designblocks::Camera& camera, const EdgeInsets& insets);

// Space in logical pixels kept above a page for its title: 24, or less for
// a vertical stack with a small screen-space spacing.
float pageTitleSpace(bool inStack, types::StackAxis axis, bool spacingInScreenspace, float spacing);

// The stack a framed block belongs to, when its spacing is in screen space.
struct FramingStack {
  bool vertical = false;
  std::int32_t gaps = 0;       // visible children - 1, at least 1
  std::int32_t index = -1;     // the framed page among the visible children
  float spacing = 0.0f;        // in logical pixels
  float worldScale = 1.0f;     // the stack's world scale
};

struct FramingInput {
  // The block's world box, margins already added.
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
  designblocks::Camera camera;
  EdgeInsets paddings{0.0f, 0.0f, 0.0f, 0.0f};
  EdgeInsets insets{0.0f, 0.0f, 0.0f, 0.0f};
  float titleSpace = 0.0f;  // logical pixels added above
  bool isScene = false;
  bool stacked = false;     // `stack` applies
  FramingStack stack;
};

// The scene point to show at the centre of the output and the zoom level.
struct FramingTarget {
  double x = 0.0;
  double y = 0.0;
  double zoom = 1.0;
  bool operator==(const FramingTarget&) const = default;
};

// Fits the box into the output less the paddings and insets. A box of zero
// width or height frames with zoom 1; the zoom is at least 0.0001. Boxes
// that are not finite give the camera's own position (0, 0) and zoom 1.
FramingTarget computeFramingTarget(const FramingInput& input);

}  // namespace qor::editor
