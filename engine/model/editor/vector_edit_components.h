// The vector edit mode's model of an outline: contours of Bézier nodes in
// path space (x right, y down), each node an anchor with optional control
// points given as offsets from it.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"

namespace qor::editor {

// How a node's two control points are coupled when one of them changes.
enum class VectorHandleMirrorMode : std::uint8_t { None = 0, AngleAndLength = 1, AngleOnly = 2 };

// An absent control point has the offset (0, 0).
struct VectorPathNode {
  glm::vec2 anchor{0.0f, 0.0f};
  glm::vec2 inControl{0.0f, 0.0f};
  glm::vec2 outControl{0.0f, 0.0f};
  bool hasInControl = false;
  bool hasOutControl = false;
  VectorHandleMirrorMode mirrorMode = VectorHandleMirrorMode::None;
  bool operator==(const VectorPathNode&) const = default;
};

// Segment i runs from node i to node i + 1; a closed contour has one more,
// from the last node back to the first.
struct VectorPathContour {
  std::vector<VectorPathNode> nodes;
  bool closed = false;
  bool operator==(const VectorPathContour&) const = default;
};

// On the block under edit: its outline, the path-space size the data was
// built for, the shape block holding the outline (null for a text path) and
// which outline it is (0 the shape's path, 1 the text's path).
struct VectorEditPathData {
  std::vector<VectorPathContour> contours;
  float width = 0.0f;
  float height = 0.0f;
  ecs::Entity shape = ecs::nullEntity;
  std::int32_t kind = 0;
  bool operator==(const VectorEditPathData&) const = default;
};

}  // namespace qor::editor
