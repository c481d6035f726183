// The editor's surroundings: safe-area insets, memory figures, the largest
// export, the cursor, ongoing interactions and the editor's notifications.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/editor/modes/interaction_queries.h"
#include "engine/editor/platform/memory_figures.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/events/event_subscription_service.h"
#include "engine/export/raster_export.h"
#include "engine/model/editor/editor_components.h"
#include "engine/settings/safe_area_insets.h"

namespace qor {

QORResult<void> QOREditorApi::setSafeAreaInsets(const types::OuterMargin2D& insets) {
  return toFacadeResult(
      settings::setSafeAreaInsets(servicesOf(facade()).get<entities::MainEntitiesService>().registry, insets));
}

types::OuterMargin2D QOREditorApi::getSafeAreaInsets() {
  return settings::getSafeAreaInsets(servicesOf(facade()).get<entities::MainEntitiesService>().registry);
}

QORResult<std::int64_t> QOREditorApi::getUsedMemory() {
  return toFacadeResult(editor::getUsedMemory(servicesOf(facade())));
}

QORResult<std::int64_t> QOREditorApi::getAvailableMemory() {
  return toFacadeResult(editor::getAvailableMemory(servicesOf(facade())));
}

QORResult<std::int32_t> QOREditorApi::getMaxExportSize() { return exports::rasterSideLimit(servicesOf(facade())); }

std::uint32_t QOREditorApi::getCursorType() {
  auto& main = servicesOf(facade()).get<entities::MainEntitiesService>();
  return static_cast<std::uint32_t>(getSingletonComponent<editor::EditorState>(main.registry).cursorType);
}

float QOREditorApi::getCursorRotation() {
  auto& main = servicesOf(facade()).get<entities::MainEntitiesService>();
  return getSingletonComponent<editor::EditorState>(main.registry).cursorRotation;
}

bool QOREditorApi::unstable_isInteractionHappening() {
  return editor::isInteractionHappening(servicesOf(facade()).get<entities::MainEntitiesService>(),
                                        servicesOf(facade()).get<entities::SceneEntitiesService>());
}

Subscription QOREditorApi::subscribeToEditorState(std::function<void()> callback) {
  // An empty callback hears nothing.
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToEditorState(
      [callback = std::move(callback)]() {
        if (callback) callback();
      });
}

Subscription QOREditorApi::subscribeToSelectionChange(std::function<void()> callback) {
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToSelectionChange(
      [callback = std::move(callback)]() {
        if (callback) callback();
      });
}

Subscription QOREditorApi::subscribeToBlockClicked(std::function<void(Block)> callback) {
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToBlockClicked(
      [callback = std::move(callback)](std::uint32_t block) {
        if (callback) callback(static_cast<Block>(block));
      });
}

}  // namespace qor
