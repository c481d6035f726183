// The facade's geometry reads and multi-block arrangement: the last frame,
// the world and screen-space bounding boxes, and alignment and distribution
// with their precondition checks.
#include <cmath>
#include <limits>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "api/qor.h"
#include "api/qor_geometry.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/model/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/align_distribute.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

using designblocks::DesignBlockUtils::runImplicitSystemsUpdate;
using entities::SceneEntitiesService;

// Compared against a scene's children when the screen-space box is gathered, so that the camera
// does not widen the box.
constexpr const char* kCameraTypeKey = "//velmar.qor/camera";


// A block without a type component yields an empty string rather than an error, so the messages
// built from this may show an empty type, and such a block never matches the camera key.
std::string typeKeyOfBlock(const ecs::Registry& registry, ecs::Entity block) {
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  return type ? type->key : std::string();
}

}  // namespace

// ---- frames and bounding boxes ---------------------------------------------------

QORResult<designblocks::DesignBlockFrame> getLastFrame(core::ServiceRegistry& services, Block block) {
  auto& entities = services.get<SceneEntitiesService>();
  // Validity is settled before anything else touches the entity; the scene check and the frame
  // read below both assume a live block.
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = isNotAttachedToScene(entities, block)) return std::move(*error);
  using FrameResult = QORResult<designblocks::DesignBlockFrame>;
  // getFrame reports its refusal in its own result type, so the value or error is repackaged here
  // into the facade's result instead of being unwrapped by hand.
  return FrameResult(FrameResult::makeStorageFromExpected(
      designblocks::DesignBlockUtils::getFrame(services, toEntity(block))));
}

// Refusals that depend only on the block itself (invalid, outside a scene, render block) come
// before the systems run, so they cost no layout pass. The refusal that depends on layout comes
// after it.
QORResult<types::BoundingBox2D> getAABB(core::ServiceRegistry& services, Block block) {
  auto& entities = services.get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = isNotAttachedToScene(entities, block)) return std::move(*error);
  const ecs::Entity e = toEntity(block);
  if (registry.allOf<designblocks::RenderBlockTag>(e)) {
    return Error(ErrorId::BLOCK_TYPE_NO_FRAME, {{"type", typeKeyOfBlock(registry, e)}});
  }
  runImplicitSystemsUpdate(services, false);
  // Tested only after the update, because that pass can be what gives a newly added block its
  // frame and world transform. Both components are required before the bounds are computed.
  if (!registry.allOf<designblocks::DesignBlockFrame, scene::LocalToWorld>(e)) {
    return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
  }
  const designblocks::BoundingBox box = designblocks::DesignBlockUtils::getGlobalBoundingBox(e, entities, false, true);
  // Flattens the two corner vectors into the plain facade struct, so callers need not know the
  // engine's box type.
  return types::BoundingBox2D{box.min.x, box.min.y, box.max.x, box.max.y};
}

// Reads one component of a full getLastFrame call. Each of the four frame getters repeats the
// checks and the lookup, so code that needs several values does better to call getLastFrame once.
QORResult<float> QOR::getLastFrameX(Block block) {
  auto frame = getLastFrame(getServices(), block);
  // The error is moved out and wrapped again because the result type changes from a frame to a
  // float; the refusal itself passes through unchanged.
  if (!frame) return std::move(frame).error();
  return frame->origin.x;
}

QORResult<float> QOR::getLastFrameY(Block block) {
  auto frame = getLastFrame(getServices(), block);
  if (!frame) return std::move(frame).error();
  return frame->origin.y;
}

// The size comes from the frame itself, before any world transform; getGlobalBoundingBoxWidth
// gives the extent in world coordinates instead.
QORResult<float> QOR::getLastFrameWidth(Block block) {
  auto frame = getLastFrame(getServices(), block);
  if (!frame) return std::move(frame).error();
  return frame->dimensions.x;
}

QORResult<float> QOR::getLastFrameHeight(Block block) {
  auto frame = getLastFrame(getServices(), block);
  if (!frame) return std::move(frame).error();
  return frame->dimensions.y;
}

