// The look and screen placement of interactive handles (entities with
// HandleTag, made by the handle systems of the editing areas). Sizes,
// widths and positions are screen pixels.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"
#include "engine/types/color.h"

namespace qor::scene {

// The shape drawn for a handle, centred on its position; other values
// draw nothing.
enum class HandleShape : std::int32_t { Rectangle = 0, Circle = 1, CornerBracket = 2, CircleWithPlus = 3 };

struct HandleStyle {
  HandleShape shape = HandleShape::Rectangle;
  glm::vec2 size{0.0f, 0.0f};
  // Thickness of the CornerBracket shape.
  float bracketThickness = 0.0f;
  types::Color fillColor;
  // The outline, the plus sign and the icon's strokes.
  types::Color strokeColor;
  float strokeWidth = 0.0f;
  // Rectangle corners; 0 or less is sharp.
  float cornerRadius = 0.0f;
  // Set by the handle systems; drawing does not read it.
  std::int32_t reserved = 0;
  // An SVG icon drawn over the handle; empty: none.
  std::string iconUri;
  // Replaces the icon's fill colours.
  types::Color iconColor;
  // A soft shadow under the filled shape.
  bool dropShadow = false;
};

}  // namespace qor::scene

namespace qor::editor {

// Centre of the handle.
struct HandleScreenPosition {
  glm::vec2 value{0.0f, 0.0f};
};
// When present, the centre used for drawing instead of HandleScreenPosition.
struct HandleRenderScreenPosition {
  glm::vec2 value{0.0f, 0.0f};
};
// Rotation on screen in radians; absent means 0.
struct HandleScreenRotation {
  float value = 0.0f;
};
// Width and height of the handle's input area.
struct HandleScreenDimensions {
  glm::vec2 value{0.0f, 0.0f};
};
// When present, the centre of the input area instead of
// HandleScreenPosition.
struct HandleInputAreaScreenPosition {
  glm::vec2 value{0.0f, 0.0f};
};
// Drawing order of handles; absent means 0.
struct HandleSortingOrder {
  std::int32_t value = 0;
};

// Kinds of handles that the input-area overlay colours.
struct TransformEditMainHandleTag {};
struct ElementResizeHandleTag {};
struct CropMoveHandleTag {};
struct InnerCropHandleTag {};
struct OuterCropHandleTag {};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::HandleScreenPosition>;
extern template class qor::ecs::Storage<qor::editor::HandleScreenDimensions>;
extern template class qor::ecs::Storage<qor::editor::HandleScreenRotation>;
extern template class qor::ecs::Storage<qor::scene::HandleStyle>;
extern template class qor::ecs::Storage<qor::editor::HandleSortingOrder>;
