/*
 * Puts the handles on screen over the selection. It picks the multi-selection or a selected block,
 * projects its frame through the scene camera, and derives position, size and rotation of the
 * handles from that frame. In direct selection the frame of the nearest group can take its place,
 * except for the input areas of the main handle. The handles must already exist, and values are
 * written only when they differ from those held.
 */
#include "engine/editor/transform/transform_handle_sync.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/editor/transform/followed_frame.h"
#include "engine/editor/transform/main_handle_input_area.h"
#include "engine/editor/transform/resize_handles.h"
#include "engine/editor/transform/transform_edit_context.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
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
constexpr float kPi = std::numbers::pi_v<float>;

// A value that is already there stays: replacing it would tell its watchers
// of a change in every pass while the selection rests.
template <typename T>
void write(ecs::Registry& reg, ecs::Entity e, const decltype(T::value)& value) {
  if (const T* held = reg.tryGet<T>(e); held != nullptr && held->value == value) return;
  reg.emplaceOrReplace<T>(e, T{value});
}

// Places each resize handle from its relative position in the frame, where 0 and 1 are the edges
// and 0.5 the middle. u and v are the unit axes of the turned frame.
void placeResizeHandles(ecs::Registry& reg, const FollowedFrame& f, float p, bool touch) {
  const glm::vec2 u{std::cos(f.angle), std::sin(f.angle)};
  const glm::vec2 v{-std::sin(f.angle), std::cos(f.angle)};
  std::vector<ecs::Entity> handles;
  for (const ecs::Entity e : reg.view<TransformEditHandleTag, RelativeResizeHandlePosition, scene::HandleStyle>()) {
    handles.push_back(e);
  }
  for (const ecs::Entity e : handles) {
    const glm::vec2 r = reg.get<RelativeResizeHandlePosition>(e).value;
    const glm::vec2 at = f.point(r.x * f.w, r.y * f.h);
    // Maps the range 0 to 1 onto -1 to 1, so that it points away from the centre. The corner (1,
    // 0) gives (1, -1), the edge middle (1, 0.5) gives (1, 0), which pushes an edge handle along
    // one axis only.
    const glm::vec2 out = 2.0f * (r - glm::vec2(0.5f));
    const glm::vec2 outwards = out.x * u + out.y * v;
    write<HandleScreenPosition>(reg, e, at);
    // Only the drawn position is shifted, by half a unit times the pixel ratio along each outward
    // axis; HandleScreenPosition stays exactly on the frame.
    write<HandleRenderScreenPosition>(reg, e, at + 0.5f * p * outwards);
    const glm::vec2 k = f.direction(r.x - 0.5f, r.y - 0.5f);
    const float cursor = std::atan2(k.y, k.x);
    write<HandleCursorRotation>(reg, e, cursor);
    const bool edge = isCentred(r.x) || isCentred(r.y);
    // Turns the shape relative to the cursor angle. For a corner whose direction is (1, 1) the
    // cursor angle is a quarter of pi: a bracket there ends up at pi, a circle at half of pi. A
    // circle on an edge takes the cursor angle as it is.
    float offset = 0.0f;
    switch (reg.get<scene::HandleStyle>(e).shape) {
      case scene::HandleShape::Rectangle: offset = kPi / 2.0f; break;
      case scene::HandleShape::Circle: offset = edge ? 0.0f : kPi / 4.0f; break;
      case scene::HandleShape::CornerBracket: offset = 3.0f * kPi / 4.0f; break;
      default: break;
    }
    write<HandleScreenRotation>(reg, e, cursor + offset);
    // Touch moves the hit area 7 units outwards at pixel ratio 1, which leaves more of the block
    // free to grab. With a mouse the edges move by 0.5 and the corners stay in place.
    const float hitOffset = (touch ? 7.0f : (edge ? 0.5f : 0.0f)) * p;
    write<HandleInputAreaScreenPosition>(reg, e, at + hitOffset * outwards);
  }
}

}  // namespace

