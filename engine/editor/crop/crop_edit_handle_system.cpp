/*
 * Brings the crop handles in the scene registry into line with what the cropped block needs now. A
 * pass gathers its sizes, colours and drag state in a Run, then builds maps from relative position
 * to look for the frame and the scale handles. updateExisting restyles the handles whose position
 * is in a map, takes those entries out and destroys the other handles of that kind. What is left
 * in the maps is missing and gets created, so the reconciling has to run before the creation.
 */
#include "engine/editor/crop/crop_edit_handle_system.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/allowed_interactions.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/editor/transform/resize_handles.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using CropKey = std::pair<float, float>;

// The screen sizes of the crop handles for touch or mouse input, times the
// pixel ratio.
struct CropHandleSizes {
  // bracket, bar and circle are drawn sizes, the Hit members are the sizes of the areas that take
  // the pointer. overlap lengthens the hit area of an edge, and margin is extra room a side must
  // have before its bar is shown.
  float bracket, bar, circle, stroke, cornerHit, edgeHit, scaleHit, overlap, margin;
};

// Touch sizes are larger than the mouse's: at a pixel ratio of 2 a corner takes hits over 64 units
// for touch and over 38 for the mouse.
CropHandleSizes cropHandleSizes(bool touch, float u) {
  return touch ? CropHandleSizes{22 * u, 22 * u, 11 * u, 2 * u, 32 * u, 32 * u, 34 * u, 7 * u, 25 * u}
               : CropHandleSizes{16 * u, 16 * u, 9 * u, 1.5f * u, 19 * u, 16 * u, 19 * u, 0.5f * u, 25 * u};
}

// An entry that is not shown still gets a handle entity. It is only tagged invisible, so it can
// still be hovered and then lights up.
struct FrameEntry {
  scene::HandleStyle style;
  bool shown = false;
};

// Holds a reference to the registry, so a Run is meant for a single update and is not kept.
struct Run {
  ecs::Registry& reg;
  CropHandleSizes s;
  float u = 1.0f;
  glm::vec2 screen{0.0f};  // the block's size on screen, estimated by the zoom
  types::Color fill;
  types::Color stroke;
  // True while an entity of the scene registry carries DragState, whatever kind of handle it is.
  bool dragging = false;
};

scene::HandleStyle baseStyle(const Run& r, scene::HandleShape shape, glm::vec2 size) {
  scene::HandleStyle style;
  style.shape = shape;
  style.size = size;
  style.fillColor = r.fill;
  style.strokeColor = r.stroke;
  style.strokeWidth = r.s.stroke;
  style.reserved = 4;
  return style;
}

// Keys are fractions of the frame, (0, 0) to (1, 1). The corner (1, 1) is shown at every size, so
// a tiny frame can still be resized. With a mouse at pixel ratio 1, cornerRoom is 2 * 19 + 1.5 =
// 39.5: the corners (0, 1) and (1, 0) need both sides that long, while (0, 0) needs one side of at
// least 64.5.
std::map<CropKey, FrameEntry> wantedFrameHandles(const Run& r, bool aspectLocked) {
  const CropHandleSizes& s = r.s;
  const float W = r.screen.x;
  const float H = r.screen.y;
  scene::HandleStyle corner = baseStyle(r, scene::HandleShape::CornerBracket, glm::vec2(s.bracket));
  corner.bracketThickness = 5.0f * r.u;
  const float cornerRoom = 2.0f * s.cornerHit + s.stroke;
  std::map<CropKey, FrameEntry> wanted;
  wanted[{1.0f, 1.0f}] = {corner, true};
  const bool sides = W >= cornerRoom && H >= cornerRoom;
  wanted[{0.0f, 1.0f}] = {corner, sides};
  wanted[{1.0f, 0.0f}] = {corner, sides};
  wanted[{0.0f, 0.0f}] = {corner, W - s.margin >= cornerRoom || H - s.margin >= cornerRoom};
  // With the aspect locked the bars are left out of the map, which makes updateExisting destroy
  // the ones left from an unlocked state.
  if (aspectLocked) return wanted;
  scene::HandleStyle bar = baseStyle(r, scene::HandleShape::Rectangle, glm::vec2(s.bar, 5.0f * r.u));
  bar.cornerRadius = 3.0f * r.u;
  // A bar needs room for two hit areas, the stroke and the margin: with a mouse at pixel ratio 1
  // the side must be longer than 25 + 32 + 1.5 = 58.5.
  const bool horizontal = s.margin < W - 2.0f * s.edgeHit - s.stroke;
  const bool vertical = s.margin < H - 2.0f * s.edgeHit - s.stroke;
  wanted[{0.5f, 0.0f}] = {bar, horizontal};
  wanted[{0.5f, 1.0f}] = {bar, horizontal};
  wanted[{1.0f, 0.5f}] = {bar, vertical};
  wanted[{0.0f, 0.5f}] = {bar, vertical};
  return wanted;
}

