/*
 * Rebuilds the crop overlay from the selected block's current state on each update in crop mode. A
 * measuring step turns the block's frame, crop, world and camera matrices into a Placement, and
 * the placing functions combine it with what the handle entities hold and write the results back
 * to them as components. Frame handles have to be placed before scale handles, because the latter
 * are tested against the former's new positions. Grid lines are destroyed and created anew, while
 * the handles must already exist.
 */
#include "engine/editor/crop/crop_handle_sync_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/editor/transform/resize_handles.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
constexpr float kCropPi = std::numbers::pi_v<float>;

// The block's frame and content as the screen shows them.
struct Placement {
  glm::mat4 frame{1.0f};    // block-local to screen
  glm::mat4 content{1.0f};  // content-local to screen
  glm::vec3 size{0.0f};
  types::Crop crop;
  // Unit directions of the axes on screen; handles are pushed outward along them by a distance
  // that does not grow with the zoom.
  glm::vec2 frameX{1.0f, 0.0f}, frameY{0.0f, 1.0f};
  glm::vec2 contentX{1.0f, 0.0f}, contentY{0.0f, 1.0f};
  float contentAngle = 0.0f;
  // The root pixel ratio, which multiplies the handle offsets: at 2, an offset of 7 becomes 14.
  float u = 1.0f;
  bool touch = false;
  bool dragging = false;

  // r runs from 0 to 1 across the block, so (0.5, 0.5) is the centre and (1, 1) the corner
  // opposite the origin.
  glm::vec2 onFrame(glm::vec2 r) const { return glm::vec2(frame * glm::vec4(r.x * size.x, r.y * size.y, 0.0f, 1.0f)); }
  glm::vec2 onContent(glm::vec2 r) const {
    return glm::vec2(content * glm::vec4(r.x * size.x, r.y * size.y, 0.0f, 1.0f));
  }
};

// glm stores columns, so m[0] is the image of the local x axis and its direction is the rotation.
// A mirrored x axis adds half a turn.
float angleOf(const glm::mat4& m) { return std::atan2(m[0][1], m[0][0]); }

glm::vec2 axisX(float angle) { return {std::cos(angle), std::sin(angle)}; }
glm::vec2 axisY(float angle) { return {-std::sin(angle), std::cos(angle)}; }

// T has to be named at the call, since it cannot be deduced from decltype(T::value).
template <typename T>
void placeCropValue(ecs::Registry& reg, ecs::Entity e, const decltype(T::value)& value) {
  reg.emplaceOrReplace<T>(e, T{value});
}

// Sets the tag but does not clear it. The handle being dragged is recognised by its own DragState
// and is left alone.
void hideWhileAnotherIsDragged(ecs::Registry& reg, const Placement& p, ecs::Entity e) {
  if (p.dragging && !reg.allOf<DragState>(e)) ecs::setTag<HandleInvisibleTag>(reg, e, true);
}

void placeMoveHandle(ecs::Registry& reg, const Placement& p) {
  const auto* moves = reg.findStorage<CropMoveHandleTag>();
  if (moves == nullptr || moves->empty()) return;
  const ecs::Entity e = *moves->begin();
  // The length of the x column is the frame's scale on screen, used here for both axes. At k = 2,
  // a block 200 wide with scaleX 1.5 gets a move handle 600 wide; abs keeps the dimensions
  // positive for a mirrored crop.
  const float k = glm::length(glm::vec2(p.frame[0]));
  placeCropValue<HandleScreenPosition>(reg, e, glm::vec2(p.content * glm::vec4(p.size * 0.5f, 1.0f)));
  placeCropValue<HandleScreenDimensions>(reg, e,
                                glm::vec2(k * p.size.x * std::abs(p.crop.scaleX), k * p.size.y * std::abs(p.crop.scaleY)));
  placeCropValue<HandleScreenRotation>(reg, e, p.contentAngle);
}

