/*
 * Builds the outline gizmos for pages, selected, hovered and placeholder blocks from the tags in
 * the scene registry. Each step first collects its entities and then draws, because drawing
 * creates entities and components that should not be added while a view is being walked. Most
 * steps filter on the tagged entity but draw on the target its RootElement names. The order
 * matters: drop targets come before the early return for moves, and the hit geometry is asked for
 * last, when the path outlines exist.
 */
#include "engine/editor/selection/selection_and_hover_visualization_system.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/timing.h"
#include "engine/editor/selection/selection_outlines.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/hittest/hit_geometry.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using ecs::Entity;
using selection::HideHandlesAndOutline;
using selection::HoveringTag;
using selection::SelectedTag;

// Lives for one update and holds references alone. animating is filled in after the drop targets
// are drawn and before the other helpers read it.
struct Pass {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& scene;
  ecs::Registry& reg;
  const settings::QORSettings& settings;
  bool animating = false;
};

// Needs a RootElement on the entity; the callers take theirs from views that require one.
Entity targetOf(const ecs::Registry& reg, Entity e) { return reg.get<db::RootElement>(e).value; }

// A target without hit geometry counts as showing no shape.
bool showsShape(core::ServiceRegistry& services, Entity target) {
  const auto* data = hittest::hitGeometryInPass(services, target);
  return data != nullptr && data->showShapeOutline;
}

// Kind "outline": the page's shape when it has one, else a rectangle.
void outline(Pass& p, Entity target, const OutlineStyle& style) {
  if (tryCreatePageShapeOutlineGizmo(p.scene, target, style.color, style.alphaFactor, style.width)) return;
  createOutlineGizmo(p.scene, target, style);
}

// Null when the target has no ancestors, so callers test for it before drawing.
Entity enclosingGroup(const Pass& p, Entity target) {
  const std::vector<Entity> groups = db::DesignBlockUtils::getAncestors(target, p.scene);
  return groups.empty() ? ecs::nullEntity : groups.front();
}

// Adds the drawn targets to outlined, from which update then builds the outline of the whole
// selection.
void selectedOutlines(Pass& p, bool cropMode, std::vector<Entity>& outlined) {
  std::vector<Entity> selected;
  p.reg.view<SelectedTag, db::RootElement>(ecs::exclude<db::HiddenTag, HideHandlesAndOutline, db::DisableHighlightTag,
                                                        db::ExcludedInCurrentPlaybackFrameTag>)
      .each([&selected](Entity e, db::RootElement&) { selected.push_back(e); });
  for (const Entity e : selected) {
    const Entity t = targetOf(p.reg, e);
    const types::Color& color = targetColor(p.reg, p.settings, t);
    // The group outline is skipped just while the target is being edited and nothing animates.
    // Edited and animating draws it, and so does not edited.
    if (!(p.reg.allOf<TransformIsBeingEditedTag>(t) && !p.animating)) {
      const Entity g = enclosingGroup(p, t);
      // A hovered group is left to hoverOutlines, so it is not outlined from both places.
      if (g != ecs::nullEntity && !p.reg.allOf<HoveringTag>(g)) {
        createOutlineGizmo(p.scene, g, OutlineStyle{targetColor(p.reg, p.settings, g), 1.0f, 1.0f, 0, true, false});
      }
    }
    outline(p, t, OutlineStyle{color, 0.55f, 2.0f, 0, false, false});
    if (showsShape(p.services, t)) createHitShapeOutlineGizmo(p.scene, p.settings, t, 0.55f, 2.0f);
    // Crop mode draws this in addition to the outline above, not in its place.
    if (cropMode) outline(p, t, OutlineStyle{color, 1.0f, 1.0f, -1, false, true});
    outlined.push_back(t);
  }
  // Selected blocks outside the current playback frame are excluded from the first view and
  // handled here. They get a plain outline in the highlight color, without page or hit shapes, but
  // still count towards the whole selection.
  std::vector<Entity> offFrame;
  p.reg.view<SelectedTag, db::RootElement, db::ExcludedInCurrentPlaybackFrameTag>(
           ecs::exclude<db::HiddenTag, HideHandlesAndOutline, db::DisableHighlightTag>)
      .each([&offFrame](Entity e, db::RootElement&) { offFrame.push_back(e); });
  for (const Entity e : offFrame) {
    const Entity t = targetOf(p.reg, e);
    createOutlineGizmo(p.scene, t, OutlineStyle{p.settings.highlightColor, 0.55f, 2.0f, 0, true, false});
    outlined.push_back(t);
  }
}

