// Undo and redo on the active history, and the history notifications.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_result_flavours.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/events/event_subscription_service.h"
#include "engine/history/history_buffers.h"
#include "engine/history/undo_steps.h"

namespace qor {

// Connects the facade's history calls to the engine's history functions, which get the service
// registry on each call and hold the undo state themselves. Calls that change history have their
// result converted by toFacadeResult, while the two queries return theirs directly. Here the
// active buffer is looked up first and then turned into its handle, because callers work with
// handles and not with buffer entities.
History QORHistoryApi::getActiveHistory() {
  auto& entities = servicesOf(facade()).get<entities::MainEntitiesService>();
  return static_cast<History>(editor::historyHandleOf(entities, editor::getActiveHistoryBuffer(entities)));
}

QORResult<void> QORHistoryApi::undo() {
  // The engine gets the facade's update as a callback, so undoNow can run it without knowing the
  // facade.
  return toFacadeResult(editor::undoNow(servicesOf(facade()), [this] { facade().update(); }));
}

QORResult<void> QORHistoryApi::redo() {
  return toFacadeResult(editor::redoNow(servicesOf(facade()), [this] { facade().update(); }));
}

QORResult<bool> QORHistoryApi::canUndo() { return editor::canUndo(servicesOf(facade())); }

QORResult<bool> QORHistoryApi::canRedo() { return editor::canRedo(servicesOf(facade())); }

QORResult<void> QORHistoryApi::addUndoStep() { return toFacadeResult(editor::addUndoStep(servicesOf(facade()))); }

QORResult<void> QORHistoryApi::removeUndoStep() { return toFacadeResult(editor::removeUndoStep(servicesOf(facade()))); }

Subscription QORHistoryApi::subscribeToHistoryWithKind(std::function<void(editor::HistoryUpdate)> callback) {
  // An empty callback hears nothing.
  auto adapter = [callback = std::move(callback)](editor::HistoryUpdate update) {
    // Calling an empty std::function throws std::bad_function_call, so the test has to come before
    // the call.
    if (callback) callback(update);
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToHistoryWithKind(std::move(adapter));
}

}  // namespace qor
