/*
 * Gives a cut-out its outline from a shape's props and frame size, with one overload per props
 * type, so a setup record can name `cutoutOutlineOf` and let its props type pick the right one.
 */
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"

#include <utility>

#include <glm/mat3x3.hpp>

#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/gfx/svg/path.h"

namespace qor::designblocks {

namespace {

gfx::Path wholeFrame(glm::vec2 size) {
  gfx::Path path;
  path.addRect(gfx::Rect{0, 0, size.x, size.y});
  return path;
}

}  // namespace

std::optional<gfx::Path> cutoutOutlineOf(const EllipseShape& /*props*/, glm::vec2 size) {
  gfx::Path path;
  path.addOval(gfx::Rect{0, 0, size.x, size.y});
  return path;
}

// A line's own outline is an open segment that encloses no area, so the frame stands in for it.
std::optional<gfx::Path> cutoutOutlineOf(const LineShape& /*props*/, glm::vec2 size) { return wholeFrame(size); }

std::optional<gfx::Path> cutoutOutlineOf(const RectShape& /*props*/, glm::vec2 size) { return wholeFrame(size); }

std::optional<gfx::Path> cutoutOutlineOf(const PolygonShape& props, glm::vec2 size) {
  return makePolygonPath(props.sides, size.x, size.y);
}

std::optional<gfx::Path> cutoutOutlineOf(const StarShape& props, glm::vec2 size) {
  const float rx = size.x / 2, ry = size.y / 2;
  return makeStarPath(props.points, props.innerDiameter, rx, ry, rx, ry);
}

std::optional<gfx::Path> cutoutOutlineOf(const VectorPath& props, glm::vec2 size) {
  gfx::Path path;
  auto parsed = gfx::parseSvgPathData(props.path);
  if (parsed.hasValue()) path = std::move(parsed.value());
  glm::mat3 scale(1.0f);
  // A box 100 wide in a frame 300 wide gives 3; a zero side would divide by zero, so that axis
  // keeps 1.
  scale[0][0] = props.width != 0.0f ? size.x / props.width : 1.0f;
  scale[1][1] = props.height != 0.0f ? size.y / props.height : 1.0f;
  path.transform(scale);
  return path;
}

}  // namespace qor::designblocks