namespace {

// Holds the frame by reference, so it must not outlive it. The two gaps already include the pixel
// ratio.
struct IconPlacement {
  const FollowedFrame& f;
  float below;
  float side;
};

// Places every handle of the view below the frame: centred (0), left of a
// pair (-1) or right of it (+1); `show` false hides them.
template <typename Tag>
void placeIcons(ecs::Registry& reg, const IconPlacement& at, int slot, bool show) {
  std::vector<ecs::Entity> icons;
  // The exclusion matters for the move tag, which a movable main handle carries as well; it would
  // otherwise be placed or hidden like an icon.
  for (const ecs::Entity e : reg.view<Tag, scene::HandleStyle>(ecs::exclude<TransformEditMainHandleTag>)) {
    icons.push_back(e);
  }
  const FollowedFrame& f = at.f;
  const glm::vec2 bottom = f.point(f.w * 0.5f, f.h);
  // Both directions come from the frame, so the icons turn with it and stay at its bottom edge.
  // Normalizing keeps their distance independent of the frame's scale.
  const glm::vec2 down = glm::normalize(f.direction(0.0f, 1.0f));
  const glm::vec2 right = glm::normalize(f.direction(1.0f, 0.0f));
  for (const ecs::Entity e : icons) {
    if (!show) {
      if (!reg.allOf<db::HiddenTag>(e)) reg.emplace<db::HiddenTag>(e);
      continue;
    }
    const glm::vec2 size = reg.get<scene::HandleStyle>(e).size;
    // Computes the icon's centre. With a mouse at pixel ratio 1 and an icon of 24, it lies 12 + 16
    // = 28 below the edge; a pair sits 12 + 8 = 20 to either side, which leaves 16 between the two
    // circles.
    const glm::vec2 p = bottom + (size.y * 0.5f + at.below) * down +
                        static_cast<float>(slot) * (size.x * 0.5f + at.side) * right;
    write<HandleScreenPosition>(reg, e, p);
    write<HandleScreenOffsetFromElement>(reg, e, p - f.centre);
    reg.remove<db::HiddenTag>(e);
  }
}

// The counterpart of isSmall, worked out on the followed frame. With touch at pixel ratio 1 the
// reserve is 24, so both sides must reach 32 and at least one of them 56: 40 by 60 is roomy, 50 by
// 50 is not.
bool isRoomy(const FollowedFrame& f, float p, bool touch) {
  const float pad = (touch ? 7.0f : 2.0f) * p;
  const float gap = (touch ? 2.0f : 1.5f) * p;
  const float edge = (touch ? 22.0f : 16.0f) * p;
  const float corner = (touch ? 11.0f : 9.0f) * p;
  const float reserve = std::max(edge + gap, 2.0f * corner + gap);
  const float min = 25.0f * p;
  return f.size.x - pad >= min && f.size.y - pad >= min &&
         (f.size.x - reserve - pad >= min || f.size.y - reserve - pad >= min);
}

// Has the final say on which icons are visible, since placeIcons adds or removes HiddenTag for
// each one. Modes and permissions are read from the edit list even when the frame is that of a
// group. The list can be empty here, in which case the null entity stands for the first block.
void placeIconsByMode(ecs::Registry& reg, const entities::SceneEntitiesService& entities,
                      const settings::QORSettings& settings, const std::string& editMode, const FollowedFrame& f,
                      float p, bool touch) {
  const std::vector<ecs::Entity> blocks = collectEditList(entities, false);
  const TransformEditModes modes =
      readTransformEditModes(editMode, settings, entities, blocks.empty() ? ecs::nullEntity : blocks.front());
  const EditPermissions may = readEditPermissions(entities, settings, blocks);
  const bool textHandles = modes.text && settings.features.textEditModeTransformHandlesEnabled;
  const bool rotateShown = may.rotate && modes.rotateEnabled && !modes.cropContain &&
                           (modes.transform || textHandles || (modes.text && modes.rotateAlways));
  const bool pairing = !modes.cropContain && (modes.transform || (modes.text && modes.moveVisible));
  const IconPlacement at{f, (touch ? 30.0f : 16.0f) * p, 8.0f * p};
  // Both icons are possible here. The move icon joins only if the settings keep it visible or the
  // frame is not roomy; otherwise rotation stands alone in the middle and the move icon is hidden.
  if (pairing && may.move && modes.moveEnabled && rotateShown) {
    const bool pair = modes.moveVisible || !isRoomy(f, p, touch);
    placeIcons<ElementRotationHandleTag>(reg, at, pair ? -1 : 0, true);
    placeIcons<ElementMoveHandleTag>(reg, at, 1, pair);
  } else if (rotateShown) {
    placeIcons<ElementRotationHandleTag>(reg, at, 0, true);
    placeIcons<ElementMoveHandleTag>(reg, at, 0, false);
  } else if (modes.text && modes.moveVisible && may.move) {
    // Text mode without rotation centres the move icon. In transform mode this case does not
    // exist: without a rotation icon the last branch hides the move icon too.
    placeIcons<ElementMoveHandleTag>(reg, at, 0, true);
    placeIcons<ElementRotationHandleTag>(reg, at, 0, false);
  } else {
    placeIcons<ElementMoveHandleTag>(reg, at, 0, false);
    placeIcons<ElementRotationHandleTag>(reg, at, 0, false);
  }
}

}  // namespace

