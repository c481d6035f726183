// The records of the camera commands: clamping the camera to the scene and
// framing a block.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/types/value_types.h"

namespace qor::editor {

// Clamps the camera of the root scene once, keeping a padding (in screen
// pixels) around the scene.
struct ClampCameraCommand {
  std::int32_t horizontalPaddingInPixels = 0;
  std::int32_t verticalPaddingInPixels = 0;
};

// Where the camera stands after clamping: its position in the scrollable
// range in percent per axis, and the extent of the scrollable scene area.
struct ClampCameraCommandResult {
  glm::vec<2, float> scrollPercentage{0.0f, 0.0f};
  glm::vec<2, float> sceneSize{0.0f, 0.0f};
};

// Frames the block `id` with `padding` around it; `deferred` is set by the
// command system when it postpones the command once.
struct ZoomToBlockCommand {
  ecs::Entity id{0};
  types::OuterMargin2D padding;
  bool deferred = false;
};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::ZoomToBlockCommand>;
extern template class qor::ecs::Storage<qor::editor::ClampCameraCommand>;
