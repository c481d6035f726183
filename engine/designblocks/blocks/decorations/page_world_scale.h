// How large a page is drawn in the world: the length of the x axis of its
// world transform. The axes of that transform depend on the rotations and
// scales of the page and its reference ancestors (world_transform.h), not
// on where the frames put them, so they are composed from those here: a
// page's update can size and cut its title before the layout of the pass
// (the first layout of a new page, or the one after a rotation or scale
// changed) has written the transforms, and finds what that layout writes.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

// The page's world transform as far as its axes go: the rotations and
// scales of its reference ancestors and its own, composed as the
// transforms system composes them. The translation is not the page's.
glm::mat4 pageWorldAxes(const ecs::Registry& reg, ecs::Entity page);

// The length of the x axis of pageWorldAxes.
float pageWorldScale(const ecs::Registry& reg, ecs::Entity page);

}  // namespace qor::designblocks