// The input area's offset and the base rotation of a frame handle's shape.
void shapeOffsets(const Placement& p, scene::HandleShape shape, glm::vec2 r, glm::vec2 n, glm::vec2& offset,
                  float& base) {
  // Negative, so that multiplied by the outward vector n it shifts the input area towards the
  // inside of the frame. Rectangles, and circles on an edge under touch, are shifted outward
  // instead.
  const float inset = (p.touch ? -4.0f : -5.5f) * p.u;
  const bool edge = isCentred(r.x) || isCentred(r.y);
  switch (shape) {
    case scene::HandleShape::Rectangle:
      offset = (p.touch ? 7.0f : 0.5f) * p.u * n;
      base = kCropPi / 2.0f;
      break;
    case scene::HandleShape::Circle:
      offset = edge ? (p.touch ? 7.0f * p.u * n : glm::vec2(0.0f)) : inset * n;
      base = edge ? 0.0f : kCropPi / 4.0f;
      break;
    case scene::HandleShape::CornerBracket:
      offset = inset * n;
      base = 3.0f * kCropPi / 4.0f;
      break;
    default:
      offset = glm::vec2(0.0f);
      base = 0.0f;
      break;
  }
}

void placeFrameHandles(ecs::Registry& reg, const Placement& p) {
  // The entities are collected first so that adding components and tags below does not happen
  // while the view is being iterated.
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<InnerCropHandleTag, RelativeCropHandlePosition, scene::HandleStyle>()) {
    handles.push_back(e);
  }
  for (const ecs::Entity e : handles) {
    const glm::vec2 r = reg.get<RelativeCropHandlePosition>(e).value;
    const glm::vec2 d = r - glm::vec2(0.5f);
    // Doubling d gives one unit outward for an edge handle and the sum of both axes for a corner:
    // r = (1, 0.5) yields frameX, while r = (1, 1) yields frameX + frameY, about 1.41 long.
    const glm::vec2 n = 2.0f * d.x * p.frameX + 2.0f * d.y * p.frameY;
    const glm::vec2 at = p.onFrame(r);
    placeCropValue<HandleScreenPosition>(reg, e, at);
    placeCropValue<HandleRenderScreenPosition>(reg, e, at + 0.5f * p.u * n);
    glm::vec2 offset;
    float base = 0.0f;
    shapeOffsets(p, reg.get<scene::HandleStyle>(e).shape, r, n, offset, base);
    placeCropValue<HandleInputAreaScreenPosition>(reg, e, at + offset);
    // d is not multiplied by the block's size, so in an unrotated frame the corner (1, 1) gives 45
    // degrees whatever the frame's proportions. The zero w keeps the translation out.
    const glm::vec2 c{p.frame * glm::vec4(d, 0.0f, 0.0f)};
    const float cursor = std::atan2(c.y, c.x);
    placeCropValue<HandleCursorRotation>(reg, e, cursor);
    placeCropValue<HandleScreenRotation>(reg, e, base + cursor);
    hideWhileAnotherIsDragged(reg, p, e);
  }
}

// Whether a scale handle at `at` would cover a frame handle.
bool coversFrameHandle(ecs::Registry& reg, glm::vec2 at) {
  for (const ecs::Entity f : reg.view<InnerCropHandleTag, HandleScreenPosition, scene::HandleStyle>()) {
    const scene::HandleStyle& style = reg.get<scene::HandleStyle>(f);
    // The shorter side sets the reach. A style of 10 by 20 with a stroke of 2 gives 0.8 * 12 =
    // 9.6, so a scale handle 9 away counts as covering and one 10 away does not.
    const float reach = 0.8f * std::min(style.size.x + style.strokeWidth, style.size.y + style.strokeWidth);
    if (glm::length(reg.get<HandleScreenPosition>(f).value - at) < reach) return true;
  }
  return false;
}

void placeScaleHandles(ecs::Registry& reg, const Placement& p) {
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<OuterCropHandleTag, RelativeCropHandlePosition>()) handles.push_back(e);
  for (const ecs::Entity e : handles) {
    const glm::vec2 r = reg.get<RelativeCropHandlePosition>(e).value;
    const glm::vec2 d = r - glm::vec2(0.5f);
    const glm::vec2 m = 2.0f * d.x * p.contentX + 2.0f * d.y * p.contentY;
    const glm::vec2 at = p.onContent(r);
    placeCropValue<HandleScreenPosition>(reg, e, at);
    placeCropValue<HandleRenderScreenPosition>(reg, e, at + 0.5f * p.u * m);
    placeCropValue<HandleScreenRotation>(reg, e, p.contentAngle);
    placeCropValue<HandleInputAreaScreenPosition>(reg, e, at + (p.touch ? 7.0f : 0.5f) * p.u * m);
    hideWhileAnotherIsDragged(reg, p, e);
    // A handle that is dragged, or hovered while nothing is dragged, is exempt from the covering
    // test; otherwise it could vanish under the pointer.
    const bool lit = reg.allOf<DragState>(e) || (reg.allOf<HoveredHandleTag>(e) && !p.dragging);
    if (!lit && coversFrameHandle(reg, at)) ecs::setTag<HandleInvisibleTag>(reg, e, true);
    const glm::vec2 c{p.content * glm::vec4(d, 0.0f, 0.0f)};
    placeCropValue<HandleCursorRotation>(reg, e, std::atan2(c.y, c.x));
  }
}

