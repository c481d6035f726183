// What handle snapping leaves for the guide visualisation: the lines a
// dragged element snapped to (PositionSnappingData) and the angles a
// rotation snapped to (RotationSnappingData). Positions are in scene units.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"

namespace qor::snapping {

// One line snapped to: it passes through `point` along `direction`.
struct SnapLine {
  glm::vec2 point{0.0f, 0.0f};
  glm::vec2 direction{0.0f, 0.0f};
  // The extent of what was snapped to (an edge, centre line, margin, grid
  // line or a single point).
  glm::vec2 targetStart{0.0f, 0.0f};
  glm::vec2 targetEnd{0.0f, 0.0f};
  // The extent of the dragged element along the line.
  glm::vec2 sourceStart{0.0f, 0.0f};
  glm::vec2 sourceEnd{0.0f, 0.0f};
  bool hasExtent = false;
  bool hasSourceExtent = false;
  // The line belongs to the page of the dragged selection.
  bool isPageLine = false;
  bool isGridLine = false;
  // A centre line of a frame.
  bool isCenter = false;
  // The target is a single point.
  bool isPoint = false;
};

struct PositionSnappingData {
  std::vector<SnapLine> lines;
};

// On a block whose rotation snaps; `pivot` is relative to the frame size.
struct RotationSnappingData {
  std::vector<float> snapAngles;
  float angle = 0.0f;
  glm::vec2 pivot{0.5f, 0.5f};
  // Not empty while the rotation is snapped.
  std::vector<float> snappedAngles;
};

}  // namespace qor::snapping

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::snapping::RotationSnappingData>;
