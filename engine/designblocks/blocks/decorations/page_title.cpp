/*
 * Places page titles above their page and sizes their font so that gap and text keep a constant
 * size on screen at any zoom. Both jobs rest on screenPixelsPerUnit and do nothing when it has no
 * positive result. A title being edited goes through placeEditedPageTitle, which remembers its
 * first measured height. Components are written only when their value changes, so repeated calls
 * settle.
 */
#include "engine/designblocks/blocks/decorations/page_title.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/designblocks/base/children_with.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/blocks/decorations/page_world_scale.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;

constexpr float kTitleGap = 8.0f;
constexpr float kStackSpacingAllowance = 16.0f;

// Replaces the component only when its value changes, so that a title that
// stays where it is causes no layout pass.
template <typename T>
void setChanged(ecs::Registry& reg, Entity e, const T& value) {
  if (const auto* current = std::as_const(reg).tryGet<T>(e); current != nullptr && *current == value) return;
  reg.emplaceOrReplace<T>(e, value);
}

}  // namespace

std::optional<float> screenPixelsPerUnit(const entities::SceneEntitiesService& entities, Entity page, Entity scene) {
  const auto& reg = entities.registry;
  const Entity camera = DesignBlockUtils::findCameraOfScene(entities, scene);
  if (!reg.valid(camera)) return std::nullopt;
  const auto* props = std::as_const(reg).tryGet<Camera>(camera);
  // The negated comparison also rejects NaN, and it keeps zero out of the division below.
  if (props == nullptr || !(props->pixelRatio > 0.0f)) return std::nullopt;
  // World scale 1, zoom 0.5 and pixel ratio 2 give 0.25 screen pixels per design unit.
  return pageWorldScale(reg, page) * props->zoomLevel / props->pixelRatio;
}

Entity editedPageTitle(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                       Entity page) {
  const auto& reg = entities.registry;
  const auto* children = std::as_const(reg).tryGet<scene::Children>(page);
  // Without permission to edit, a child still marked as edited is ignored.
  if (!settings.page.title.canEdit || children == nullptr) return ecs::nullEntity;
  const std::vector<Entity> edited = childrenWithAnyOf<PageTitleEditing>(reg, page, children->value);
  return edited.empty() ? ecs::nullEntity : edited.front();
}

void placePageTitle(entities::SceneEntitiesService& entities, Entity page, Entity scene, Entity title, float height) {
  auto& reg = entities.registry;
  const auto* size = std::as_const(reg).tryGet<layout::Size>(page);
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  if (size == nullptr || !perUnit || !(*perUnit > 0.0f)) return;
  float gap = kTitleGap;
  if (const auto* parent = std::as_const(reg).tryGet<scene::Parent>(page)) {
    if (const auto* stack = std::as_const(reg).tryGet<Stack>(parent->value); stack != nullptr && stack->axis == types::StackAxis::Vertical) {
      // The spacing is brought to screen pixels first, as the gap and the allowance are in that
      // unit.
      const float spacing = (stack->spacingInScreenspace ? stack->spacing : stack->spacing * *perUnit) -
                            kStackSpacingAllowance;
      // In a tight vertical stack the title gets half of what remains: a spacing of 20 leaves 4
      // and a gap of 2, a spacing below 16 gives no gap.
      if (spacing < kTitleGap) gap = std::max(spacing, 0.0f) * 0.5f;
    }
  }
  // From here on the gap is in design units: 8 pixels at 0.5 pixels per unit become 16.
  gap /= *perUnit;
  layout::Position position;
  position.type = layout::PositionType::Absolute;
  position.left = layout::LayoutValue::designUnits(0.0f);
  // With a known height the top edge is pinned, so text that grows extends downwards. A height of
  // 12 and a gap of 16 give top = -28.
  if (height > 0.0f) {
    position.top = layout::LayoutValue::designUnits(-(height + gap));
    setChanged(reg, title, position);
    // Clears the bottom margin that the other branch sets while the height is unknown.
    setChanged(reg, title, layout::Margin{});
  } else {
    // Without a height the title's bottom edge is anchored to the page's top edge, and the gap
    // becomes a bottom margin.
    position.bottom = layout::LayoutValue::designUnits(size->height.value);
    setChanged(reg, title, position);
    setChanged(reg, title, layout::Margin{0.0f, 0.0f, 0.0f, gap});
  }
}

void placeEditedPageTitle(entities::SceneEntitiesService& entities, Entity page, Entity scene, Entity edited) {
  auto& reg = entities.registry;
  setChanged(reg, edited, layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::autoValue()});
  float height = reg.get<PageTitleEditing>(edited).initialHeight;
  // Zero means not measured yet. The first frame found is stored and used from then on, so typing
  // further lines does not shift the title's top edge.
  if (height == 0.0f) {
    if (const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(edited)) {
      height = frame->dimensions.y;
      reg.patch<PageTitleEditing>(edited, [height](PageTitleEditing& editing) { editing.initialHeight = height; });
    }
  }
  placePageTitle(entities, page, scene, edited, height);
}

void sizePageTitleFont(entities::SceneEntitiesService& entities, Entity page, Entity scene, Entity title) {
  auto& reg = entities.registry;
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  if (!perUnit || !(*perUnit > 0.0f) || !reg.allOf<Text>(title)) return;
  // Dividing by the pixels per unit cancels the zoom: at half the zoom the font is twice as large
  // in design units.
  const float base = kPageTitleScreenSize / *perUnit;
  float points = base;
  if (const auto* ref = std::as_const(reg).tryGet<scene::SceneRef>(page)) {
    if (const auto* props = std::as_const(reg).tryGet<SceneProps>(ref->value)) {
      switch (props->designUnit) {
        // Font sizes are in points, 72 to the inch: 300 pixels at 300 dpi, 1 inch and 25.4
        // millimetres all give 72. Without scene props the base value is used as it is.
        case types::DesignUnit::Pixel: points = base / usableDpi(props->dpi) * 72.0f; break;
        case types::DesignUnit::Inch: points = base * 72.0f; break;
        case types::DesignUnit::Millimeter: points = base * 72.0f / 25.4f; break;
      }
    }
  }
  // Skips the patch when nothing changed, so an unchanged size does not count as a change to the
  // text.
  if (std::as_const(reg).get<Text>(title).fontSize == points) return;
  reg.patch<Text>(title, [points](Text& text) { text.fontSize = points; });
}

}  // namespace qor::designblocks
