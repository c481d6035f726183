#include "engine/editor/transform/transform_edit_context.h"

#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/types/enums.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using settings::HandleVisibility;

constexpr const char* kTransformMode = "qor/editMode/transform";
constexpr const char* kTextMode = "qor/editMode/text";
constexpr const char* kCropMode = "qor/editMode/crop";

bool directSelection(const settings::QORSettings& settings) {
  return settings.doubleClickSelectionMode == settings::DoubleClickSelectionMode::Direct;
}

}  // namespace

std::vector<ecs::Entity> collectEditList(const entities::SceneEntitiesService& entities, bool skipDestroyed) {
  const auto& reg = entities.registry;
  std::vector<ecs::Entity> visible;
  std::vector<ecs::Entity> current;
  const auto* selected = reg.findStorage<selection::SelectedTag>();
  if (selected == nullptr) return {};
  // A storage yields its last member (the block selected last) first.
  for (const ecs::Entity e : *selected) {
    if (!reg.valid(e) || reg.allOf<db::HiddenTag>(e)) continue;
    if (skipDestroyed && (reg.allOf<entities::EntityDestroyTag>(e) || !reg.allOf<scene::SceneRef>(e))) continue;
    visible.push_back(e);
    if (!reg.allOf<db::ExcludedInCurrentPlaybackFrameTag>(e)) current.push_back(e);
  }
  return visible.size() >= 2 && current.size() < visible.size() ? visible : current;
}

TransformEditModes readTransformEditModes(const std::string& editMode, const settings::QORSettings& settings,
                                          const entities::SceneEntitiesService& entities, ecs::Entity first) {
  TransformEditModes m;
  m.transform = editMode == kTransformMode;
  m.text = editMode == kTextMode;
  const auto* fill = entities.registry.valid(first) ? entities.registry.tryGet<types::ContentFillMode>(first) : nullptr;
  m.cropContain = editMode == kCropMode && fill != nullptr && *fill == types::ContentFillMode::Contain;
  m.transformLike = m.transform || (m.text && settings.features.textEditModeTransformHandlesEnabled);
  const auto& g = settings.controlGizmo;
  m.moveEnabled = g.showMoveHandles && g.moveHandleVisibility != HandleVisibility::Never;
  m.moveVisible = m.moveEnabled && (g.moveHandleVisibility == HandleVisibility::Always || !g.dynamicMoveHandleVisibility);
  m.resizeEnabled = g.showResizeHandles && g.resizeHandlesVisibility != HandleVisibility::Never;
  m.resizeAlways = g.showResizeHandles && g.resizeHandlesVisibility == HandleVisibility::Always;
  m.scaleEnabled = g.showScaleHandles && g.scaleHandlesVisibility != HandleVisibility::Never;
  m.scaleAlways = g.showScaleHandles && g.scaleHandlesVisibility == HandleVisibility::Always;
  m.rotateEnabled = g.showRotateHandles && g.rotateHandlesVisibility != HandleVisibility::Never;
  m.rotateAlways = g.showRotateHandles && g.rotateHandlesVisibility == HandleVisibility::Always;
  return m;
}

EditPermissions readEditPermissions(const entities::SceneEntitiesService& entities,
                                    const settings::QORSettings& settings, const std::vector<ecs::Entity>& blocks) {
  EditPermissions p{true, true, true, false, false};
  for (const ecs::Entity e : blocks) {
    const auto allowed = db::DesignBlockUtils::getAllowedInteractions(entities, settings, e);
    p.move = p.move && allowed.move;
    p.resize = p.resize && allowed.resize;
    p.rotate = p.rotate && allowed.rotate;
    p.locked = p.locked || entities.registry.allOf<db::TransformLockedTag>(e);
  }
  if (blocks.empty() || !directSelection(settings) || (p.move && p.resize && p.rotate)) return p;
  const auto groups = db::DesignBlockUtils::getAncestors(blocks.front(), entities);
  if (groups.empty()) return p;
  const auto group = db::DesignBlockUtils::getAllowedInteractions(entities, settings, groups.front());
  p.move = p.move || group.move;
  p.resize = p.resize || group.resize;
  p.rotate = p.rotate || group.rotate;
  p.borrowed = true;
  return p;
}

ecs::Entity dragTargetFor(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                          ecs::Entity start, const std::string& scope) {
  if (!directSelection(settings)) return start;
  const auto groups = db::DesignBlockUtils::getAncestors(start, entities);
  if (groups.empty() || !db::isAllowedByScope(entities, settings, scope, groups.front())) return start;
  const auto own = db::DesignBlockUtils::getAllowedInteractions(entities, settings, start);
  const bool redirect = !own.move || !own.resize || (own.move && own.resize && !own.rotate);
  return redirect ? groups.front() : start;
}

ecs::Entity findMultiSelection(const entities::SceneEntitiesService& entities) {
  const auto* storage = entities.registry.findStorage<selection::MultiSelection>();
  return storage == nullptr || storage->empty() ? ecs::nullEntity : storage->at(storage->size() - 1);
}

float rootPixelRatio(const entities::SceneEntitiesService& entities) {
  const ecs::Entity camera = scene::findRootSceneCamera(entities);
  const auto* c = camera != ecs::nullEntity ? entities.registry.tryGet<db::Camera>(camera) : nullptr;
  return c != nullptr ? c->pixelRatio : 1.0f;
}

}  // namespace qor::editor