// Measures the content, not the frame: a scaleX of 1.5 on a 10 wide frame gives 15, below the
// mouse's 19, so only (1, 1) stays shown. The absolute value lets negative scales count by their
// size.
std::map<CropKey, bool> wantedScaleHandles(const Run& r, const types::Crop& crop) {
  const bool roomy = r.s.scaleHit <= std::abs(crop.scaleX * r.screen.x) && r.s.scaleHit <= std::abs(crop.scaleY * r.screen.y);
  return {{{0.0f, 0.0f}, roomy}, {{0.0f, 1.0f}, roomy}, {{1.0f, 0.0f}, roomy}, {{1.0f, 1.0f}, true}};
}

// A dragged handle stays lit wherever the pointer is. Hovering lights a handle only while nothing
// is dragged, so passing over others during a drag has no effect.
bool cropHandleLit(const Run& r, ecs::Entity handle) {
  return r.reg.allOf<DragState>(handle) || (r.reg.allOf<HoveredHandleTag>(handle) && !r.dragging);
}

// Sorting order, visibility and the highlight's colours, shared by both
// kinds of handles.
void applyVisibility(const Run& r, ecs::Entity handle, scene::HandleStyle style, bool shown, int order) {
  const bool lit = cropHandleLit(r, handle);
  r.reg.emplaceOrReplace<HandleSortingOrder>(handle, HandleSortingOrder{order});
  // Two cases hide a handle: it lacks room and is not lit, or another handle is being dragged. The
  // dragged one stays visible even if the frame shrinks below its limit.
  ecs::setTag<HandleInvisibleTag>(r.reg, handle, (!shown && !lit) || (r.dragging && !r.reg.allOf<DragState>(handle)));
  // The highlight swaps the fill and stroke colours set by baseStyle.
  style.fillColor = lit ? r.stroke : r.fill;
  style.strokeColor = lit ? r.fill : r.stroke;
  style.dropShadow = lit;
  r.reg.emplaceOrReplace<scene::HandleStyle>(handle, std::move(style));
}

// The hit area of an edge has its length along the edge in x, also for the edges at x = 0 and x =
// 1. For a 200 wide frame with a mouse at pixel ratio 1 it is max(17.5, 200 - 19 + 1) = 182 by 16.
// The maximum keeps short edges from getting a tiny or negative length.
void configureFrameHandle(const Run& r, ecs::Entity handle, const FrameEntry& entry) {
  const glm::vec2 at = r.reg.get<RelativeCropHandlePosition>(handle).value;
  const bool edge = isCentred(at.x) || isCentred(at.y);
  const float length = isCentred(at.x) ? r.screen.x : r.screen.y;
  const glm::vec2 hit = edge ? glm::vec2(std::max(r.s.edgeHit + r.s.stroke, length - r.s.scaleHit + 2.0f * r.s.overlap),
                                         r.s.edgeHit)
                             : glm::vec2(r.s.cornerHit);
  r.reg.emplaceOrReplace<HandleScreenDimensions>(handle, HandleScreenDimensions{hit});
  r.reg.emplaceOrReplace<HandleCursorType>(handle, HandleCursorType{CursorType::Resize});
  // Shown frame handles rank over shown scale handles (4). Hidden ones drop below those but stay
  // over the move handle (1), and corners rank over edges in both cases.
  const int order = entry.shown ? (edge ? 5 : 6) : (edge ? 2 : 3);
  applyVisibility(r, handle, entry.style, entry.shown, order);
}

