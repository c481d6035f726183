// Bringing the scene back to a kept state of the scene registry (the state
// a history snapshot keeps) as a load of that state's document would leave
// it, without writing and reading the whole document. Only the blocks whose
// records differ between the state and now (their element, their parent and
// children in the hierarchy, their scene, whether they are the root) are
// removed, together with the blocks they generated, and read again from the
// state's records as a load reads them; every other block already is what a
// load would make of its record. The document's settings are not applied,
// as for every snapshot (ISerializer::loadScene with applyDocumentState
// false): spot colours merge, the document typefaces are replaced, and the
// editor state is reset.
#pragma once

#include <span>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/kept_state.h"
#include "engine/ecs/type_id.h"
#include "engine/serialize/document_state.h"
#include "engine/serialize/kept_load_check.h"

namespace qor::editor::sceneio {

// False, having changed nothing, where this would not leave what a load
// leaves: the state is no longer usable, an id the state's blocks need is
// held by something a load would remove, the engine holds design blocks
// that the document would not (those of another scene), foreground tracks
// dissolve on load, or a record does not read back. The components of the
// `derived` types are never written (the systems make them anew from the
// others, or they mark what no document holds, such as a step to take):
// their differences are not looked for. Whether a load takes the state is
// told by `loadCheck`, which remembers the last state it passed.
bool restoreKeptScene(core::ServiceRegistry& services, const ecs::KeptState& state,
                      const serialize::KeptDocumentRecords& records, ecs::Entity scene,
                      std::span<const ecs::TypeId> derived, serialize::KeptLoadCheck& loadCheck);

// Whether the document of `scene` that `state` keeps is the one the scene
// writes now, once its blocks are held in the state's order: the same
// blocks, each with the same record, and the same selection (told from the
// blocks that differ between the state and now, the components of the
// `derived` types left out, as in restoreKeptScene). Where only the order
// differs (a removal of blocks the document does not hold, such as page
// titles, moves others in the order), the blocks are put in the state's
// order, which tells nothing. False, having changed nothing, where the state
// is no longer usable or a block does not write.
bool holdKeptSceneOrder(core::ServiceRegistry& services, const ecs::KeptState& state, ecs::Entity scene,
                        std::span<const ecs::TypeId> derived);

// Whether a load under the engine's settings takes the document of `scene`
// that `state` keeps: the budgets of its blocks and their tree, under limits
// of its text no lower than their defaults (every document the engine
// writes keeps to those). False where the state is no longer usable, or
// under lower limits: a load of the document itself tells (the budgets
// told by `loadCheck`).
bool keptSceneLoads(core::ServiceRegistry& services, const ecs::KeptState& state, ecs::Entity scene,
                    serialize::KeptLoadCheck& loadCheck);

}  // namespace qor::editor::sceneio
