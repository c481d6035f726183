// Records of the editor's history and camera state and the engine-global
// state singleton, as the event collectors and the event delivery read them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/types/mime_type.h"

namespace qor::editor {

// The scene of a snapshot whose document is not written yet, kept until it
// is (see history/deferred_snapshots.h).
struct DeferredSceneDocument;

// One recorded state of a scene: its document (compressed; empty while it is
// deferred), the name of the edit that led to it, the page that was current
// and the selection.
struct HistorySnapshot {
  std::string editName;
  // Whether undoing or redoing to this state also brings the camera back.
  bool includesCameraState = true;
  std::vector<std::uint8_t> sceneData;
  std::shared_ptr<DeferredSceneDocument> deferred;
  ecs::Entity currentPage = ecs::nullEntity;
  std::vector<ecs::Entity> selection;
  bool operator==(const HistorySnapshot&) const = default;
};

// One history buffer of the engine-global registry: its snapshots, oldest
// first, and the index of the one that matches the scene (-1 while there is
// none).
struct HistoryBuffer {
  std::int32_t currentIndex = -1;
  std::vector<HistorySnapshot> snapshots;
  bool operator==(const HistoryBuffer&) const = default;
};

// The handle the host knows a history buffer by (history_buffers.h): one of
// the process, never that of another buffer, also once this one is gone.
struct HistoryHandle {
  std::uint32_t value = 0;
  bool operator==(const HistoryHandle&) const = default;
};

// Marks the one history buffer that undo and redo act on.
struct ActiveHistoryBufferTag {};

// Raised when another history buffer became the active one.
struct HistoryActivatedEvent {
  ecs::Entity buffer = ecs::nullEntity;
};

// Raised when the editor state changed.
struct EditorStateChangedEvent {};

// On the root scene: the page the carousel camera shows, and whether it
// changed since it was last reported.
struct CameraCurrentPage {
  ecs::Entity page = ecs::nullEntity;
  bool changed = false;
  bool operator==(const CameraCurrentPage&) const = default;
};

}  // namespace qor::editor

namespace qor {

// The engine-global state singleton of the main registry. `mode` is 0 in
// ordinary work, 1 while a block is prepared for export and 2 while page
// thumbnails are rendered.
struct EngineState {
  std::uint32_t mode = 0;
  // Whether block animations were applied in the latest frame; only the
  // animation system writes it.
  bool blockAnimationsActive = false;
  // Set while the host has paused the application: video playback does
  // nothing then.
  bool appIsPaused = false;
  bool operator==(const EngineState&) const = default;
};

}  // namespace qor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::EngineState>;
extern template class qor::ecs::Storage<qor::editor::HistoryBuffer>;
