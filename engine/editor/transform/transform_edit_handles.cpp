/*
 * Keeps the handle entities in step with the selection. Each pass collects the blocks, reads the
 * edit mode and the permissions from them, destroys the handle kinds that no longer apply, then
 * creates or restyles the rest. Sizes and colours come from one HandleMeasures value that the
 * resize handles and the icons share. The system holds no state of its own: a handle is found
 * again by its tags in the registry. The order in update matters, since restyling clears the
 * invisible tag that the last step sets during a move.
 */
#include "engine/editor/transform/transform_edit_handles.h"

#include <algorithm>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/transform/resize_handles.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

constexpr const char* kRotateIcon = "bundle://velmar.dravik/icons/RotateIndicator.svg";
constexpr const char* kMoveIcon = "bundle://velmar.dravik/icons/Move.svg";

// Destroys the entities that hold all the given tags. They are collected first, so nothing is
// destroyed while the view is still being walked.
template <typename... Tags>
void destroyAllHolding(entities::SceneEntitiesService& entities) {
  std::vector<ecs::Entity> doomed;
  for (const ecs::Entity e : entities.registry.view<Tags...>()) doomed.push_back(e);
  for (const ecs::Entity e : doomed) entities.destroyEntity(e);
}

// The main handle carries ElementMoveHandleTag too while it is movable. Without the exclusion,
// dropping the move icon would also destroy the handle that drags the whole frame.
void destroyMoveIcons(entities::SceneEntitiesService& entities) {
  std::vector<ecs::Entity> doomed;
  for (const ecs::Entity e : entities.registry.view<ElementMoveHandleTag>(ecs::exclude<TransformEditMainHandleTag>)) {
    doomed.push_back(e);
  }
  for (const ecs::Entity e : doomed) entities.destroyEntity(e);
}

// Returns the present main handle or creates one, still without position, size or drag tags. If
// there are several, the last in storage wins; TransformHandleSyncSystem picks the same way, so
// both systems work on one entity.
ecs::Entity ensureMainHandle(ecs::Registry& reg) {
  const auto& storage = reg.storage<TransformEditMainHandleTag>();
  if (!storage.empty()) return storage.at(storage.size() - 1);
  const ecs::Entity e = reg.create();
  reg.emplace<HandleTag>(e);
  reg.emplace<TransformEditHandleTag>(e);
  reg.emplace<HandleCanBeClickedTag>(e);
  reg.emplace<TransformEditMainHandleTag>(e);
  reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{0});
  return e;
}

// Runs on a handle that may come from an earlier pass, so each branch has to undo what the other
// one left behind.
void configureMainHandle(ecs::Registry& reg, ecs::Entity main, bool movable) {
  if (movable) {
    ecs::setTag<DragHandleTag>(reg, main, true);
    ecs::setTag<ElementMoveHandleTag>(reg, main, true);
    reg.emplaceOrReplace<HandleCursorType>(main, HandleCursorType{CursorType::Move});
    return;
  }
  reg.remove<DragHandleTag>(main);
  reg.remove<ElementMoveHandleTag>(main);
  reg.remove<HandleCursorType>(main);
  // Movability can end in the middle of a snapped drag. The running snapping tag is then traded
  // for FinishSnappingTag, so that the snapping is ended and not just dropped.
  if (reg.allOf<snapping::PositionSnappingTag>(main)) {
    reg.remove<snapping::PositionSnappingTag>(main);
    ecs::setTag<snapping::FinishSnappingTag>(reg, main, true);
  }
}

