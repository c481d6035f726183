// The editor's surroundings: safe-area insets, memory figures, the largest
// export, the cursor, ongoing interactions and the editor's notifications.
#include <utility>

#include "api/qor.h"
#include "api/qor_result_flavours.h"
#include "engine/core/service_registry.h"
#include "engine/editor/interaction_queries.h"
#include "engine/editor/memory_figures.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/events/event_subscription_service.h"
#include "engine/export/raster_export.h"
#include "engine/model/editor/editor_components.h"
#include "engine/settings/safe_area_insets.h"

namespace qor {

// Answers questions about the editor's surroundings and lets callers listen for editor events. The
// insets and the cursor live in the main entities' registry, apart from the scene's entities;
// memory figures and the export limit are asked of the engine through the services. Listeners are
// registered with the event subscription service, and the returned Subscription stands for the
// registration.
QORResult<void> QOR::setSafeAreaInsets(const types::OuterMargin2D& insets) {
  return toFacadeResult(
      settings::setSafeAreaInsets(getServices().get<entities::MainEntitiesService>().registry, insets));
}

types::OuterMargin2D QOR::getSafeAreaInsets() {
  return settings::getSafeAreaInsets(getServices().get<entities::MainEntitiesService>().registry);
}

QORResult<std::int64_t> QOR::getUsedMemory() { return toFacadeResult(editor::getUsedMemory(getServices())); }

QORResult<std::int64_t> QOR::getAvailableMemory() {
  return toFacadeResult(editor::getAvailableMemory(getServices()));
}

// Uses the exports function of the same name as the helper in the image export, and returns its
// number without toFacadeResult, since it is a plain value or already convertible.
QORResult<std::int32_t> QOR::getMaxExportSize() { return exports::rasterSideLimit(getServices()); }

std::uint32_t QOR::getCursorType() {
  auto& main = getServices().get<entities::MainEntitiesService>();
  // The cursor type leaves the facade as a bare number, so the numeric values of the engine's
  // enumeration are part of what callers see; reordering it would change their cursors.
  return static_cast<std::uint32_t>(getSingletonComponent<editor::EditorState>(main.registry).cursorType);
}

float QOR::getCursorRotation() {
  auto& main = getServices().get<entities::MainEntitiesService>();
  return getSingletonComponent<editor::EditorState>(main.registry).cursorRotation;
}

bool QOR::unstable_isInteractionHappening() {
  // Needs both entity services, the main one for the editor and the scene one for the blocks.
  return editor::isInteractionHappening(getServices().get<entities::MainEntitiesService>(),
                                        getServices().get<entities::SceneEntitiesService>());
}

Subscription QOR::subscribeToEditorState(std::function<void()> callback) {
  // An empty callback hears nothing.
  return getServices().get<events::EventSubscriptionService>().subscribeToEditorState(
      [callback = std::move(callback)]() {
        if (callback) callback();
      });
}

Subscription QOR::subscribeToSelectionChange(std::function<void()> callback) {
  return getServices().get<events::EventSubscriptionService>().subscribeToSelectionChange(
      [callback = std::move(callback)]() {
        // An empty callback is skipped here as well, since calling an empty std::function would
        // throw.
        if (callback) callback();
      });
}

Subscription QOR::subscribeToBlockClicked(std::function<void(Block)> callback) {
  return getServices().get<events::EventSubscriptionService>().subscribeToBlockClicked(
      [callback = std::move(callback)](std::uint32_t block) {
        // The event carries the block as a raw 32-bit number, which is cast to the facade's Block
        // before the callback sees it.
        if (callback) callback(static_cast<Block>(block));
      });
}

}  // namespace qor
