/*
 * Builds the error for an export whose scene was replaced and subscribes a callback to that event.
 */
#include "engine/export/scene_replacement_watch.h"

#include <cstdint>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/scene/scene_replaced_event.h"

namespace qor::exports {

Error replacedSceneError(ecs::Entity page) {
  Error error(ErrorId::BLOCK_UNKNOWN, {{"block", std::int64_t(static_cast<std::uint32_t>(page))}});
  // The constructor above supplies the entry that gets the context.
  error.entries()[0].context = "the scene was replaced while exporting it";
  return error;
}

entities::ConnectionDisposable watchSceneReplacements(core::ServiceRegistry& services, std::function<void()> replaced) {
  auto* dispatchers = services.getService<events::EventDispatcherService>();
  // An empty connection is returned here, so the callback is never called; otherwise the listener
  // owns it.
  if (dispatchers == nullptr) return {};
  return dispatchers->addImmediateListener<scene::SceneReplacedEvent>(
      [replaced = std::move(replaced)](const scene::SceneReplacedEvent&) { replaced(); });
}

}  // namespace qor::exports