// Needs a non-empty list: the first block supplies the size and the scene for all of them. The
// locked and borrowed fields are not filled here; the caller sets them afterwards.
HandleMeasures measure(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                       std::vector<ecs::Entity> blocks, const TransformEditModes& modes, bool touch) {
  const auto& reg = entities.registry;
  HandleMeasures m;
  m.blocks = std::move(blocks);
  m.modes = modes;
  m.touch = touch;
  m.pixelRatio = rootPixelRatio(entities);
  const ecs::Entity first = m.blocks.front();
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(first);
  const auto* world = reg.tryGet<scene::LocalToWorld>(first);
  const glm::vec2 size = frame != nullptr ? glm::vec2(frame->dimensions.x, frame->dimensions.y) : glm::vec2(0.0f);
  const ecs::Entity sceneBlock = scene::getSceneOf(entities, first);
  const glm::mat4 camera = scene::getCameraMatrix(entities, sceneBlock, ecs::nullEntity);
  // With w = 0 the x unit vector ignores translation, so its length after both matrices is the
  // scale alone. Both sides use this one factor: a 100 by 10 frame at scale 2 gives 200 by 20,
  // which the floor of 25 raises to 200 by 25.
  const glm::vec4 axis = camera * ((world != nullptr ? world->value : glm::mat4(1.0f)) * glm::vec4(1, 0, 0, 0));
  const float scale = glm::length(glm::vec2(axis));
  m.hitSize = glm::max(size * scale, glm::vec2(25.0f));
  m.hasFrame = frame != nullptr;
  if (m.hasFrame) {
    const ecs::Entity cam = scene::findCameraOfScene(entities, sceneBlock);
    const auto* c = cam != ecs::nullEntity ? reg.tryGet<db::Camera>(cam) : nullptr;
    m.zoomSize = size * (c != nullptr ? c->zoomLevel : 1.0f);
  }
  m.strokeWidth = touch ? 2.0f : 1.5f;
  m.fillColor = settings.handleFillColor;
  // The placeholder colour needs exactly one block; a multi-selection keeps the ordinary highlight
  // even if its first block is a placeholder.
  m.accentColor = m.blocks.size() == 1 && reg.allOf<db::IsPlaceholderTag>(first) ? settings.placeholderHighlightColor
                                                                                 : settings.highlightColor;
  const auto* drags = reg.findStorage<DragState>();
  m.dragInProgress = drags != nullptr && !drags->empty();
  return m;
}

// Brings an existing icon up to date with the current measures. The hit area follows the input
// kind while the drawn circle does not: at pixel ratio 2 a touch icon is hit within 64 but drawn
// at 48.
void restyleIcon(ecs::Registry& reg, ecs::Entity e, const HandleMeasures& m, bool visibleWhileDragging) {
  const float hit = (m.touch ? 32.0f : 24.0f) * m.pixelRatio;
  // The dragged icon stays highlighted. Hover counts only while nothing is dragged, so an icon
  // passed over during a drag does not light up.
  const bool highlighted = reg.allOf<DragState>(e) || (reg.allOf<HoveredHandleTag>(e) && !m.dragInProgress);
  reg.emplaceOrReplace<HandleScreenDimensions>(e, HandleScreenDimensions{glm::vec2(hit)});
  reg.remove<HandleInvisibleTag>(e);
  if (reg.allOf<scene::HandleStyle>(e)) {
    reg.patch<scene::HandleStyle>(e, [&](scene::HandleStyle& s) {
      s.size = glm::vec2(24.0f * m.pixelRatio);
      s.strokeWidth = m.strokeWidth;
      s.fillColor = highlighted ? m.accentColor : m.fillColor;
      s.strokeColor = s.iconColor = highlighted ? m.fillColor : m.accentColor;
      s.dropShadow = highlighted;
    });
  }
  // During a drag the icons that are not highlighted disappear. The tag was removed above, so this
  // emplace never meets an existing one.
  if (m.dragInProgress && !highlighted && !visibleWhileDragging) reg.emplace<HandleInvisibleTag>(e);
}

// Creates a new icon on every call; the check for an existing one is up to syncIcons. The icon
// starts in its unhighlighted colours and without a position, which the handle sync writes.
template <typename Tag>
void ensureIcon(ecs::Registry& reg, const HandleMeasures& m, int order, CursorType cursor, const char* icon) {
  const float hit = (m.touch ? 32.0f : 24.0f) * m.pixelRatio;
  const ecs::Entity e = reg.create();
  reg.emplace<HandleTag>(e);
  reg.emplace<TransformEditHandleTag>(e);
  reg.emplace<Tag>(e);
  reg.emplace<DragHandleTag>(e);
  reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{order});
  reg.emplace<HandleCursorType>(e, HandleCursorType{cursor});
  reg.emplace<HandleScreenDimensions>(e, HandleScreenDimensions{glm::vec2(hit)});
  scene::HandleStyle style;
  style.shape = scene::HandleShape::Circle;
  style.size = glm::vec2(24.0f * m.pixelRatio);
  style.fillColor = m.fillColor;
  style.strokeColor = style.iconColor = m.accentColor;
  style.strokeWidth = m.strokeWidth;
  style.reserved = 4;
  style.iconUri = icon;
  reg.emplace<scene::HandleStyle>(e, std::move(style));
}

}  // namespace

