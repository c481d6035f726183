// The baseline path of text on a path: SVG path data fitted to the text
// frame and measured along its contours.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/core/matrix.h"

namespace qor::gfx {
class ContourMeasure;
}

namespace qor::text {

// Invariant: every contour has a length, `totalLength` is the sum of their
// lengths and is at least 1e-6. The measures are immutable and shared by
// copies.
struct TextPathContours {
  std::vector<std::shared_ptr<const gfx::ContourMeasure>> contours;  // in path order
  float totalLength = 0.0f;
};

// The matrix that moves the path's tight bounds to (0, 0) and scales them
// to width × height; a side of the bounds not above 1e-6 keeps scale 1. The
// identity when the data does not parse.
gfx::Matrix makePathFitMatrix(std::string_view svgPath, float width, float height);

// The path fitted to the frame (reversed first when `flipped`) and measured.
// None when the data does not parse, has no contour with a length or a
// total length below 1e-6.
std::optional<TextPathContours> buildTextOnPathContours(std::string_view svgPath, bool flipped, float width,
                                                        float height);

struct PointOnPath {
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 tangent{1.0f, 0.0f};  // unit direction of the path
};

// The point at `distance` along the contours, taken modulo the total length
// (a negative distance counts back from the end). None without contours.
std::optional<PointOnPath> pointOnPathAt(const TextPathContours& path, float distance);

}  // namespace qor::text
