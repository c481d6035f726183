// The budget of the lists a document gives its blocks (a gradient's colour
// stops, a stroke's dash pattern, a source set: "documents/maxListLength"),
// checked once they are read and before the engine's blocks change, and
// before a save writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/core_fwd.h"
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

// Throws types::JsonFormError with that refusal for the first block of
// `byId` with a list beyond the budget.
void checkReadBlockLists(core::ServiceRegistry& services, const ecs::Registry& registry, const BlocksById& byId);

// That refusal for the first block of `written` (named by its entity, the
// id a document gives it) with a list beyond the budget of `settings`.
std::optional<Error> checkWrittenBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                            std::span<const ecs::Entity> written);

}  // namespace qor::serialize
