/*
 * Each pass works out the safe-area offset, the gesture flag and the drag flag once, before the
 * first event, so the entries of one pass agree on them. Every new entry begins as a copy of the
 * newest one and is then overwritten with what the event carries, which needs a history that is
 * never empty. Events are taken through their CommittedTag, and removing that tag is what marks
 * them as consumed.
 */
#include "engine/selection/input_system.h"

#include <algorithm>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/commands/command.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"

namespace qor::inputs {

namespace {

using ecs::Entity;

// append() drops the oldest entry at this length, so a query can look back over 40 entries at
// most.
inline constexpr std::size_t kHistoryLength = 40;
// The engine mode in which thumbnails are rendered; input waits meanwhile.
inline constexpr std::uint32_t kThumbnailMode = 2;

// Half the difference of opposite insets, in pixels: with a pixel ratio of 2, a left inset of 30
// and a right one of 10, x is 2 * (30 - 10) * 0.5 = 20. Equal insets cancel out. Without a root
// scene or a camera nothing is shifted.
glm::vec2 safeAreaOffset(const entities::SceneEntitiesService& scene, const settings::QORSettings& settings) {
  const Entity root = scene::findRootScene(scene);
  const Entity camera = scene::findCameraOfScene(scene, root);
  if (!scene.registry.valid(root) || !scene.registry.valid(camera)) return {0.0f, 0.0f};
  const auto* props = scene.registry.tryGet<designblocks::Camera>(camera);
  const float ratio = props != nullptr ? props->pixelRatio : 1.0f;
  const types::OuterMargin2D& insets = settings.camera.safeAreaInsets;
  return {ratio * (insets.left - insets.right) * 0.5f, ratio * (insets.top - insets.bottom) * 0.5f};
}

// One stored event of the three kinds is enough, whether or not it carries a CommittedTag.
bool touchGestureActive(ecs::Registry& main) {
  return !main.storage<events::TouchPinchEvent>().empty() || !main.storage<events::TouchPanEvent>().empty() ||
         !main.storage<events::TouchRotateEvent>().empty();
}

// A DragState component that has reached Ended may still be stored, so the value is tested and not
// just its presence.
bool dragActive(ecs::Registry& scene) {
  bool active = false;
  scene.view<editor::DragState>().each([&active](editor::DragState& s) { active |= s != editor::DragState::Ended; });
  return active;
}

// Dropping before pushing keeps the length within the limit.
void append(InputState& state, const InputHistoryEntry& entry) {
  if (state.history.size() >= kHistoryLength) state.history.pop_front();
  state.history.push_back(entry);
  state.changed = true;
}

template <typename Event>
std::vector<Entity> committedByTime(ecs::Registry& main) {
  // The entities are gathered before anything is consumed, because update() removes the very tag
  // this view selects by.
  std::vector<Entity> events;
  main.view<Event, commands::CommittedTag>().each([&events](Entity e, Event&) { events.push_back(e); });
  std::sort(events.begin(), events.end(), [&main](Entity a, Entity b) {
    return main.get<Event>(a).timestamp < main.get<Event>(b).timestamp;
  });
  return events;
}

}  // namespace

void InputSystem::update(core::ServiceRegistry& registry) const {
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& scene = registry.get<entities::SceneEntitiesService>();
  // Returning before anything is touched leaves the events tagged for a later pass, and `changed`
  // keeps its last value.
  if (getSingletonComponent<EngineState>(main).mode == kThumbnailMode) return;
  const glm::vec2 offset = safeAreaOffset(scene, getSingletonComponent<settings::QORSettings>(main));
  InputState& state = getSingletonComponent<InputState>(main);
  // Cleared first, so after the pass it is true only when an event was appended.
  state.changed = false;
  const bool gesture = touchGestureActive(main);
  const bool dragging = dragActive(scene.registry);
  for (const Entity e : committedByTime<MouseButtonEvent>(main)) {
    const MouseButtonEvent event = main.get<MouseButtonEvent>(e);
    // Skipped before the state is used as an index, so Unknown never addresses a slot of
    // buttonStates.
    if (event.button == MouseButton::Unknown) continue;
    // The copy carries over the other buttons: a left press while the right button is down gives
    // an entry with both down.
    InputHistoryEntry entry = state.history.back();
    entry.position = {event.position.x - offset.x, event.position.y - offset.y};
    entry.buttonStates[static_cast<std::size_t>(event.button)] = event.state;
    entry.shiftIsHeld = event.shiftIsHeld;
    entry.commandIsHeld = event.commandIsHeld;
    entry.isTouch = event.isTouch;
    entry.timestamp = event.timestamp;
    entry.touchGestureActive = gesture;
    entry.dragActive = dragging;
    append(state, entry);
    main.remove<commands::CommittedTag>(e);
  }
  for (const Entity e : committedByTime<MouseMoveEvent>(main)) {
    const MouseMoveEvent event = main.get<MouseMoveEvent>(e);
    // A move names no buttons or modifier keys, so these stay as the newest entry has them, and so
    // does dragActive.
    InputHistoryEntry entry = state.history.back();
    entry.position = {event.position.x - offset.x, event.position.y - offset.y};
    entry.isTouch = event.isTouch;
    entry.timestamp = event.timestamp;
    entry.touchGestureActive = gesture;
    append(state, entry);
    main.remove<commands::CommittedTag>(e);
  }
  // The patch needs the entity, which is found through the storage. It runs even when no event
  // came in; `changed` tells the two cases apart.
  auto& storage = main.storage<InputState>();
  main.patch<InputState>(storage.at(storage.size() - 1));
}

}  // namespace qor::inputs
