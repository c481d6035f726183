/*
 * Filters pointer input down to plain mouse moves and turns each one that passes into a point
 * request for the topmost block. The checks run in one update and keep no state of their own; the
 * request is left for the selection code to answer.
 */
#include "engine/editor/selection/hover_highlight_system.h"

#include "engine/core/service_registry.h"
#include "engine/editor/selection/selection_request.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

void HoverHighlightSystem::update(core::ServiceRegistry& registry) const {
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& reg = scene.registry;
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  const bool playing = !reg.storage<designblocks::IsPlayingTag>().empty();
  // During playback blocks can change under the pointer, so the pass goes on without new input.
  if (!playing && !input.changed) return;
  const auto& ev = inputs::newestEntry(input);
  if (!getSingletonComponent<EditorState>(main).hoverHighlightAllowed || ev.isTouch) return;
  // The rubber band makes its own selection requests while it is on.
  if (!reg.storage<DragSelectionActiveTag>().empty()) return;
  const ecs::Entity camera = rootSceneCamera(scene);
  if (camera == ecs::nullEntity) return;
  const auto& prev = inputs::previousEntry(input);
  if (inputs::leftButton(ev) != inputs::ButtonState::Up) return;
  // This compares two input entries, not two passes. If the last step went from (10, 10) to (12,
  // 10), playback asks again in later passes for as long as those remain the two latest entries.
  if (ev.position.x == prev.position.x && ev.position.y == prev.position.y) return;
  requestPointSelection(scene, camera,
                        selection::SelectionPoint{{ev.position.x, ev.position.y},
                                                  {selection::kHoverTopmost, false, false, true}});
}

}  // namespace qor::editor