// The position is the box's minimum corner, not the block's origin; for a rotated block the two
// can differ.
QORResult<float> QOR::getGlobalBoundingBoxX(Block block) {
  auto box = getAABB(getServices(), block);
  if (!box) return std::move(box).error();
  return box->minX;
}

QORResult<float> QOR::getGlobalBoundingBoxY(Block block) {
  auto box = getAABB(getServices(), block);
  if (!box) return std::move(box).error();
  return box->minY;
}

// The box stores corners, so the extent is their difference: minX 10 and maxX 110 give a width of
// 100.
QORResult<float> QOR::getGlobalBoundingBoxWidth(Block block) {
  auto box = getAABB(getServices(), block);
  if (!box) return std::move(box).error();
  return box->maxX - box->minX;
}

QORResult<float> QOR::getGlobalBoundingBoxHeight(Block block) {
  auto box = getAABB(getServices(), block);
  if (!box) return std::move(box).error();
  return box->maxY - box->minY;
}

// Merges the camera-space bounds of the listed blocks into one box, then converts it to x, y,
// width and height by dividing by the pixel ratio. The first block that cannot be measured fails
// the whole call; no partial box is returned.
QORResult<std::array<float, 4>> QOR::getScreenSpaceBoundingBoxXYWH(std::vector<Block> blocks) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  const auto& registry = entities.registry;
  const ecs::Entity camera = scene::findRootSceneCamera(entities);
  // The camera lookup may yield no usable entity, so validity is tested before the component is
  // asked for; both cases end in the same null pointer.
  const auto* cameraProps = registry.valid(camera) ? registry.tryGet<designblocks::Camera>(camera) : nullptr;
  // Without a camera there is no screen to measure in.
  if (cameraProps == nullptr) return Error(ErrorId::SCENE_NOT_VALID);
  // A ratio that is not a positive number would turn every result into an
  // infinity or NaN; such a camera counts as showing one pixel per unit.
  const float pixelRatio =
      std::isfinite(cameraProps->pixelRatio) && cameraProps->pixelRatio > 0.0f ? cameraProps->pixelRatio : 1.0f;

  // The ratio has already been copied into a local, so nothing after this update reads the camera
  // component pointer again.
  runImplicitSystemsUpdate(services, false);

  designblocks::BoundingBox accumulated;
  // Widens the accumulated box by the block's frame as its scene's camera
  // shows it; false when the block has no world transform.
  auto add = [&](ecs::Entity block) {
    // The callers turn a false return into the not-laid-out error, so a block without a transform
    // is reported rather than skipped.
    const auto* world = registry.tryGet<scene::LocalToWorld>(block);
    if (world == nullptr) return false;
    // Applied right to left: the world transform takes the frame from local to world coordinates,
    // then the camera matrix of the block's own scene takes it to the camera's view.
    const glm::mat4 matrix = scene::getCameraMatrix(entities, scene::getSceneOf(entities, block), ecs::nullEntity) *
                             world->value;
    // The frame is fetched without a null check, so each caller must have confirmed that the block
    // has one.
    const designblocks::BoundingBox box = designblocks::DesignBlockUtils::transformFrameBounds(
        matrix, registry.get<designblocks::DesignBlockFrame>(block), glm::vec4(0.0f));
    // Minimum and maximum are taken per axis, so the union can take its edges from different
    // blocks: (0, 0)-(10, 10) merged with (5, -5)-(20, 8) gives (0, -5)-(20, 10).
    accumulated.min = glm::min(accumulated.min, box.min);
    accumulated.max = glm::max(accumulated.max, box.max);
    return true;
  };

  for (const Block block : blocks) {
    if (auto error = isInvalid(entities, block)) return std::move(*error);
    if (auto error = isNotAttachedToScene(entities, block)) return std::move(*error);
    const ecs::Entity e = toEntity(block);
    if (registry.allOf<designblocks::RenderBlockTag>(e)) {
      return Error(ErrorId::BLOCK_TYPE_NO_FRAME, {{"type", typeKeyOfBlock(registry, e)}});
    }
    if (registry.allOf<scene::SceneTag>(e)) {
      // A scene stands for its direct children, its camera left out.
      std::vector<ecs::Entity> children;
      designblocks::DesignBlockUtils::collectChildren(e, entities, false, false, children);
      for (const ecs::Entity child : children) {
        if (!registry.allOf<designblocks::DesignBlockFrame>(child)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
        if (typeKeyOfBlock(registry, child) == kCameraTypeKey) continue;
        if (!add(child)) return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
      }
      // The scene's own frame is never measured or required; only its direct children count.
      continue;
    }
    // The order of the two tests matters: the short circuit keeps add from fetching a frame that
    // is not there.
    if (!registry.allOf<designblocks::DesignBlockFrame>(e) || !add(e)) {
      return Error(ErrorId::BLOCK_NOT_LAID_OUT_AABB);
    }
  }

  // Settings live in the main registry, not in the scene registry that holds the blocks.
  const types::OuterMargin2D insets =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).camera.safeAreaInsets;
  const float p = pixelRatio;
  // The insets are scaled by p before the division, so they shift the corner by half their
  // difference whatever the ratio. With p = 2, min.x = 100, left = 20 and right = 10, x is (100 +
  // 2 * 10 / 2) / 2 = 55. Equal insets cancel out, and width and height ignore them: max.x = 300
  // gives a width of 100.
  return std::array<float, 4>{(accumulated.min.x + p * (insets.left - insets.right) / 2.0f) / p,
                              (accumulated.min.y + p * (insets.top - insets.bottom) / 2.0f) / p,
                              (accumulated.max.x - accumulated.min.x) / p,
                              (accumulated.max.y - accumulated.min.y) / p};
}

