// Where a loop animation finds its block in the current frame: the
// overrides written so far by the block's in and out animations, else the
// block's own translation, rotation and scale. Loops scale and turn the
// block about the centre of this placement.
#pragma once

#include <glm/vec2.hpp>

#include "engine/designblocks/base/design_block.h"

namespace qor::designblocks::loops {

// T the translation, a0 the angle about z, (cx, cy) the scale, size the
// frame size; the centre is T + R(a0) (cx w / 2, cy h / 2).
struct Placement {
  glm::vec2 translation{0.0f, 0.0f};
  float angle = 0.0f;
  glm::vec2 scale{1.0f, 1.0f};
  glm::vec2 size{0.0f, 0.0f};
  glm::vec2 centre() const;
};

// The placement of `target` with the current `overrides`; false when the
// target has no frame.
bool currentPlacement(const ecs::Registry& registry, Entity target, const animation::AnimationOverrides& overrides,
                      Placement& out);

// Writes x, y, scaleX and scaleY so that the block, scaled by (sx, sy) in
// its own axes, keeps its centre. The written scale is the current scale
// times (sx, sy). Writes nothing when a result is not finite.
void scaleAboutCentre(const Placement& placement, float sx, float sy, animation::AnimationOverrides& overrides);

// Writes rotation = a0 + d and the x, y that keep the centre in place.
void rotateAboutCentre(const Placement& placement, float d, animation::AnimationOverrides& overrides);

}  // namespace qor::designblocks::loops
