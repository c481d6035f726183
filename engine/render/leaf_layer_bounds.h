// Where the opacity layer of a plain shape block can be confined. A layer
// without bounds covers the whole clip, which for a small faded block on a
// large page means clearing and compositing the page's every pixel; a
// block whose drawing reaches a known distance beyond its outline only
// needs that much.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::ecs {
class Registry;
}

namespace qor::render {

// The device box that holds everything a fill-and-stroke block (not text,
// a page border or margin fill, or a cutout line: the caller tells those
// apart) draws: its frame (0, 0, size) and outline bounds under `toDevice`,
// grown by the stroke's reach (its width times the miter limit of the
// joins) and two pixels of antialiasing. None for a block whose reach is not
// known from these: pages, blocks with a drop shadow or a background
// colour, and for bounds that are not finite.
std::optional<gfx::Rect> leafLayerBounds(const ecs::Registry& registry, ecs::Entity block, glm::vec2 size,
                                         const gfx::Rect& outlineBounds, const gfx::Matrix& toDevice);

}  // namespace qor::render
