/*
 * Scales, rotates and flips blocks, fits them to their parent and resizes them with their content.
 * The single-block changes share one path: checks on the block, scope, values, type and lock come
 * first, then laidOutFrame supplies a current layout, and the layout functions write the change
 * through it. Rotation and flip also leave a replay for synced blocks, which runs later against
 * each peer's own layout. The two reads, getRotation and isFlipped, use stored components and
 * start no layout pass.
 */
#include "engine/operations/block_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <glm/vec2.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/layout/rotation_flip.h"
#include "engine/layout/scale_fill.h"
#include "engine/layout/scale_plan.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/content_aware_resize.h"
#include "engine/operations/finite_scale.h"
#include "engine/operations/laid_out_reads.h"

namespace qor::operations {

namespace {

using designblocks::DesignBlockUtils::markSyncedPropertyDirty;
using entities::SceneEntitiesService;

// A flip is stored as the sign of the scale: an x of -1 is flipped along X, while zero or a
// missing Scale counts as not flipped.
bool flippedAlong(const ecs::Registry& registry, ecs::Entity block, Axis axis) {
  const auto* scale = registry.tryGet<scene::Scale>(block);
  if (scale == nullptr) return false;
  return (axis == Axis::X ? scale->value.x : scale->value.y) < 0.0f;
}

// The layout call is told which axis to mirror, not which state is wanted, so it is made only when
// the current state differs. Asking twice for the same flip therefore changes nothing the second
// time.
void flipTo(SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block, Axis axis,
            bool flip) {
  if (flippedAlong(entities.registry, block, axis) != flip) {
    layout::setFlip(entities, laidOut, block, axis == Axis::X, axis == Axis::Y);
  }
}

// Reports all three values together, so the caller need not find out which one was not finite.
Error notFiniteThree(float first, float second, float third) {
  return Error(ErrorId::BLOCK_VALUES_NOT_FINITE_THREE, {{"first", static_cast<double>(first)},
                                                        {"second", static_cast<double>(second)},
                                                        {"third", static_cast<double>(third)}});
}

}  // namespace

// The anchor is given as fractions of the block's frame, not as lengths: 0.5 and 0.5 on a frame of
// 200 by 100 become the point (100, 50), and 0 and 0 its origin.
Result<void> scale(core::ServiceRegistry& services, ecs::Entity block, float factor, float anchorX, float anchorY) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/resize")) return std::move(*error);
  if (!std::isfinite(factor) || !std::isfinite(anchorX) || !std::isfinite(anchorY)) {
    return notFiniteThree(factor, anchorX, anchorY);
  }
  if (auto error = refuseRenderBlock(registry, block, ErrorId::BLOCK_TYPE_NO_FRAME)) return std::move(*error);
  if (registry.allOf<designblocks::TransformLockedTag>(block)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_SCALE);
  if (auto error = checkScaleFactorAbove0(factor)) return std::move(*error);
  QOR_TRY(const LaidOutFrame laidOut, laidOutFrame(services, block, false, ErrorId::BLOCK_NOT_LAID_OUT_SCALE));
  const designblocks::LaidOutScene scene(laidOut.fresh, registry);
  // Checks the lengths alone; the plan below covers the places as well.
  if (auto error = checkScaleFactorWithinLengths(entities, scene, block, factor)) return std::move(*error);
  // Lengths within bounds may still take a place near the largest float
  // beyond it: every place and extent is worked out before any is written.
  const glm::vec2 anchor(anchorX * laidOut.frame.dimensions.x, anchorY * laidOut.frame.dimensions.y);
  QOR_TRY(const layout::ScalePlan plan,
          planFiniteScale(entities, scene, block, anchor, factor,
                          {"the scale factor", factor,
                           "one that keeps the place and size of the block and of every block inside it within the "
                           "float range"}));
  // The scaled values are first written here, after the last step that can refuse, so a failed
  // plan leaves no block half scaled.
  plan.write(entities, services.get<designblocks::DesignBlocksRegistry>());
  return {};
}

