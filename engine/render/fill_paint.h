// The paint of a fill block: a colour for the solid fill, a shader for the
// linear, radial and conical (sweep) gradients, laid out in the filled
// block's frame of w × h with the origin at its top left.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/gfx/core/paint.h"

namespace qor::scene {
class SpotColorRegistry;
}

namespace qor::render {

// Nothing when the entity is no fill block of a kind that paints from its
// own props (image and video fills paint from decoded pictures the image
// cache holds; they are not drawn here), or its gradient has no usable stop
// or geometry.
std::optional<gfx::Paint> makeFillPaint(const entities::SceneEntitiesService& entities,
                                        const scene::SpotColorRegistry* spots, ecs::Entity fill, glm::vec2 frame);

}  // namespace qor::render
