// The budget of the lists a document gives its blocks (a gradient's colour
// stops, a stroke's dash pattern, a source set, metadata:
// "documents/maxListLength", and for a source set the entries of an
// archive), and of the lists it keeps beside them (a typeface's fonts),
// checked once they are read and before the engine's blocks change
// (read_block_budgets.h), and before a save writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"
#include "engine/serialize/blocks_by_id.h"

namespace qor::serialize {

// The refusal of settings::checkListLength for the first list of `block`
// (named `id` in its document) beyond the budget of `settings`; nothing
// when none is.
std::optional<Error> checkBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                     ecs::Entity block, std::uint32_t id);

// That refusal for the first of `blocks` (each named by the id its document
// gives it) with a list beyond the budget of `settings`.
std::optional<Error> checkReadBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                         std::span<const BlocksById::Entry> blocks);

// That refusal for the first block of `written` (named by its entity, the
// id a document gives it) with a list beyond the budget of `settings`.
std::optional<Error> checkWrittenBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                            std::span<const ecs::Entity> written);

}  // namespace qor::serialize
