// The calls the layout makes into a block's type object (found by the key in
// its DesignBlockType): measuring content, adjusting a proposed frame and
// scaling the type's own lengths. Kept in one place so that the layout code
// does not depend on the block-type interface's header.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::layout::blocktypes {

// The content size of a block for the available size and the two measure
// modes. A block whose type is not
// registered measures (0, 0).
glm::vec2 measure(core::ServiceRegistry& services, ecs::Entity block, glm::vec2 available, MeasureMode widthMode,
                  MeasureMode heightMode);

// The frame to store for a proposal. A block whose type is not registered
// keeps the proposal.
DesignBlockFrameProposal adjustLayoutFrame(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                           ecs::Entity block, const DesignBlockFrameProposal& proposal);

// Scales the length-valued properties of a block by `factor` through its
// type (stroke, drop shadow and what the type keeps). Answers false when no
// type object could be reached.
bool applyScale(designblocks::DesignBlocksRegistry& registry, entities::SceneEntitiesService& scene,
                ecs::Entity block, float factor);

}  // namespace qor::layout::blocktypes
