// The checks that the editing operations run before they touch a block, in
// the order each operation states. Every check answers with no value when
// it passes, or with the error the operation returns unchanged. The checks
// that a block is known and attached to a scene are the scene area's
// (scene::unknownBlockError, scene::notAttachedToSceneError).
#pragma once

#include <optional>
#include <source_location>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/error.h"
#include "engine/scene/block_checks.h"

namespace qor::operations {

// The scope gate of an edit: passes at once while the debug setting
// enforceScopesInAPIs is off; otherwise the block check, then the scope
// decision, a refusal answered with "BLOCK.SCOPE_PERMISSION_DENIED" naming
// the scope. Errors of the scope decision are returned unchanged.
std::optional<Error> checkScope(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope);

// The message of a refused scope key: the key's sentence, one space, then
// Missing scope: "<key>" (only the latter for a key without a sentence).
std::string scopeDenialMessage(const std::string& scope);

// The error `id` naming the block's type key when the block is a render
// block (a fill, shape, effect, blur or animation), else nothing.
std::optional<Error> refuseRenderBlock(const ecs::Registry& registry, ecs::Entity block, ErrorId id,
                                       std::source_location location = std::source_location::current());

// The type key of the block; empty for an entity without a type.
std::string typeKeyOf(const ecs::Registry& registry, ecs::Entity block);

// "BLOCK.VALUE_NOT_FINITE" naming the value for NaN and the infinities: the
// check of timing values (durations, offsets, playback times).
std::optional<Error> checkFinite(double value);

// "EDITOR.VALUE_NOT_FINITE" naming the value.
Error notFiniteError(float value, std::source_location location = std::source_location::current());

}  // namespace qor::operations
