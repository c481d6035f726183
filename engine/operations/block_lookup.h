// Finding blocks: every block, by name, type or kind, the placeholders, the
// blocks that no scene holds, the current page and the blocks nearest to
// the centre of the viewport. Lists are sorted by id unless said otherwise;
// generated blocks are never listed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// The design blocks that are not render blocks.
std::vector<ecs::Entity> findAll(core::ServiceRegistry& services);
// Every block marked as a placeholder.
std::vector<ecs::Entity> findAllPlaceholders(core::ServiceRegistry& services);
// The design blocks that are not render blocks and neither a scene nor
// below one (a walk up the tree, bounded against cycles).
std::vector<ecs::Entity> findAllUnused(core::ServiceRegistry& services);
// The design blocks (not render blocks) with the name.
std::vector<ecs::Entity> findByName(core::ServiceRegistry& services, const std::string& name);
// The blocks of the type; "BLOCK.NOT_KNOWN_BLOCK_TYPE" for an unregistered
// type.
Result<std::vector<ecs::Entity>> findByType(core::ServiceRegistry& services, const std::string& typeKey);
// The blocks of the kind.
std::vector<ecs::Entity> findByKind(core::ServiceRegistry& services, const std::string& kind);

// The page the user works on in the scene: a lone visible page at once,
// else (after the systems ran) the current page for the camera's safe-area
// insets. "SCENE.NOT_VALID" for a dead scene, "SCENE.NO_PAGE_FOUND" when no
// page qualifies.
Result<ecs::Entity> getCurrentPage(core::ServiceRegistry& services, ecs::Entity scene);

// The visible blocks of the scene nearest to the viewport centre first (see
// scene::findNearestToViewportCenter), by kind or by type; `pagesWanted`
// answers a lone visible page at once. Empty for a dead scene.
std::vector<ecs::Entity> findNearestToViewportCenter(core::ServiceRegistry& services, ecs::Entity scene,
                                                     const std::optional<std::string>& kind,
                                                     const std::optional<std::string>& typeKey, bool pagesWanted);

// The pages of the root scene in order; empty without one.
std::vector<ecs::Entity> getPages(core::ServiceRegistry& services);

}  // namespace qor::operations