namespace {

// The wanted flags decide whether an icon is created or restyled, moveShown whether an existing
// move icon is visible. A wanted move icon can therefore exist hidden.
struct IconDecision {
  bool rotationWanted = false;
  bool moveWanted = false;
  bool moveShown = false;
};

// Tells whether the frame leaves too little room to grab it between its handles. With a mouse,
// pixel ratio 1 and unlocked transform handles, r is max(17.5, 19.5) = 19.5. The frame is then
// small if one side is under 27 or both are under 46.5: 40 by 40 is small, 40 by 60 is not.
bool isSmall(const HandleMeasures& m, bool transformLikeUnlocked) {
  const float p = m.pixelRatio;
  const float a = (m.touch ? 22.0f : 16.0f) * p + m.strokeWidth;
  const float g = (transformLikeUnlocked ? (m.touch ? 11.0f : 9.0f) : (m.touch ? 32.0f : 19.0f)) * p;
  const float r = std::max(a, 2.0f * g + m.strokeWidth);
  const float margin = (m.touch ? 7.0f : 2.0f) * p;
  const float min = 25.0f * p;
  const glm::vec2 h = m.hitSize;
  return h.x - margin < min || h.y - margin < min || (h.x - r - margin < min && h.y - r - margin < min);
}

// The move icon is shown only beside a rotation icon, and then either because the settings keep it
// visible or because the frame is small. The early return leaves moveShown false; syncIcons still
// shows the icon in text mode through moveInText.
IconDecision decideIcons(const HandleMeasures& m, const EditPermissions& may, bool moveInText, bool rotateInText) {
  IconDecision d;
  const auto& modes = m.modes;
  d.moveWanted = (modes.transform || moveInText) && !modes.cropContain && modes.moveEnabled && may.move;
  if (!(modes.transformLike || rotateInText) || modes.cropContain) return d;
  d.rotationWanted = may.rotate && modes.rotateEnabled;
  d.moveShown = d.moveWanted && d.rotationWanted;
  if (d.moveShown && !modes.moveVisible) d.moveShown = isSmall(m, modes.transformLike && !m.locked);
  return d;
}

// Creates or restyles the icons but removes none; update has already destroyed the kinds that are
// not permitted.
void syncIcons(ecs::Registry& reg, const HandleMeasures& m, const IconDecision& d, bool moveInText) {
  const bool animating = false;
  if (d.rotationWanted) {
    if (reg.storage<ElementRotationHandleTag>().empty()) {
      ensureIcon<ElementRotationHandleTag>(reg, m, 5, CursorType::Rotate, kRotateIcon);
    } else {
      std::vector<ecs::Entity> all(reg.storage<ElementRotationHandleTag>().begin(),
                                   reg.storage<ElementRotationHandleTag>().end());
      for (const ecs::Entity e : all) {
        restyleIcon(reg, e, m, false);
        reg.remove<db::HiddenTag>(e);
      }
    }
  }
  if (!d.moveWanted) return;
  std::vector<ecs::Entity> icons;
  for (const ecs::Entity e : reg.view<ElementMoveHandleTag>(ecs::exclude<TransformEditMainHandleTag>)) icons.push_back(e);
  // A fresh move icon gets no HiddenTag here. Whether it stays visible is settled when
  // placeIconsByMode places it.
  if (icons.empty()) {
    ensureIcon<ElementMoveHandleTag>(reg, m, 6, CursorType::Move, kMoveIcon);
    return;
  }
  for (const ecs::Entity e : icons) {
    restyleIcon(reg, e, m, animating);
    ecs::setTag<db::HiddenTag>(reg, e, !((d.moveShown && m.modes.transform) || moveInText));
  }
}

}  // namespace

void TransformEditHandleSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  std::vector<ecs::Entity> blocks = collectEditList(entities, true);
  // Without blocks, or during a multi-touch gesture or a drag selection, the main handle goes as
  // well, so nothing is left to grab.
  if (blocks.empty() || !reg.storage<MultiTouchGestureActiveTag>().empty() ||
      !reg.storage<DragSelectionActiveTag>().empty()) {
    destroyAllHolding<TransformEditHandleTag>(entities);
    return;
  }
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const auto& state = getSingletonComponent<EditorState>(main);
  const auto& input = getSingletonComponent<inputs::InputState>(main);
  const TransformEditModes modes = readTransformEditModes(state.editMode, settings, entities, blocks.front());
  const bool moveInText = modes.text && modes.moveVisible;
  const bool resizeInText = modes.text && modes.resizeAlways;
  const bool scaleInText = modes.text && modes.scaleAlways;
  const bool rotateInText = modes.text && modes.rotateAlways;
  // Text mode with none of its handles switched on ends here, again without a main handle.
  if (!modes.transformLike && !modes.cropContain && !moveInText && !resizeInText && !scaleInText && !rotateInText) {
    destroyAllHolding<TransformEditHandleTag>(entities);
    return;
  }
  EditPermissions may = readEditPermissions(entities, settings, blocks);
  const bool pageDrag = inputs::isMarqueeMoveOverrideActive(settings, input);
  // The marquee override lets an unlocked page be dragged without the move permission.
  // TransformEditSystem lifts the permission in the same way; if only one of them did, the handle
  // and the edit would disagree. It has to happen before the main handle is configured.
  if (modes.transform && !may.locked && pageDrag && reg.allOf<db::PageRef>(blocks.front())) may.move = true;
  const ecs::Entity mainHandle = ensureMainHandle(reg);
  configureMainHandle(reg, mainHandle, modes.transform && may.move);
  const bool active = !may.locked && (modes.transformLike || modes.cropContain || moveInText || resizeInText ||
                                      scaleInText || rotateInText);
  // Only the visible handles go here. The main handle stays, so a block whose handles are hidden
  // can still be dragged as a whole if it may move.
  if (!active || reg.allOf<selection::HideHandlesAndOutline>(blocks.front()) || !(may.move || may.resize || may.rotate)) {
    destroyAllHolding<ElementResizeHandleTag>(entities);
    destroyAllHolding<ElementRotationHandleTag>(entities);
    destroyMoveIcons(entities);
    return;
  }
  // Each kind is checked by itself, so losing one permission leaves the other handles alive. In
  // crop-contain mode the resize handles can stay without the mode being transform-like.
  const bool keepResize = may.resize && (modes.transformLike || modes.cropContain || resizeInText || scaleInText);
  if (!keepResize) destroyAllHolding<ElementResizeHandleTag>(entities);
  if (!(may.rotate && (modes.transformLike || rotateInText))) destroyAllHolding<ElementRotationHandleTag>(entities);
  if (!(may.move && (modes.transform || moveInText))) destroyMoveIcons(entities);
  // The list is moved into the measures; from here on the blocks are read from m.blocks.
  HandleMeasures m = measure(entities, settings, std::move(blocks), modes, inputs::isTouchInput(input));
  m.locked = may.locked;
  m.borrowed = may.borrowed;
  if (keepResize) syncResizeHandles(entities, settings, m);
  syncIcons(reg, m, decideIcons(m, may, moveInText, rotateInText), moveInText);
  const ecs::Entity first = m.blocks.front();
  const auto groups = db::DesignBlockUtils::getAncestors(first, entities);
  // The ancestors run from the nearest group outwards, so back() is the outermost one. A move of
  // that group hides the handles of a block inside it too.
  const bool moving = reg.allOf<PositionIsBeingEditedTag>(first) ||
                      (!groups.empty() && reg.allOf<PositionIsBeingEditedTag>(groups.back()));
  if (!moving) return;
  // Has to stay last: restyleIcon clears HandleInvisibleTag in each pass, and icons created in
  // this pass need the tag as well.
  for (const ecs::Entity e : reg.view<DragHandleTag>()) ecs::setTag<HandleInvisibleTag>(reg, e, true);
}

}  // namespace qor::editor
