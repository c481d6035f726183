// Which page of a scene the user is working on.
#pragma once

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/value_types.h"

namespace qor::scene {

class CurrentPageCandidates;

// The page of the current selection when it is at least a quarter visible
// in the part of the viewport the insets (screen points) leave free;
// otherwise the page nearest to the viewport centre; null when no page
// qualifies. With several selected pages, the one nearest to the viewport
// centre is the one tested. With `candidates` (connected to the registry of
// `entities`), the page nearest to the centre is found among them.
ecs::Entity findCurrentPage(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                            ecs::Entity scene, const types::OuterMargin2D& insets,
                            CurrentPageCandidates* candidates = nullptr);

// The page a block belongs to, climbing from the block: a page is its own
// page, a PageRef names it, otherwise the parent decides; null when the
// climb reaches no page (or no living entity).
ecs::Entity pageOf(const ecs::Registry& registry, ecs::Entity block);

}  // namespace qor::scene
