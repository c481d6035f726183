// Where a block ended up: the frame of its last layout pass, its world
// bounding box and the screen-space box of several blocks. Each read brings
// the systems up to date first.
#pragma once

#include <array>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/result/result.h"

namespace qor::operations {

// An axis-aligned box in world coordinates by its minimum and maximum
// corners.
struct BoundingBox2D {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
  bool operator==(const BoundingBox2D&) const = default;
};

// The frame of the block's last layout pass. The block must be known and in
// a scene; a render block or a block that was never laid out fails with
// "UTILS.STD_EXPECTED_STRING_ERROR" carrying the refusal text.
Result<designblocks::DesignBlockFrame> getLastFrame(core::ServiceRegistry& services, ecs::Entity block);

// The block's frame carried into world coordinates (a page with its margin
// enabled grown by it). Checks: the block, in a scene, not a render block,
// laid out.
Result<BoundingBox2D> getWorldBoundingBox(core::ServiceRegistry& services, ecs::Entity block);

// The box (x, y, width, height in screen points) that the blocks cover as
// the root scene's camera shows them, shifted by half the difference of the
// camera's safe-area insets; a scene stands for its children (its camera
// left out). "SCENE.NOT_VALID" without a camera; the blocks' checks as in
// getWorldBoundingBox. An empty list gives the empty box (+inf, -inf).
Result<std::array<float, 4>> getScreenSpaceBoundingBox(core::ServiceRegistry& services,
                                                       const std::vector<ecs::Entity>& blocks);

}  // namespace qor::operations