// ---- alignment and distribution ------------------------------------------------

namespace {

// Both checks share these texts, so alignment and distribution refuse for the same reason in the
// same words.
constexpr const char* kSyncedReason =
    "Blocks contain automatically synced elements, which can only be aligned individually.";
constexpr const char* kNoneMovableReason = "None of the blocks is allowed to be moved.";
constexpr const char* kPagesDifferReason = "All objects must be on the same page or must not be on any page.";

// The block's outermost group ancestor, or the block itself.
ecs::Entity topBlockOf(const SceneEntitiesService& entities, ecs::Entity block) {
  // Relies on the ancestors being listed from the nearest outwards: a block in group A inside
  // group B gives {A, B}, and B is returned.
  const std::vector<ecs::Entity> groups = designblocks::DesignBlockUtils::getAncestors(block, entities);
  return groups.empty() ? block : groups.back();
}

bool isUnalignableTop(const ecs::Registry& registry, ecs::Entity top) {
  return registry.anyOf<designblocks::RenderBlockTag, designblocks::PageTag>(top);
}

// Both axes are asked about together, so the verdict does not depend on whether the caller goes on
// to arrange horizontally or vertically.
bool hasSyncedPeer(SceneEntitiesService& entities, ecs::Entity top) {
  return designblocks::DesignBlockUtils::hasSyncReceiver(entities, top, {"position/x", "position/y"});
}

// A block on no page maps to the null entity, which lets allOnSamePage compare it like any other
// page.
ecs::Entity pageOfBlock(const ecs::Registry& registry, ecs::Entity block) {
  const auto* page = registry.tryGet<designblocks::PageRef>(block);
  return page ? page->value : ecs::nullEntity;
}

// The list must not be empty, since front() is read at once; both checks refuse empty lists
// earlier. Blocks that are all off any page count as matching, while one on a page and one off it
// do not.
bool allOnSamePage(const ecs::Registry& registry, const std::vector<Block>& blocks) {
  const ecs::Entity first = pageOfBlock(registry, toEntity(blocks.front()));
  for (const Block block : blocks) {
    if (pageOfBlock(registry, toEntity(block)) != first) return false;
  }
  return true;
}

// The verdict as the result of a query: an error, or whether it passed.
QORResult<bool> verdictAsAnswer(PreconditionVerdict verdict) {
  // An error outranks the passed flag. A plain refusal becomes false here and its reason text is
  // dropped; only the gate below passes the reason on.
  if (verdict.error) return std::move(*verdict.error);
  return verdict.passed;
}

// The verdict as the gate of an operation; empty when it passed.
std::optional<Error> verdictAsGate(PreconditionVerdict verdict,
                                   std::source_location location = std::source_location::current()) {
  if (verdict.error) return std::move(*verdict.error);
  if (!verdict.passed) {
    // The location default is evaluated where verdictAsGate is called, so the error points at the
    // public operation that was refused, not at this helper.
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED, {{"reason", verdict.reason.value_or("")}}, location);
  }
  return std::nullopt;
}


}  // namespace