void makeGridLine(ecs::Registry& reg, ecs::Entity block, const types::Color& color, glm::vec2 from, glm::vec2 to) {
  const ecs::Entity e = reg.create();
  scene::LineGizmo line;
  line.start = from;
  line.end = to;
  line.width = 1.0f;
  line.color = color;
  line.isSegment = true;
  line.antiAlias = true;
  line.dashed = false;
  reg.emplace<scene::LineGizmo>(e, line);
  // Both the next update and the cleanup of the crop mode find the line by this tag to destroy it.
  reg.emplace<CropEditGizmoTag>(e);
  reg.emplace<scene::GizmoParent>(e, scene::GizmoParent{block});
}

// The coordinates run from 0 to size in the block's own space, not on screen. In a frame 300 wide
// the upright lines stand at 99.9 and 199.8.
void drawCropGrid(ecs::Registry& reg, ecs::Entity block, const types::Color& color, glm::vec2 size) {
  const float third = 0.333f;
  const float twoThirds = 0.666f;
  makeGridLine(reg, block, color, {0.0f, third * size.y}, {size.x, third * size.y});
  makeGridLine(reg, block, color, {third * size.x, 0.0f}, {third * size.x, size.y});
  makeGridLine(reg, block, color, {0.0f, twoThirds * size.y}, {size.x, twoThirds * size.y});
  makeGridLine(reg, block, color, {twoThirds * size.x, 0.0f}, {twoThirds * size.x, size.y});
}

// Works for a block that is not laid out yet: without a frame the size stays zero, and without a
// world matrix the identity is used. The touch flag is not measured here and has to be set by the
// caller.
Placement measurePlacement(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const auto& reg = entities.registry;
  Placement p;
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(block);
  if (frame != nullptr) p.size = frame->dimensions;
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  p.frame = scene::getCameraMatrix(entities, scene::getSceneOf(entities, block), ecs::nullEntity) *
            (world != nullptr ? world->value : glm::mat4(1.0f));
  p.crop = cropOf(reg, block);
  // The crop placement is applied first and the frame's matrix second, so the content follows the
  // block's own movement and rotation.
  p.content = p.frame * designblocks::DesignBlockUtils::cropPlacement(p.crop, p.size.x, p.size.y);
  const float frameAngle = angleOf(p.frame);
  p.contentAngle = angleOf(p.content);
  p.frameX = axisX(frameAngle);
  p.frameY = axisY(frameAngle);
  p.contentX = axisX(p.contentAngle);
  p.contentY = axisY(p.contentAngle);
  p.u = rootPixelRatio(entities);
  const auto* dragged = reg.findStorage<DragState>();
  p.dragging = dragged != nullptr && !dragged->empty();
  return p;
}

}  // namespace

void CropHandleSyncSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& reg = entities.registry;
  // Comes before the early returns, so that the old grid also goes when the selection is empty or
  // the mode has changed.
  destroyAllWith<CropEditGizmoTag>(entities);
  const auto* selected = reg.findStorage<selection::SelectedTag>();
  if (selected == nullptr || selected->empty()) return;
  if (getSingletonComponent<EditorState>(main).editMode != kCropEditModeId) return;
  // With several blocks selected, the first one in the tag's storage is used.
  const ecs::Entity block = *selected->begin();
  Placement p = measurePlacement(entities, block);
  p.touch = inputs::isTouchInput(getSingletonComponent<inputs::InputState>(main));
  placeMoveHandle(reg, p);
  placeFrameHandles(reg, p);
  placeScaleHandles(reg, p);
  drawCropGrid(reg, block, getSingletonComponent<settings::QORSettings>(main).cropGridLineColor,
               glm::vec2(p.size.x, p.size.y));
}

}  // namespace qor::editor
