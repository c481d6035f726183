// The resize handles of the transform handle set: which corners and edges a
// block gets, which of them are shown and clickable, and their style.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/types/color.h"

namespace qor::editor {

// What the handle system measured of the first block.
struct HandleMeasures {
  std::vector<ecs::Entity> blocks;
  TransformEditModes modes;
  bool locked = false;
  bool borrowed = false;
  bool touch = false;
  float pixelRatio = 1.0f;
  // Hit size (screen) and zoomed frame size, when the block has a frame.
  glm::vec2 hitSize{25.0f, 25.0f};
  glm::vec2 zoomSize{0.0f, 0.0f};
  bool hasFrame = false;
  float strokeWidth = 1.5f;
  types::Color fillColor;
  types::Color accentColor;
  bool dragInProgress = false;
};

// A coordinate counts as centred within 2^-23 of 0.5.
bool isCentred(float coordinate);

// Creates, restyles and destroys the resize handles of the first block.
void syncResizeHandles(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                       const HandleMeasures& measures);

}  // namespace qor::editor