void hoverOutlines(Pass& p) {
  // While the rubber band is on, hover tags may remain but are not drawn.
  if (!p.reg.storage<DragSelectionActiveTag>().empty()) return;
  std::vector<Entity> hovered;
  p.reg.view<HoveringTag, db::RootElement>().each([&hovered](Entity e, db::RootElement&) { hovered.push_back(e); });
  for (const Entity e : hovered) {
    const Entity t = targetOf(p.reg, e);
    // These tags are tested on the target, not on the hovered entity. A selected target already
    // has its outline from selectedOutlines.
    if (p.reg.anyOf<SelectedTag, db::DisableSelectionTag, db::DisableHighlightTag>(t)) continue;
    if (p.reg.allOf<TransformIsBeingEditedTag>(t) && !p.animating) continue;
    if (p.reg.allOf<db::Group>(t)) {
      if (!p.animating) {
        // One edited block among those returned is enough to drop the outline of the hovered
        // group. The edited state is ignored while a selected block animates.
        bool editing = false;
        for (const Entity d : db::DesignBlockUtils::getChildren(t, p.scene, true, false)) {
          editing |= p.reg.allOf<TransformIsBeingEditedTag>(d);
        }
        if (editing) continue;
      }
    } else if (p.settings.doubleClickSelectionMode == settings::DoubleClickSelectionMode::Direct) {
      // In the direct mode a hovered block inside a group shows the group's outline as well as its
      // own.
      const Entity g = enclosingGroup(p, t);
      if (g != ecs::nullEntity) {
        createOutlineGizmo(p.scene, g, OutlineStyle{targetColor(p.reg, p.settings, g), 1.0f, 1.0f, 0, true, false});
      }
    }
    outline(p, t, OutlineStyle{targetColor(p.reg, p.settings, t), 1.0f, 2.0f, 0, false, false});
    if (showsShape(p.services, t)) createHitShapeOutlineGizmo(p.scene, p.settings, t, 1.0f, 2.0f);
  }
}

void placeholderOutlines(Pass& p) {
  // Placeholders are considered just when the setting is on; generated blocks are left out.
  if (!p.settings.alwaysHighlightPlaceholders) return;
  std::vector<Entity> blocks;
  p.reg.view<db::RootElement>(ecs::exclude<db::GeneratedDesignBlockTag>).each([&blocks](Entity e, db::RootElement&) {
    blocks.push_back(e);
  });
  for (const Entity e : blocks) {
    const Entity t = targetOf(p.reg, e);
    if (p.reg.anyOf<SelectedTag, db::DisableSelectionTag, db::DisableHighlightTag>(t)) continue;
    createOutlineGizmo(p.scene, t, OutlineStyle{p.settings.placeholderHighlightColor, 1.0f, 1.0f, 0, false, false}, true);
  }
}

// The outlines that follow hit shapes find them built when the frame draws.
void pathOutlineGeometry(Pass& p) {
  std::vector<Entity> parents;
  p.reg.view<scene::PathOutlineGizmo, scene::GizmoParent>().each(
      [&parents](Entity, scene::PathOutlineGizmo&, scene::GizmoParent& parent) { parents.push_back(parent.entity); });
  // The result is dropped because the call is made for its effect, having the geometry ready. It
  // works on the parents of path outlines that exist by now, so this must follow the steps that
  // create them.
  for (const Entity parent : parents) (void)hittest::hitGeometryInPass(p.services, parent);
}

bool selectionBeingMoved(const ecs::Registry& reg) {
  bool moving = false;
  // The cast is there to get a view from a const registry; the lambda reads the state and changes
  // nothing. A move handle in the Started or Dragging state counts, one in Ended does not.
  const_cast<ecs::Registry&>(reg).view<ElementMoveHandleTag, DragState>().each(
      [&moving](Entity, DragState& state) { moving |= state != DragState::Ended; });
  return moving;
}

}  // namespace

void SelectionAndHoverVisualizationSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& reg = scene.registry;
  // During playback the pass draws no outlines at all.
  if (!reg.storage<db::IsPlayingTag>().empty()) return;
  Pass p{registry, scene, reg, getSingletonComponent<settings::QORSettings>(main)};
  std::vector<Entity> dropTargets;
  reg.view<db::DropTargetTag, db::PageTag>().each([&dropTargets](Entity e) { dropTargets.push_back(e); });
  for (const Entity page : dropTargets) outline(p, page, OutlineStyle{p.settings.highlightColor, 1.0f, 2.0f, 0, false, false});
  p.animating = db::DesignBlockUtils::isAnySelectedBlockAnimating(scene);
  // Drop targets are already outlined at this point, so they still show during a move while the
  // rest is skipped. An animating selection is drawn even when it is being moved.
  if (!p.animating && selectionBeingMoved(reg)) return;
  std::vector<Entity> pages;
  // Selected and hovered pages are excluded, since the steps below handle them with their own
  // styles.
  reg.view<db::PageTag>(ecs::exclude<SelectedTag, HoveringTag, db::HiddenTag, HideHandlesAndOutline,
                                     db::DisableHighlightTag, db::ExcludedInCurrentPlaybackFrameTag>)
      .each([&pages](Entity e) { pages.push_back(e); });
  for (const Entity page : pages) outline(p, page, OutlineStyle{p.settings.pageHighlightColor, 1.0f, 0.5f, -1, false, false});
  std::vector<Entity> outlined;
  selectedOutlines(p, getSingletonComponent<EditorState>(main).editMode == "qor/editMode/crop", outlined);
  // A sole outlined page with its own shape gets that shape, and the call that tests for it also
  // draws it. Two or more targets, or one without a page shape, get the common selection outline;
  // an empty list gets neither.
  if (!outlined.empty() &&
      !(outlined.size() == 1 && tryCreatePageShapeOutlineGizmo(scene, outlined.front(), p.settings.highlightColor, 1.0f, 1.0f))) {
    createSelectionOutlineGizmo(scene, p.settings, outlined);
  }
  hoverOutlines(p);
  placeholderOutlines(p);
  pathOutlineGeometry(p);
}

}  // namespace qor::editor
