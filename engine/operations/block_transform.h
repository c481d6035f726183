// Transforming a block as a whole: scaling about an anchor, filling its
// parent, the content-aware resize of pages, rotation and flips. Each
// operation runs its checks in the order stated before its first change, so
// a refused call leaves the scene as it was; rotation and flips record the
// change for synced blocks that can take it.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/operations/axis.h"
#include "engine/result/result.h"

namespace qor::operations {

// Scales the block by `factor` about the anchor given as fractions of its
// frame ((0, 0) top-left, (1, 1) bottom-right). Checks: the block, the
// "layer/resize" scope, finite numbers, not a render block, not
// transform-locked, a factor above 0, then (after the systems ran) a
// laid-out frame, and a factor of at most largestScaleFactor of the largest
// length the scale multiplies (largestScaledLength)
// ("BLOCK.PROPERTY_VALUE_OUT_OF_RANGE").
Result<void> scale(core::ServiceRegistry& services, ecs::Entity block, float factor, float anchorX, float anchorY);

// The largest factor (in magnitude) that keeps a frame of `width` x
// `height` within half the largest float, so that the lengths a scale gives
// it and the blocks inside it, and their sums, stay finite as a saved
// document keeps them; infinity for an empty frame.
float largestScaleFactor(float width, float height);

// Gives the block its parent's size at the parent's origin. Checks: those of
// getParent, not transform-locked, the "layer/resize" and "layer/move"
// scopes, then (after the systems ran) a laid-out parent.
Result<void> fillParent(core::ServiceRegistry& services, ecs::Entity block);

// Resizes the blocks (pages) to width x height, adapting their content (see
// resizeWithContent). Checks: a scene, finite numbers of at most half the
// largest float, then for each block in order: the block, attached to the
// scene, not transform-locked, the "layer/resize" scope.
Result<void> resizeContentAware(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks, float width,
                                float height);

// Sets the rotation in radians. Checks: the block, the "layer/rotate" scope,
// a finite angle, not a render block, not transform-locked, then (after the
// systems ran) a laid-out frame.
Result<void> setRotation(core::ServiceRegistry& services, ecs::Entity block, float angle);
// The rotation in radians (0 without one); render blocks have none.
Result<float> getRotation(core::ServiceRegistry& services, ecs::Entity block);

// Flips the block along the axis (horizontally for X) or back. Checks: the
// block, attached to the scene, the "layer/flip" scope, not a render block,
// not transform-locked, then (after the systems ran) a laid-out frame.
Result<void> setFlip(core::ServiceRegistry& services, ecs::Entity block, Axis axis, bool flip);
// Whether the block is flipped along the axis; render blocks cannot be.
Result<bool> isFlipped(core::ServiceRegistry& services, ecs::Entity block, Axis axis);

}  // namespace qor::operations
