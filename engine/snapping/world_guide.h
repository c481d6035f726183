// Guides as the guide drawing reads them: snap points taken from the screen
// space of the camera, in which snapping measures, back to world space.
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/snapping/snapping_data.h"

namespace qor::snapping {

// The inverse camera matrix on the plane z = 0, as the guides need it:
// points (w 1) and directions (w 0), taken back to two components.
struct ToWorld {
  glm::vec2 x{1.0f, 0.0f};
  glm::vec2 y{0.0f, 1.0f};
  glm::vec2 t{0.0f, 0.0f};
  ToWorld() = default;
  explicit ToWorld(const glm::mat4& m) : x(m[0]), y(m[1]), t(m[3]) {}
  glm::vec2 point(glm::vec2 v) const { return x * v.x + y * v.y + t; }
  glm::vec2 direction(glm::vec2 v) const { return x * v.x + y * v.y; }
};

// The guide drawing's record of a snap point in world space, field by
// field: position -> point, axis -> direction, guide segment -> target,
// element segment -> source, and the page, grid, centre and point flags.
SnapLine worldGuide(const SnapPoint& p, const ToWorld& toWorld);

// Where the dragged element's segment along a guide is measured: the screen
// coordinate of the guide's start across its line, and whether the line
// runs along the Y axis.
struct GuideAcross {
  float at = 0.0f;
  bool alongY = false;
};

GuideAcross guideAcross(const SnapPoint& p);

// What the guides of one step share: the way back to world space and the
// dragged element's box in screen space, when its segments are wanted
// (`hasBox`), with the terms of its corners' world points that do not
// depend on the guide.
struct GuideFrame {
  GuideFrame(const ToWorld& world, glm::vec2 boxMin, glm::vec2 boxMax, bool withBox)
      : toWorld(world), hasBox(withBox), top(world.y * boxMin.y), bottom(world.y * boxMax.y),
        left(world.x * boxMin.x), right(world.x * boxMax.x) {}
  ToWorld toWorld;
  bool hasBox;
  glm::vec2 top, bottom, left, right;
};

// Gives a guide with a guide segment the dragged element's segment along it:
// across the element's box at the guide's start, for a line along the Y axis
// from the box's top to its bottom, for any other from its left to its right.
// The world points are summed as ToWorld::point sums them.
inline void addElementSegment(SnapLine& line, GuideAcross across, const GuideFrame& f) {
  if (!line.hasExtent || !f.hasBox) return;
  if (across.alongY) {
    const glm::vec2 at = f.toWorld.x * across.at;
    line.sourceStart = at + f.top + f.toWorld.t;
    line.sourceEnd = at + f.bottom + f.toWorld.t;
  } else {
    const glm::vec2 at = f.toWorld.y * across.at;
    line.sourceStart = f.left + at + f.toWorld.t;
    line.sourceEnd = f.right + at + f.toWorld.t;
  }
  line.hasSourceExtent = true;
}

}  // namespace qor::snapping
