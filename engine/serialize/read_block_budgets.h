// The budgets a document's reader holds the blocks it reads to, once they
// are read and before the engine's blocks change: every string the budget
// of its kind (string_budgets.h), then every effect stack
// "effects/maxPerBlock", then every list (colour stops, dash patterns,
// source sets) "documents/maxListLength". The doors that read blocks from documents (scene
// documents, block sets) check what they read here, and the history checks
// the blocks of a step it brings back from its kept scene here too, with
// the limits of the document's tree, so that a restore takes a step exactly
// where a load of its document takes it.
#pragma once

#include <optional>
#include <span>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/serialize/blocks_by_id.h"

namespace qor::serialize {

// Nothing when a reader under `settings` takes `blocks` (in `registry`,
// each with the id its document gives it), else the refusal of the first
// string beyond the budget of its kind, then of the first effect stack and
// then of the first list beyond theirs (naming the block by its id).
std::optional<Error> checkReadBlocks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                     std::span<const BlocksById::Entry> blocks);

// The same for a document of `written`, the blocks a save of `registry`
// writes (each one's parents among them, each named by its entity as the
// document names it), first their number and each one's ancestors
// (checkWrittenBlocks).
std::optional<Error> checkBlocksToWrite(const settings::QORSettings& settings, const ecs::Registry& registry,
                                        std::span<const ecs::Entity> written);

}  // namespace qor::serialize
