/*
 * Answers where blocks lie, in layout, world or screen coordinates. The reads follow one pattern:
 * refuse blocks that cannot have an answer, bring the scene up to date, then build the result from
 * the frames through the token that the update returned. The screen box is folded together block
 * by block: widenByListed checks a listed block and expands a scene into its children,
 * widenOnScreen projects one frame and grows a shared box, and the caller finally converts that
 * box to points.
 */
#include "engine/operations/block_bounds.h"

#include <cmath>
#include <utility>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/operations/laid_out_reads.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {
using entities::SceneEntitiesService;

// Compared as a whole string with the stored type key; if the two differed, a scene's camera would
// be measured like its other children.
constexpr const char* kCameraTypeKey = "//velmar.qor/camera";

// The block check, in a scene, not a render block.
std::optional<Error> checkFramed(const SceneEntitiesService& entities, ecs::Entity block) {
  // Existence comes first because the two later checks ask about the block's place and components.
  // An unknown block is therefore reported as unknown and not as detached.
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  if (auto error = scene::notAttachedToSceneError(entities, block)) return error;
  return refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_FRAME);
}

// The pixel ratio of the root scene's camera: a ratio that is not a positive
// number would turn every result into an infinity or NaN, so such a camera
// counts as showing one pixel per unit. Nothing without a camera.
std::optional<float> cameraPixelRatio(const SceneEntitiesService& entities) {
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity camera = scene::findRootSceneCamera(entities);
  const auto* props = registry.valid(camera) ? registry.tryGet<designblocks::Camera>(camera) : nullptr;
  if (props == nullptr) return std::nullopt;
  return std::isfinite(props->pixelRatio) && props->pixelRatio > 0.0f ? props->pixelRatio : 1.0f;
}

// Widens `box` by the block's frame as its scene's camera shows it; false
// when the block has no world transform.
bool widenOnScreen(const SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                   designblocks::BoundingBox& box) {
  const ecs::Registry& registry = entities.registry;
  const auto* world = registry.tryGet<scene::LocalToWorld>(block);
  if (world == nullptr) return false;
  // The product applies right to left: the block's world transform first, then the camera of the
  // scene that holds this block.
  const glm::mat4 matrix =
      scene::getCameraMatrix(entities, scene::getSceneOf(entities, block), ecs::nullEntity) * world->value;
  // The frame is dereferenced without a test, so callers must have seen laidOut.laidOut(block)
  // succeed first.
  const designblocks::BoundingBox shown = designblocks::DesignBlockUtils::transformFrameBounds(
      matrix, *laidOut.frame(block), glm::vec4(0.0f));
  // Minimum and maximum are taken per component: a box from (10, 20) to (50, 60) widened by one
  // from (5, 30) to (40, 90) becomes (5, 20) to (50, 90).
  box.min = glm::min(box.min, shown.min);
  box.max = glm::max(box.max, shown.max);
  return true;
}

// Widens `box` by one listed block (a scene by its children, its camera
// left out), after the block's checks.
std::optional<Error> widenByListed(const SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                                   ecs::Entity block, designblocks::BoundingBox& box) {
  const ecs::Registry& registry = entities.registry;
  if (auto error = checkFramed(entities, block)) return error;
  if (registry.allOf<scene::SceneTag>(block)) {
    std::vector<ecs::Entity> children;
    designblocks::DesignBlockUtils::collectChildren(block, entities, false, false, children);
    // One child that cannot be measured fails the whole scene. The box may already be partly
    // widened by then, which does no harm because the caller drops it and returns the error.
    for (const ecs::Entity child : children) {
      if (!laidOut.laidOut(child)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
      if (typeKeyOf(registry, child) == kCameraTypeKey) continue;
      if (!widenOnScreen(entities, laidOut, child, box)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
    }
    return std::nullopt;
  }
  // The short circuit matters: widenOnScreen may read the frame only after the layout test has
  // passed.
  if (!laidOut.laidOut(block) || !widenOnScreen(entities, laidOut, block, box)) {
    return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
  }
  return std::nullopt;
}

}  // namespace

Result<designblocks::DesignBlockFrame> getLastFrame(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = scene::notAttachedToSceneError(entities, block)) return std::move(*error);
  // The update runs after the checks, so a refused block costs no layout work. The returned token
  // is what getFrame takes as its first argument.
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  using FrameResult = Result<designblocks::DesignBlockFrame>;
  // A refusal by getFrame is converted into the Result here, which is how a render block is turned
  // down without a check of its own.
  return FrameResult(
      FrameResult::makeStorageFromExpected(designblocks::DesignBlockUtils::getFrame(fresh, entities, block)));
}

Result<BoundingBox2D> getWorldBoundingBox(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkFramed(entities, block)) return std::move(*error);
  QOR_TRY(const LaidOutFrame laidOut, laidOutFrame(services, block, false, ErrorId::BLOCK_NOT_LAID_OUT_AABB));
  // The world transform is looked up only after the layout read; a block that still has none is
  // reported as not laid out.
  if (!entities.registry.allOf<scene::LocalToWorld>(block)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
  const designblocks::BoundingBox box = designblocks::DesignBlockUtils::getGlobalBoundingBox(
      designblocks::LaidOutScene(laidOut.fresh, entities.registry), block, entities, false, true);
  return BoundingBox2D{box.min.x, box.min.y, box.max.x, box.max.y};
}

Result<std::array<float, 4>> getScreenSpaceBoundingBox(core::ServiceRegistry& services,
                                                       const std::vector<ecs::Entity>& blocks) {
  auto& entities = services.get<SceneEntitiesService>();
  const std::optional<float> pixelRatio = cameraPixelRatio(entities);
  // Without a camera there is no screen to measure in.
  if (!pixelRatio) return Error(ErrorId::SCENE_NOT_VALID);
  QOR_TRY(const entities::UpToDate fresh, settleViewport(services));
  const designblocks::LaidOutScene laidOut(fresh, entities.registry);
  // Starts as the inverted empty box, so the first block's corners replace it entirely in the
  // minimum and maximum steps.
  designblocks::BoundingBox covered;
  for (const ecs::Entity block : blocks) {
    if (auto error = widenByListed(entities, laidOut, block, covered)) return std::move(*error);
  }
  const types::OuterMargin2D insets =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).camera.safeAreaInsets;
  // Dividing by the ratio turns pixels into points, and the insets are multiplied by it first
  // because they are added before that division. With p = 2, covered x from 200 to 600, left inset
  // 30 and right inset 10, x is (200 + 2 * 20 / 2) / 2 = 110 and the width is 400 / 2 = 200; the
  // insets move the box but do not resize it.
  const float p = *pixelRatio;
  return std::array<float, 4>{(covered.min.x + p * (insets.left - insets.right) / 2.0f) / p,
                              (covered.min.y + p * (insets.top - insets.bottom) / 2.0f) / p,
                              (covered.max.x - covered.min.x) / p, (covered.max.y - covered.min.y) / p};
}

}  // namespace qor::operations
