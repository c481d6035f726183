// Shared steps of the facade's geometry methods that other facade code and
// the tests call directly: the checked reads of a block's last frame and
// world bounding box, and the precondition checks of alignment and
// distribution.
#pragma once

#include <vector>

#include "api/qor.h"
#include "api/qor_precondition.h"
#include "engine/core/core_fwd.h"
#include "engine/entities/entities_fwd.h"

namespace qor::designblocks {
struct DesignBlockFrame;
}

namespace qor::types {

// An axis-aligned box in world coordinates by its minimum and maximum
// corners.
struct BoundingBox2D {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
  bool operator==(const BoundingBox2D&) const = default;
};

}  // namespace qor::types

namespace qor {

// The frame of the block's last layout pass, after running the systems once.
// The block must be valid and in a scene; a render block or a block that
// was never laid out fails with "UTILS.STD_EXPECTED_STRING_ERROR" carrying
// the refusal text.
QORResult<designblocks::DesignBlockFrame> getLastFrame(core::ServiceRegistry& services, Block block);

// The block's frame carried into world coordinates (a page with its margin
// enabled grown by it), after running the systems once.
QORResult<types::BoundingBox2D> getAABB(core::ServiceRegistry& services, Block block);

// Whether the blocks can be aligned (one block aligns within its parent) or
// distributed (three blocks at least move). An invalid block fails with its
// error; every other refusal is a reason text.
PreconditionVerdict checkAlignable(QOR& api, entities::SceneEntitiesService& entities,
                                   const std::vector<Block>& blocks);
PreconditionVerdict checkDistributable(QOR& api, entities::SceneEntitiesService& entities,
                                       const std::vector<Block>& blocks);

}  // namespace qor
