/*
 * Turns a target and a style into new gizmo entities in the scene registry; the outlined block
 * itself is not changed. Rectangles pass through drawable and then addOutline, while the two path
 * functions emplace a PathOutlineGizmo without testing the style. No earlier gizmo is looked up or
 * reused, so two calls for one target in a pass stack two outlines.
 */
#include "engine/editor/selection/selection_outlines.h"

#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using ecs::Entity;

// The colour comes in by value, so the one in the settings keeps its strength: w 0.8 with a factor
// of 0.5 gives 0.4 in the copy only.
types::Color faded(types::Color color, float alphaFactor) {
  color.components.w *= alphaFactor;
  return color;
}

// The comparisons are negated so that a NaN width or factor counts as not drawable, just like zero
// and negative values.
bool drawable(const OutlineStyle& style) {
  if (!(style.width > 0.0f) || !(style.alphaFactor > 0.0f)) return false;
  // Only for sRGB is w read as opacity; a colour of another space passes whatever its w is.
  return style.color.colorSpace != types::ColorSpace::sRGB || style.color.components.w > 0.0f;
}

void addOutline(ecs::Registry& reg, Entity target, const glm::vec2& size, const OutlineStyle& style) {
  scene::OutlineGizmo gizmo;
  gizmo.size = size;
  gizmo.width = style.width;
  gizmo.color = faded(style.color, style.alphaFactor);
  gizmo.dashed = style.dashed;
  gizmo.followCrop = style.followsCrop;
  gizmo.strokeAlignment = style.alignment;
  const Entity e = reg.create();
  reg.emplace<scene::OutlineGizmo>(e, gizmo);
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{target});
}

}  // namespace

// The result refers into the settings, so it must not outlive them.
const types::Color& targetColor(const ecs::Registry& reg, const settings::QORSettings& settings, Entity target) {
  return reg.allOf<db::IsPlaceholderTag>(target) ? settings.placeholderHighlightColor : settings.highlightColor;
}

void createOutlineGizmo(entities::SceneEntitiesService& scene, Entity target, const OutlineStyle& style,
                        bool placeholderOnly) {
  auto& reg = scene.registry;
  if (!drawable(style) || !reg.valid(target)) return;
  // A placeholder that carries DisableSelectionTag is skipped as well, but only when placeholders
  // were asked for.
  if (placeholderOnly && (!reg.allOf<db::IsPlaceholderTag>(target) || reg.allOf<db::DisableSelectionTag>(target))) {
    return;
  }
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(target);
  // A block without a frame has no size to draw, so it gets no outline.
  if (frame == nullptr) return;
  addOutline(reg, target, {frame->dimensions.x, frame->dimensions.y}, style);
}

// The caller must pass a live target and a visible width and factor, since none of them is tested
// here.
void createHitShapeOutlineGizmo(entities::SceneEntitiesService& scene, const settings::QORSettings& settings,
                                Entity target, float alphaFactor, float width) {
  auto& reg = scene.registry;
  scene::PathOutlineGizmo gizmo;
  gizmo.width = width;
  gizmo.color = faded(targetColor(reg, settings, target), alphaFactor);
  const Entity e = reg.create();
  reg.emplace<scene::PathOutlineGizmo>(e, gizmo);
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{target});
}

bool tryCreatePageShapeOutlineGizmo(entities::SceneEntitiesService& scene, Entity target, const types::Color& color,
                                    float alphaFactor, float width) {
  auto& reg = scene.registry;
  if (!reg.allOf<db::PageTag>(target)) return false;
  const auto* cached = reg.tryGet<db::CachedShapePath>(target);
  // A rectangular or missing path gives false before any entity is made, so a caller can draw the
  // plain rectangle instead.
  if (cached == nullptr || !cached->path || cached->path->isRect()) return false;
  scene::PathOutlineGizmo gizmo;
  gizmo.width = width;
  gizmo.color = faded(color, alphaFactor);
  const Entity e = reg.create();
  reg.emplace<scene::PathOutlineGizmo>(e, gizmo);
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{target});
  return true;
}

void createSelectionOutlineGizmo(entities::SceneEntitiesService& scene, const settings::QORSettings& settings,
                                 const std::vector<Entity>& targets) {
  auto& reg = scene.registry;
  const auto& multi = reg.storage<selection::MultiSelection>();
  OutlineStyle style{settings.highlightColor, 1.0f, 1.0f, -1, false, false};
  if (targets.size() == 1) {
    // The placeholder colour is used only while no multi-selection entity exists; otherwise the
    // highlight colour from the style stays.
    if (multi.empty()) style.color = targetColor(reg, settings, targets.front());
    createOutlineGizmo(scene, targets.front(), style);
    return;
  }
  if (multi.empty()) return;
  // The last element of the storage is the one added most recently. Its extent comes from
  // layout::Size, not from a DesignBlockFrame.
  const Entity e = multi.at(multi.size() - 1);
  const auto* size = reg.tryGet<layout::Size>(e);
  if (size == nullptr || !drawable(style)) return;
  addOutline(reg, e, {size->width.value, size->height.value}, style);
}

}  // namespace qor::editor