// Refusals tied to one block end the loop at once, so they win over those judged on the whole list
// afterwards. That order decides which reason a caller sees when several apply.
PreconditionVerdict checkAlignable(QOR& api, SceneEntitiesService& entities, const std::vector<Block>& blocks) {
  if (blocks.empty()) return PreconditionVerdict::fail("Empty blocks cannot be aligned.");
  const auto& registry = entities.registry;
  std::size_t immovable = 0;
  bool synced = false;
  for (const Block block : blocks) {
    if (auto error = isInvalid(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    const ecs::Entity top = topBlockOf(entities, toEntity(block));
    if (isUnalignableTop(registry, top)) {
      return PreconditionVerdict::fail(
          fmt::format("Object {} of type {} cannot be aligned.", block, typeKeyOfBlock(registry, top)));
    }
    // checkPermission returns an error when the move is denied, so a value here means the block
    // may not move. A block that is both denied and locked still counts once.
    if (checkPermission(api, block, "layer/move").has_value() ||
        registry.allOf<designblocks::TransformLockedTag>(top)) {
      ++immovable;
    }
    if (!synced) synced = hasSyncedPeer(entities, top);
  }
  // A single synced block passes, because the align methods then carry the alignment over to its
  // peers one by one.
  if (blocks.size() > 1 && synced) return PreconditionVerdict::fail(kSyncedReason);
  // Only a list with nothing movable is refused: with three blocks, two immovable ones still pass
  // and three do not.
  if (immovable == blocks.size()) return PreconditionVerdict::fail(kNoneMovableReason);
  if (blocks.size() > 1 && !allOnSamePage(registry, blocks)) return PreconditionVerdict::fail(kPagesDifferReason);
  return PreconditionVerdict::pass();
}

PreconditionVerdict checkDistributable(QOR& api, SceneEntitiesService& entities, const std::vector<Block>& blocks) {
  if (blocks.size() == 1) return PreconditionVerdict::fail("A single block cannot be distributed.");
  if (blocks.empty()) return PreconditionVerdict::fail("Empty blocks cannot be distributed.");
  const auto& registry = entities.registry;
  std::size_t movable = 0;
  bool synced = false;
  for (const Block block : blocks) {
    if (auto error = isInvalid(entities, block)) return PreconditionVerdict::fail(std::move(*error));
    const ecs::Entity e = toEntity(block);
    // Here the empty result is the good case: no error means that moving is permitted.
    if (!checkPermission(api, block, "layer/move").has_value() &&
        !registry.allOf<designblocks::TransformLockedTag>(e)) {
      ++movable;
    }
    const ecs::Entity top = topBlockOf(entities, e);
    if (isUnalignableTop(registry, top)) {
      return PreconditionVerdict::fail(
          fmt::format("Object {} of type {} cannot be distributed.", block, typeKeyOfBlock(registry, top)));
    }
    if (!synced) synced = hasSyncedPeer(entities, top);
  }
  // No size test is needed as in checkAlignable, since lists of fewer than two blocks have already
  // been refused.
  if (synced) return PreconditionVerdict::fail(kSyncedReason);
  // Kept apart from the zero case to give a more precise reason. From two movable blocks on, the
  // check continues, whatever the number of immovable ones.
  if (movable == 1) {
    return PreconditionVerdict::fail("Only a single block is allowed to be moved but a single block cannot be distributed.");
  }
  if (movable == 0) return PreconditionVerdict::fail(kNoneMovableReason);
  if (!allOnSamePage(registry, blocks)) return PreconditionVerdict::fail(kPagesDifferReason);
  return PreconditionVerdict::pass();
}

// An invalid block comes back as an error, not as false; false means that valid input was refused.
QORResult<bool> QOR::isAlignable(const std::vector<Block>& blocks) {
  return verdictAsAnswer(checkAlignable(*this, getServices().get<SceneEntitiesService>(), blocks));
}

QORResult<bool> QOR::isDistributable(const std::vector<Block>& blocks) {
  return verdictAsAnswer(checkDistributable(*this, getServices().get<SceneEntitiesService>(), blocks));
}

// The gate runs first, so a refused call returns before the layout pass and before any block is
// moved.
QORResult<void> QOR::alignHorizontally(const std::vector<Block>& blocks, types::HorizontalBlockAlignment alignment) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = verdictAsGate(checkAlignable(*this, entities, blocks))) return std::move(*error);
  // Brings frames up to date with pending edits, so that the alignment works from current
  // positions and sizes.
  runImplicitSystemsUpdate(services, false);
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  layout::alignHorizontally(entities, settings, toEntities(blocks), alignment);
  // front() needs a non-empty list, which the gate has already ensured.
  const ecs::Entity single = toEntity(blocks.front());
  // Peers repeat the alignment instead of copying the resulting position, because their parents
  // may differ in size: a block 20 wide set flush right needs x = 80 in a parent 100 wide, but x =
  // 180 in one 200 wide.
  if (blocks.size() == 1 && entities.registry.allOf<designblocks::SyncedProperties>(single)) {
    // Each synced peer aligns itself within its own parent.
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(
        entities, single, "position/x", [alignment](core::ServiceRegistry& target, ecs::Entity other) {
          // Entities and settings are taken from the registry passed to the callback, not from the
          // outer call, and the alignment is captured by value, so the callback holds no reference
          // to this method's locals.
          layout::alignHorizontally(target.get<SceneEntitiesService>(),
                                    settings::getSettings(target.get<entities::MainEntitiesService>().registry),
                                    {other}, alignment);
        });
  }
  return {};
}

