// The facade's history: history buffers, undo and redo.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <functional>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORHistoryApi : public QORFacadeBase<QORHistoryApi> {
 public:
  // ---- History handles (qor_history_handles.cpp) ----
  // A new history is not made active.
  History createHistory();
  QORResult<void> destroyHistory(History history);
  QORResult<void> setActiveHistory(History history);

  // ---- Undo and redo (qor_history.cpp) ----
  // The active history, created on first use.
  History getActiveHistory();
  // One step back or forward when the active history has one, taken now in
  // an update of its own (see editor::undoNow): a step that cannot be
  // restored answers its error and leaves the history.
  QORResult<void> undo();
  QORResult<void> redo();
  QORResult<bool> canUndo();
  QORResult<bool> canRedo();
  // Records the scene's present state as an undo step in the next update.
  QORResult<void> addUndoStep();
  // Drops the current undo step; the scene keeps its state.
  QORResult<void> removeUndoStep();
  // Called after an update in which a history changed (Changed) or another
  // history became active (Activated).
  Subscription subscribeToHistoryWithKind(std::function<void(editor::HistoryUpdate)> callback);

 protected:
  QORHistoryApi() = default;
  ~QORHistoryApi() = default;
};

}  // namespace qor
