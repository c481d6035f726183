// Gizmos: the editor's overlay shapes, drawn over the scene by the gizmo
// renderer and destroyed right after (each lives for one rendered frame),
// but for the lines of the layout grid, which its system keeps while they
// stay the same.
// A gizmo entity of the scene registry carries one of these components and
// a GizmoParent; points are in the parent's local units, stroke widths and
// font sizes in logical units (screen pixels over the camera's pixel ratio).
// Plain records: not reflected, never saved, nothing listens to them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"
#include "engine/types/color.h"

namespace qor::scene {

// A straight line; `isSegment` false draws the unbounded line through both
// points.
struct LineGizmo {
  glm::vec2 start{0.0f, 0.0f};
  glm::vec2 end{1.0f, 0.0f};
  float width = 3.0f;
  types::Color color;
  bool isSegment = false;
  bool antiAlias = true;
  bool dashed = false;
};

// An X-shaped marker centred on `position`.
struct CrossMarkerGizmo {
  glm::vec2 position{0.0f, 0.0f};
  types::Color color;
  float width = 1.0f;
};

// A rectangle's outline; `strokeAlignment` 1 strokes inside the rectangle,
// 0 on its edge, -1 outside. `followCrop` outlines the parent's cropped
// content instead.
struct OutlineGizmo {
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  float width = 1.0f;
  types::Color color;
  bool dashed = false;
  bool followCrop = false;
  std::int32_t strokeAlignment = 0;
};

// A rounded rectangle's outline; the corner radius is a fraction of the
// shorter side.
struct RoundedOutlineGizmo {
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  float width = 1.0f;
  float relativeCornerRadius = 0.0f;
  types::Color color;
};

// The parent's hit-test outline, stroked.
struct PathOutlineGizmo {
  float width = 1.0f;
  types::Color color;
};

// One cubic Bezier segment; a straight one has control1 = start and
// control2 = end.
struct SegmentGizmo {
  glm::vec2 start{0.0f, 0.0f};
  glm::vec2 control1{0.0f, 0.0f};
  glm::vec2 control2{0.0f, 0.0f};
  glm::vec2 end{0.0f, 0.0f};
  float width = 1.0f;
  types::Color color;
};

// A filled rectangle.
struct RectGizmo {
  glm::vec2 position{0.0f, 0.0f};
  glm::vec2 size{0.0f, 0.0f};
  types::Color color;
};

// A filled quadrilateral, corners in drawing order.
struct QuadGizmo {
  std::array<glm::vec2, 4> corners{};
  types::Color color;
};

// One line of text with its baseline starting at `position`.
struct TextGizmo {
  glm::vec2 position{0.0f, 0.0f};
  std::string text;
  types::Color color;
  float fontSize = 10.0f;
};

}  // namespace qor::scene

namespace qor::editor {

// Marks a gizmo entity as a line of the layout grid.
struct GridGizmoTag {};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::scene::LineGizmo>;
extern template class qor::ecs::Storage<qor::scene::SegmentGizmo>;