namespace {

// In direct selection, a block inside a group that may not move, resize and
// rotate freely gets the handles of its nearest group.
std::optional<FollowedFrame> enclosingGroupFrame(const entities::SceneEntitiesService& entities,
                                                 const settings::QORSettings& settings, ecs::Entity target,
                                                 const glm::mat4& camera, float p) {
  if (settings.doubleClickSelectionMode != settings::DoubleClickSelectionMode::Direct) return std::nullopt;
  const std::vector<ecs::Entity> groups = db::DesignBlockUtils::getAncestors(target, entities);
  if (groups.empty()) return std::nullopt;
  const auto allowed = db::DesignBlockUtils::getAllowedInteractions(entities, settings, target);
  // One missing permission is enough to switch: a block that may move and resize but not rotate
  // already hands its handles to the group.
  if (allowed.move && allowed.resize && allowed.rotate) return std::nullopt;
  return followFrame(entities.registry, groups.front(), camera, p);
}

}  // namespace

void TransformHandleSyncSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  // Without a main handle there is nothing to follow the selection, so both kinds of storage must
  // be filled before anything is placed.
  if (reg.storage<TransformEditHandleTag>().empty() || reg.storage<TransformEditMainHandleTag>().empty()) return;
  ecs::Entity target = findMultiSelection(entities);
  if (target == ecs::nullEntity) {
    // Takes the first selected block that is not hidden; the order is that of the view.
    for (const ecs::Entity e : reg.view<selection::SelectedTag>(ecs::exclude<db::HiddenTag>)) {
      target = e;
      break;
    }
  }
  if (target == ecs::nullEntity) return;
  const ecs::Entity sceneBlock = scene::getSceneOf(entities, target);
  const ecs::Entity camera = scene::findCameraOfScene(entities, sceneBlock);
  // Without a camera no projection is possible, and the handles keep their last position.
  if (camera == ecs::nullEntity || !reg.valid(camera)) return;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const auto& input = getSingletonComponent<inputs::InputState>(main);
  const bool touch = inputs::isTouchInput(input);
  const float p = rootPixelRatio(entities);
  const glm::mat4 cameraMatrix = scene::getCameraMatrix(entities, sceneBlock, ecs::nullEntity);
  const FollowedFrame own = followFrame(reg, target, cameraMatrix, p);
  const auto& mainStorage = reg.storage<TransformEditMainHandleTag>();
  // The same pick as in ensureMainHandle, the last one in storage.
  const ecs::Entity mainHandle = mainStorage.at(mainStorage.size() - 1);
  write<HandleScreenPosition>(reg, mainHandle, own.centre);
  write<HandleScreenDimensions>(reg, mainHandle, own.size);
  if (!reg.allOf<HandleInvisibleTag>(mainHandle)) reg.emplace<HandleInvisibleTag>(mainHandle);
  // Has to run before the group's frame is written to the main handle, so that it works with the
  // target's own geometry.
  placeMainHandleInputArea(registry, settings, mainHandle, target, own,
                           MainHandleInput{inputs::newestEntry(input).commandIsHeld, p});
  // The input areas stay the target's; everything else follows the group.
  const std::optional<FollowedFrame> group = enclosingGroupFrame(entities, settings, target, cameraMatrix, p);
  if (group) {
    write<HandleScreenPosition>(reg, mainHandle, group->centre);
    write<HandleScreenDimensions>(reg, mainHandle, group->size);
  }
  // Refers to one of two locals, and both live until the end of the pass.
  const FollowedFrame& f = group ? *group : own;
  std::vector<ecs::Entity> all(reg.storage<TransformEditHandleTag>().begin(), reg.storage<TransformEditHandleTag>().end());
  // The resize handles get a rotation of their own below.
  for (const ecs::Entity e : all) {
    if (!reg.allOf<RelativeResizeHandlePosition, scene::HandleStyle>(e)) write<HandleScreenRotation>(reg, e, f.angle);
  }
  placeResizeHandles(reg, f, p, touch);
  // Comes after the handle system has set its own HiddenTag on the icons, and overrides it.
  placeIconsByMode(reg, entities, settings, getSingletonComponent<EditorState>(main).editMode, f, p, touch);
}

}  // namespace qor::editor