QORResult<void> QOR::alignVertically(const std::vector<Block>& blocks, types::VerticalBlockAlignment alignment) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = verdictAsGate(checkAlignable(*this, entities, blocks))) return std::move(*error);
  runImplicitSystemsUpdate(services, false);
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  layout::alignVertically(entities, settings, toEntities(blocks), alignment);
  const ecs::Entity single = toEntity(blocks.front());
  if (blocks.size() == 1 && entities.registry.allOf<designblocks::SyncedProperties>(single)) {
    // Only the vertical position is marked, as this operation sets no other axis; the horizontal
    // counterpart marks "position/x".
    designblocks::DesignBlockUtils::markSyncedPropertyDirty(
        entities, single, "position/y", [alignment](core::ServiceRegistry& target, ecs::Entity other) {
          layout::alignVertically(target.get<SceneEntitiesService>(),
                                  settings::getSettings(target.get<entities::MainEntitiesService>().registry),
                                  {other}, alignment);
        });
  }
  return {};
}

// No peers need updating afterwards, unlike in the align methods: the gate refuses any list in
// which a block's top has synced position receivers.
QORResult<void> QOR::distributeHorizontally(const std::vector<Block>& blocks) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = verdictAsGate(checkDistributable(*this, entities, blocks))) return std::move(*error);
  runImplicitSystemsUpdate(services, false);
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  layout::distributeHorizontally(entities, settings, toEntities(blocks));
  return {};
}

QORResult<void> QOR::distributeVertically(const std::vector<Block>& blocks) {
  auto& services = getServices();
  auto& entities = services.get<SceneEntitiesService>();
  // The returned error carries the reason text that isDistributable leaves out, so a caller can
  // show why the operation was refused.
  if (auto error = verdictAsGate(checkDistributable(*this, entities, blocks))) return std::move(*error);
  runImplicitSystemsUpdate(services, false);
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  layout::distributeVertically(entities, settings, toEntities(blocks));
  return {};
}

}  // namespace qor