void configureScaleHandle(const Run& r, ecs::Entity handle, bool shown) {
  r.reg.emplaceOrReplace<HandleScreenDimensions>(handle, HandleScreenDimensions{glm::vec2(r.s.scaleHit)});
  r.reg.emplaceOrReplace<HandleCursorType>(handle, HandleCursorType{CursorType::Resize});
  // A hidden scale handle gets 0, below the move handle's 1, so that the two do not tie.
  applyVisibility(r, handle, baseStyle(r, scene::HandleShape::Circle, glm::vec2(r.s.circle)), shown, shown ? 4 : 0);
}

// Compares floats exactly. This works because createCropHandle copies the map's key unchanged into
// the component, and 0, 0.5 and 1 have exact float values.
CropKey keyOf(const ecs::Registry& reg, ecs::Entity handle) {
  const glm::vec2 v = reg.get<RelativeCropHandlePosition>(handle).value;
  return {v.x, v.y};
}

// Restyles the existing handles of a kind whose position is still wanted
// (taking it from `wanted`) and destroys the others.
template <typename Kind, typename Wanted, typename Configure>
void updateExisting(entities::SceneEntitiesService& entities, Wanted& wanted, Configure configure) {
  auto& reg = entities.registry;
  // The entities are copied first, since the second loop adds components and destroys entities,
  // which must not happen while the view is walked.
  std::vector<ecs::Entity> existing;
  for (const ecs::Entity e : reg.view<Kind, RelativeCropHandlePosition>()) existing.push_back(e);
  for (const ecs::Entity e : existing) {
    const auto it = wanted.find(keyOf(reg, e));
    if (it == wanted.end()) {
      entities.destroyEntity(e);
      continue;
    }
    configure(e, it->second);
    // Taking the entry out marks the position as served. A second handle at the same position then
    // finds nothing and is destroyed.
    wanted.erase(it);
  }
}

// Sets only the tags and the position. A configure function must follow to give the handle its
// style, hit size, cursor and order, and it reads the position stored here.
template <typename Kind>
ecs::Entity createCropHandle(ecs::Registry& reg, CropKey at) {
  const ecs::Entity e = reg.create();
  reg.emplace<HandleTag>(e);
  reg.emplace<DragHandleTag>(e);
  reg.emplace<Kind>(e);
  reg.emplace<RelativeCropHandlePosition>(e, RelativeCropHandlePosition{{at.first, at.second}});
  return e;
}

// Stricter than findCropBlock: the block must also have a SceneRef, which prepareRun reads without
// a check, and must not be marked for destruction. The first match is enough, as update has
// already made sure that a single visible block is selected.
ecs::Entity findCroppedBlock(ecs::Registry& reg) {
  for (const ecs::Entity e : reg.view<selection::SelectedTag, scene::SceneRef>(
           ecs::exclude<db::HiddenTag, entities::EntityDestroyTag>)) {
    return e;
  }
  return ecs::nullEntity;
}

