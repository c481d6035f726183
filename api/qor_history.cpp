// Undo and redo on the active history, and the history notifications.
#include <utility>

#include "api/qor.h"
#include "api/qor_result_flavours.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/events/event_subscription_service.h"
#include "engine/history/history_buffers.h"
#include "engine/history/undo_steps.h"

namespace qor {

// The entity of the active buffer doubles as the public handle, hence the plain cast.
History QOR::getActiveHistory() {
  return static_cast<History>(editor::getActiveHistoryBuffer(getServices().get<entities::MainEntitiesService>()));
}

// Answers with success whatever comes of the request, so the result does not tell whether a step
// was undone. redo works the same way.
QORResult<void> QOR::undo() {
  editor::requestUndo(getServices());
  return {};
}

QORResult<void> QOR::redo() {
  editor::requestRedo(getServices());
  return {};
}

QORResult<bool> QOR::canUndo() { return editor::canUndo(getServices()); }

QORResult<bool> QOR::canRedo() { return editor::canRedo(getServices()); }

QORResult<void> QOR::addUndoStep() { return toFacadeResult(editor::addUndoStep(getServices())); }

QORResult<void> QOR::removeUndoStep() { return toFacadeResult(editor::removeUndoStep(getServices())); }

// The callback moves into the adapter, which is what gets registered. The test inside it matters
// because calling an empty std::function throws, and that would happen at the first notification,
// not here.
Subscription QOR::subscribeToHistoryWithKind(std::function<void(editor::HistoryUpdate)> callback) {
  // An empty callback hears nothing.
  auto adapter = [callback = std::move(callback)](editor::HistoryUpdate update) {
    if (callback) callback(update);
  };
  return getServices().get<events::EventSubscriptionService>().subscribeToHistoryWithKind(std::move(adapter));
}

}  // namespace qor
