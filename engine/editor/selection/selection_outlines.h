// The outline gizmos of selection and hover: a rectangle around a block's
// frame (or the multi-selection's), a path along its hit shape, and a page's
// outline along its shape when that is not a rectangle. Each is a one-frame
// gizmo entity whose GizmoParent is the outlined block.
#pragma once

#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/color.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

struct OutlineStyle {
  types::Color color;
  float alphaFactor = 1.0f;
  float width = 1.0f;
  // 1 strokes inside the rectangle, -1 outside, 0 on its edge.
  int alignment = 0;
  bool dashed = false;
  bool followsCrop = false;
};

// A rectangle around the target's frame; nothing for a zero width or alpha
// factor or a fully transparent sRGB colour. `placeholderOnly` makes it
// only for a placeholder that may be selected.
void createOutlineGizmo(entities::SceneEntitiesService& scene, ecs::Entity target, const OutlineStyle& style,
                        bool placeholderOnly = false);
// The target's hit shape stroked (the renderer reads its HitTestData).
void createHitShapeOutlineGizmo(entities::SceneEntitiesService& scene, const settings::QORSettings& settings,
                                ecs::Entity target, float alphaFactor, float width);
// A page whose cached shape is not a rectangle, outlined along its shape;
// false (nothing made) for anything else.
bool tryCreatePageShapeOutlineGizmo(entities::SceneEntitiesService& scene, ecs::Entity target,
                                    const types::Color& color, float alphaFactor, float width);
// The outline around the whole selection: the one target, or the newest
// multi-selection entity for several.
void createSelectionOutlineGizmo(entities::SceneEntitiesService& scene, const settings::QORSettings& settings,
                                 const std::vector<ecs::Entity>& targets);
// "placeholderHighlightColor" for a placeholder, else "highlightColor".
const types::Color& targetColor(const ecs::Registry& reg, const settings::QORSettings& settings, ecs::Entity target);

}  // namespace qor::editor