Run prepareRun(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
               const inputs::InputState& input, ecs::Entity block) {
  auto& reg = entities.registry;
  Run r{reg, {}, rootPixelRatio(entities)};
  // Needs r.u, which is set in the line before.
  r.s = cropHandleSizes(inputs::isTouchInput(input), r.u);
  const ecs::Entity camera = scene::findCameraOfScene(entities, reg.get<scene::SceneRef>(block).value);
  // Without a valid camera the zoom counts as 1. A 300 by 200 frame at zoom 0.5 gives a screen
  // size of 150 by 100; without a frame the size stays 0 and only the (1, 1) handles are shown.
  const float zoom = reg.valid(camera) && reg.allOf<db::Camera>(camera) ? reg.get<db::Camera>(camera).zoomLevel : 1.0f;
  if (const auto* frame = reg.tryGet<db::DesignBlockFrame>(block)) {
    r.screen = glm::vec2(frame->dimensions.x, frame->dimensions.y) * zoom;
  }
  r.fill = settings.handleFillColor;
  r.stroke = reg.allOf<db::IsPlaceholderTag>(block) ? settings.placeholderHighlightColor : settings.highlightColor;
  const auto* dragged = reg.findStorage<DragState>();
  r.dragging = dragged != nullptr && !dragged->empty();
  return r;
}

}  // namespace

void CropEditHandleSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  if (!getCropEditBlock(getSingletonComponent<EditorState>(main), entities)) return;
  auto& reg = entities.registry;
  const ecs::Entity block = findCroppedBlock(reg);
  if (block == ecs::nullEntity) return;
  ecs::setTag<CropEditTag>(reg, block, true);
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const Run r = prepareRun(entities, settings, getSingletonComponent<inputs::InputState>(main), block);
  const auto* mode = reg.tryGet<types::ContentFillMode>(block);
  // A block without a fill mode counts as not contained and can get handles.
  const bool notContained = mode == nullptr || *mode != types::ContentFillMode::Contain;
  const db::AllowedInteractions may = db::DesignBlockUtils::getAllowedInteractions(entities, settings, block);
  const bool frameWanted = notContained && may.resize && !reg.allOf<db::FixedSizeTag>(block);
  const bool scaleWanted = notContained && may.crop && db::DesignBlockUtils::isCroppable(entities, block);
  const bool locked = reg.allOf<db::PageTag>(block) ? settings.page.restrictResizeInteractionToFixedAspectRatio
                                                     : reg.allOf<db::FixedAspectRatioTag>(block);
  // The maps stay empty when the handles are not wanted, and updateExisting then destroys all
  // handles of that kind.
  std::map<CropKey, FrameEntry> frames;
  if (frameWanted) frames = wantedFrameHandles(r, locked);
  std::map<CropKey, bool> scales;
  if (scaleWanted) scales = wantedScaleHandles(r, cropOf(reg, block));
  updateExisting<InnerCropHandleTag>(entities, frames, [&](ecs::Entity e, const FrameEntry& f) { configureFrameHandle(r, e, f); });
  updateExisting<OuterCropHandleTag>(entities, scales, [&](ecs::Entity e, bool shown) { configureScaleHandle(r, e, shown); });
  const auto* moves = reg.findStorage<CropMoveHandleTag>();
  // The move handle follows the same permission as the scale handles. It has no position key, so
  // it is kept or created as a single entity instead of going through a map.
  if (!scaleWanted) {
    destroyAllWith<CropMoveHandleTag>(entities);
  } else if (moves == nullptr || moves->empty()) {
    const ecs::Entity e = reg.create();
    reg.emplace<HandleTag>(e);
    reg.emplace<DragHandleTag>(e);
    reg.emplace<CropMoveHandleTag>(e);
    reg.emplace<HandleSortingOrder>(e, HandleSortingOrder{1});
    reg.emplace<HandleCursorType>(e, HandleCursorType{CursorType::Move});
  }
  if (settings.controlGizmo.showCropHandles) {
    for (const auto& [at, entry] : frames) configureFrameHandle(r, createCropHandle<InnerCropHandleTag>(reg, at), entry);
  }
  if (settings.controlGizmo.showCropScaleHandles) {
    for (const auto& [at, shown] : scales) configureScaleHandle(r, createCropHandle<OuterCropHandleTag>(reg, at), shown);
  }
}

}  // namespace qor::editor