// The largest factor that keeps the longer side within half the largest float, about 1.7e38. For
// 200 by 100 that is about 8.5e35. Signs are ignored, as a negative length grows just as far.
float largestScaleFactor(float width, float height) {
  const float largest = std::max(std::fabs(width), std::fabs(height));
  // A block without extent sets no bound, and the test also keeps zero out of the division below.
  // Written in the negative, it catches a NaN maximum too.
  if (!(largest > 0.0f)) return std::numeric_limits<float>::infinity();
  // Halving comes first because doubling the side instead could overflow. For a side of 0.25 the
  // quotient itself exceeds the float range and becomes infinity, which again means no bound.
  return std::numeric_limits<float>::max() / 2.0f / largest;
}

Result<void> fillParent(core::ServiceRegistry& services, ecs::Entity block) {
  auto parent = getParent(services, block);
  if (!parent) return std::move(parent).error();
  auto& entities = services.get<SceneEntitiesService>();
  if (entities.registry.allOf<designblocks::TransformLockedTag>(block)) {
    return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_FILL_PARENT);
  }
  // Filling the parent changes the size and the position, so both scopes are required.
  if (auto error = checkScope(services, block, "layer/resize")) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/move")) return std::move(*error);
  // The parent's size has to be current before it is copied to the block.
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  std::vector<ecs::Entity> croppable;
  // Besides sizing the block, this call collects the blocks whose crop must be fitted afterwards.
  // When it collects none, the second pass is skipped.
  if (!layout::fillParent(fresh, entities, block, *parent, croppable)) return Error(ErrorId::BLOCK_PARENT_NOT_LAID_OUT);
  if (croppable.empty()) return {};
  // A second pass: the fills are refit to the frames the new sizes give.
  QOR_TRY(const entities::UpToDate resized, entities::bringSceneUpToDate(services, true));
  // Takes the result of the second pass, not the first, since the first describes the frames
  // before the resize.
  for (const ecs::Entity filled : croppable) layout::fitCropAfterFill(resized, services, entities, filled);
  return {};
}

// All blocks are checked before any is resized, so one locked block or one missing scope refuses
// the whole list.
Result<void> resizeContentAware(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks, float width,
                                float height) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (!registry.valid(designblocks::DesignBlockUtils::findRootScene(entities))) return Error(ErrorId::SCENE_MUST_EXIST);
  if (!std::isfinite(width) || !std::isfinite(height)) {
    return Error(ErrorId::BLOCK_VALUES_NOT_FINITE_TWO,
                 {{"first", static_cast<double>(width)}, {"second", static_cast<double>(height)}});
  }
  // Half the largest float, as for any length a saved document keeps.
  const float largest = std::numeric_limits<float>::max() / 2.0f;
  for (const auto& [what, value] : {std::pair{"the width", width}, std::pair{"the height", height}}) {
    // A width of 2e38 is finite but above the bound of about 1.7e38, so it gets past the check
    // above and is refused here. The width is tested first and is the one named when both are too
    // large.
    if (!(value <= largest)) {
      return designblocks::storedValueOutOfRange(what, value, fmt::format("at most {:g}", largest));
    }
  }
  for (const ecs::Entity block : blocks) {
    if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
    if (auto error = scene::notAttachedToSceneError(entities, block)) return std::move(*error);
    if (registry.allOf<designblocks::TransformLockedTag>(block)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_RESIZE);
    if (auto error = checkScope(services, block, "layer/resize")) return std::move(*error);
  }
  // Two kinds of failure are kept apart: an error from the resize is passed on as it is, while a
  // plain false becomes the error below.
  QOR_TRY(const bool resized, resizeWithContent(services, entities, blocks, width, height));
  if (!resized) return Error(ErrorId::EDITOR_PAGES_NOT_RESIZED);
  return {};
}

