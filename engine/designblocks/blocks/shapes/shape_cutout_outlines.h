// The outlines a cut-out takes from the props of the shapes, which the
// legacy shapes keep too, for a frame of `size` with its origin at the
// top-left corner. They follow the props' values without corner rounding.
#pragma once

#include <optional>
#include <type_traits>

#include <glm/vec2.hpp>

#include "engine/ecs/registry.h"
#include "engine/gfx/core/path.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

// What `answer` gives for the block's props of type TProps (a props type
// without members is only present or not); nothing without them.
template <typename TProps, typename Answer>
std::optional<gfx::Path> withProps(const ecs::Registry& registry, ecs::Entity block, const Answer& answer) {
  if constexpr (std::is_empty_v<TProps>) {
    if (!registry.allOf<TProps>(block)) return std::nullopt;
    return answer(TProps{});
  } else {
    const TProps* props = registry.tryGet<TProps>(block);
    if (props == nullptr) return std::nullopt;
    return answer(*props);
  }
}

// The oval inscribed in the frame.
std::optional<gfx::Path> cutoutOutlineOf(const EllipseShape& props, glm::vec2 size);
// The whole frame, for a line as for a rectangle.
std::optional<gfx::Path> cutoutOutlineOf(const LineShape& props, glm::vec2 size);
std::optional<gfx::Path> cutoutOutlineOf(const RectShape& props, glm::vec2 size);
std::optional<gfx::Path> cutoutOutlineOf(const PolygonShape& props, glm::vec2 size);
std::optional<gfx::Path> cutoutOutlineOf(const StarShape& props, glm::vec2 size);
// The path data scaled from its box to the frame (an axis the box has no
// extent along stays unscaled); empty when the data does not parse.
std::optional<gfx::Path> cutoutOutlineOf(const VectorPath& props, glm::vec2 size);

}  // namespace qor::designblocks
