// Snapshots whose documents are written only when they are needed. Taking a
// snapshot keeps the scene registry's state (ecs::KeptState: nothing is
// copied until a value page, a storage's index or the entity list is about
// to change, then that part once) and the engine's records of the document
// (spot colours, typefaces, template strings, settings). An undo, redo or
// activation brings the kept scene back by reading again only the blocks
// that differ from it; the document is written from the kept scene where
// that cannot be done, or when the kept copies grow beyond a budget (the
// oldest first), and is then the one a save at the moment of the snapshot
// would have written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/kept_state.h"
#include "engine/history/history_snapshot_system.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/result/result.h"
#include "engine/serialize/serializer.h"

namespace qor::editor {

struct DeferredSceneDocument {
  std::shared_ptr<ecs::KeptState> state;
  std::shared_ptr<const serialize::KeptDocumentRecords> records;
  ecs::Entity scene = ecs::nullEntity;
  // Where assertions are compiled in, the document written at once, which
  // the deferred one must equal.
  std::vector<std::uint8_t> written;
  // The memory the scene registry's kept copies took when it was last looked
  // whether the scene still writes this document (refreshKeptSnapshot).
  std::size_t lookedAtBytes = 0;
};

// Beyond these, the oldest deferred documents are written: the memory the
// kept copies take, and the number of deferred snapshots. A step keeps only
// the value pages and indices it changed, so the count is bounded only by the
// history's own step limit and the memory decides: at most `bytes`, and at
// most `bytesPerEntity` for each entity of the scene, so that a small scene
// (whose documents are cheap to write) keeps few copies and a large one
// (whose documents cost a frame or more) defers the most. Documents are
// written only once the kept copies outgrow that, the oldest first.
struct DeferredSnapshotBudget {
  std::size_t bytes = std::size_t{64} << 20;
  std::size_t bytesPerEntity = 2048;
  std::size_t snapshots = kMaxHistorySnapshots;
  // Beyond this for each entity of the scene and beyond refreshBytes (and
  // twice what they took when it was last looked), the kept copies are
  // worth looking whether the current step's kept scene can be taken anew
  // (refreshKeptSnapshot); a small scene never outgrows the budget that way.
  std::size_t refreshBytesPerEntity = 64;
  std::size_t refreshBytes = std::size_t{1} << 20;
};

// How snapshot documents are written: zstd at level 1, compressed as they
// are written (a large scene is never held whole as text).
inline constexpr serialize::CompressionOptions kSnapshotDocumentOptions{compression::CompressionFormat::Zstd, 0, false,
                                                                        true};

// The scene kept for a snapshot of `scene`. Fails when the scene cannot be
// written (as its document would).
Result<std::shared_ptr<DeferredSceneDocument>> deferSceneDocument(core::ServiceRegistry& services, ecs::Entity scene);

// The document of the snapshot: its own bytes, or written now from its
// kept scene.
Result<std::vector<std::uint8_t>> snapshotDocument(core::ServiceRegistry& services, const HistorySnapshot& snapshot);

// Brings the scene back to the snapshot's kept scene as a load of its
// document (without the document's settings) would, reading again only the
// blocks that differ from now. False, having changed nothing, for a written
// snapshot, a kept scene that is gone, or where that would not leave what
// the load leaves: the document is then to be loaded.
bool restoreKeptSnapshotScene(core::ServiceRegistry& services, const HistorySnapshot& snapshot);

// Whether a load under the engine's settings surely takes the snapshot's
// document, told from its kept scene without writing the document
// (ISerializer::keptSceneLoads); false for a written snapshot, a kept scene
// that is gone, or where only a load of the document tells.
bool keptSnapshotLoads(core::ServiceRegistry& services, const HistorySnapshot& snapshot);

// Writes the document of the snapshot at `index` of the buffer into the
// buffer, which lets go of its kept scene (nothing for a written one).
Result<void> writeSnapshotDocument(core::ServiceRegistry& services, ecs::Entity buffer, std::size_t index);

// Writes the oldest deferred documents while the kept copies or the deferred
// snapshots exceed the budget.
void keepDeferredSnapshotsInBudget(core::ServiceRegistry& services, const DeferredSnapshotBudget& budget = {});

// The passes after a step lay out, shape and number what the step holds
// (a load or a build of many blocks most of all: pages get their titles,
// fonts arrive) without changing its document, and the kept scene copies
// all they reach, until it outgrows the budget and the step's document is
// written, which an undo to it then loads; and an undo to it finds every
// block changed since, and compares them all. Where the scene as it stands
// still writes the document of the active history's current step, whose
// kept scene is deferred, that step keeps the scene as it stands instead,
// which holds no copies yet. Looked at only where the kept copies exceed
// refreshBytesPerEntity for each entity and refreshBytes, and have doubled
// since the step was last looked at, and no edit waits for a step: the look
// costs the blocks changed since the step was kept, which the passes
// changed.
void refreshKeptSnapshot(core::ServiceRegistry& services, const DeferredSnapshotBudget& budget = {});

}  // namespace qor::editor
