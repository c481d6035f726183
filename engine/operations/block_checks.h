// The checks that the editing operations run before they touch a block, in
// the order each operation states. Every check answers with no value when
// it passes, or with the error the operation returns unchanged.
#pragma once

#include <optional>
#include <source_location>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/error.h"

namespace qor::operations {

// "BLOCK.UNKNOWN" unless the entity is live in the scene registry, has a
// DesignBlockType and is not generated. Render blocks pass.
std::optional<Error> checkKnownBlock(const entities::SceneEntitiesService& entities, ecs::Entity block);

// "BLOCK.NOT_ATTACHED_TO_SCENE" unless the block is a scene or belongs to
// one. Does not test validity: run checkKnownBlock first.
std::optional<Error> checkAttachedToScene(const entities::SceneEntitiesService& entities, ecs::Entity block);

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

// "EDITOR.VALUE_NOT_FINITE" naming the value.
Error notFiniteError(float value, std::source_location location = std::source_location::current());

}  // namespace qor::operations
