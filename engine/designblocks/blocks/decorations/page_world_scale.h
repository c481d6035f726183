// How large a page is drawn in the world: the length of the x axis of its
// world transform. Before a page's first layout has written that transform,
// it is the length the transform will have: the axis depends on the page's
// rotation and scale and those of its reference ancestors (world_transform.h)
// and not on where the frames put them, so a page's update can size and cut
// its title in the pass that lays the page out for the first time.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

// The page's world transform as far as its axes go: the one the layout
// wrote, else the transform of the nearest reference ancestor that has one
// (or none) composed with the rotations and scales below it. The
// translation is not the page's.
glm::mat4 pageWorldAxes(const ecs::Registry& reg, ecs::Entity page);

// The length of the x axis of pageWorldAxes.
float pageWorldScale(const ecs::Registry& reg, ecs::Entity page);

}  // namespace qor::designblocks