Result<void> setRotation(core::ServiceRegistry& services, ecs::Entity block, float angle) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/rotate")) return std::move(*error);
  if (!std::isfinite(angle)) return notFiniteError(angle);
  if (auto error = refuseRenderBlock(registry, block, ErrorId::BLOCK_TYPE_CANNOT_HAVE_ROTATION)) {
    return std::move(*error);
  }
  if (registry.allOf<designblocks::TransformLockedTag>(block)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_ROTATE);
  QOR_TRY(const LaidOutFrame laidOut, laidOutFrame(services, block, false, ErrorId::BLOCK_NOT_LAID_OUT_ROTATION));
  layout::setRotation(entities, designblocks::LaidOutScene(laidOut.fresh, registry), block, angle);
  // The replay runs after this function has returned, so it captures the angle by value and takes
  // services and layout from its arguments.
  if (registry.allOf<designblocks::SyncedProperties>(block)) {
    // Each synced peer turns about its own frame in the replaying pass.
    const auto replay = [angle](core::ServiceRegistry& target, const designblocks::LaidOutScene& peerLaidOut,
                                ecs::Entity other) {
      auto& otherEntities = target.get<SceneEntitiesService>();
      // Tested at replay time on the peer itself, because the checks above looked only at the
      // block the caller named.
      if (layout::canTakeSyncedTransform(otherEntities.registry, other)) {
        layout::setRotation(otherEntities, peerLaidOut, other, angle);
      }
    };
    markSyncedPropertyDirty(entities, block, "rotation", designblocks::DesignBlockUtils::applyInPass(replay));
  }
  return {};
}

Result<float> getRotation(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_ROTATION)) {
    return std::move(*error);
  }
  // A block that was never given a rotation component reports 0; otherwise the z part is the angle
  // in the plane.
  const auto* rotation = entities.registry.tryGet<scene::EulerRotation>(block);
  return rotation ? rotation->value.z : 0.0f;
}

Result<void> setFlip(core::ServiceRegistry& services, ecs::Entity block, Axis axis, bool flip) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = scene::notAttachedToSceneError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/flip")) return std::move(*error);
  if (auto error = refuseRenderBlock(registry, block, ErrorId::BLOCK_TYPE_CANNOT_BE_FLIPPED)) return std::move(*error);
  if (registry.allOf<designblocks::TransformLockedTag>(block)) return Error(ErrorId::BLOCK_TRANSFORM_LOCKED_FLIP);
  // The axis picks the error, so a block without a layout is reported for the direction that was
  // asked for.
  QOR_TRY(const LaidOutFrame laidOut,
          laidOutFrame(services, block, false,
                       axis == Axis::X ? ErrorId::BLOCK_NOT_LAID_OUT_FLIP_H : ErrorId::BLOCK_NOT_LAID_OUT_FLIP_V));
  flipTo(entities, designblocks::LaidOutScene(laidOut.fresh, registry), block, axis, flip);
  // Marked even when flipTo had nothing to change, so a peer that differs is still brought to the
  // wanted state.
  if (registry.allOf<designblocks::SyncedProperties>(block)) {
    // Each synced peer mirrors about its own frame in the replaying pass.
    const auto replay = [axis, flip](core::ServiceRegistry& target, const designblocks::LaidOutScene& peerLaidOut,
                                     ecs::Entity other) {
      auto& otherEntities = target.get<SceneEntitiesService>();
      if (layout::canTakeSyncedTransform(otherEntities.registry, other)) {
        // Compares with the peer's own sign: a peer already in the wanted state stays as it is
        // instead of being mirrored back.
        flipTo(otherEntities, peerLaidOut, other, axis, flip);
      }
    };
    // Each axis has its own key, which keeps a horizontal change apart from a vertical one on the
    // same block.
    markSyncedPropertyDirty(entities, block, axis == Axis::X ? "flip/horizontal" : "flip/vertical",
                            designblocks::DesignBlockUtils::applyInPass(replay));
  }
  return {};
}

// Needs no scope and ignores the transform lock, since it changes nothing.
Result<bool> isFlipped(core::ServiceRegistry& services, ecs::Entity block, Axis axis) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_CANNOT_BE_FLIPPED)) {
    return std::move(*error);
  }
  return flippedAlong(entities.registry, block, axis);
}

}  // namespace qor::operations
