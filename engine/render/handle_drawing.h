// Drawing of the interactive handles, in screen space, as part of the gizmo
// renderer: the handles themselves (shape, outline, plus sign, shadow and
// icon) and the debug overlay of the input areas of drag handles.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/model/editor/handle_components.h"

namespace qor::render {

struct HandleDrawParams {
  // A screen point s lands on the device at renderScale * (s + offset).
  gfx::Matrix screenCanvasMatrix;
  float pixelRatio = 1.0f;
  float renderScale = 1.0f;
  glm::vec2 viewportOffset{0.0f, 0.0f};
};

// Every handle with a style and a position that is neither hidden nor
// invisible, by ascending HandleSortingOrder with the hovered one last.
void drawHandles(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, gfx::Canvas& canvas,
                 const HandleDrawParams& params);

// The input areas of drag handles as translucent rectangles, coloured by
// the kind of handle.
void drawHandleInputAreas(entities::SceneEntitiesService& scene, gfx::Canvas& canvas, const HandleDrawParams& params);

}  // namespace qor::render

namespace qor::scene {

// One handle shape about the origin; shape values outside the enumeration
// draw nothing.
void drawHandleShape(HandleShape shape, const HandleStyle& style, gfx::Canvas& canvas, const gfx::Paint& paint);

}  // namespace qor::scene
