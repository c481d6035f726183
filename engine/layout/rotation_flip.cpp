/*
 * Turns and mirrors blocks about a world point by writing a new angle or Scale sign together with
 * the move that belongs to it. setRotation and setFlip take the point from the centre of the
 * block's frame and hand it to rotateAbout and flipAbout; rotateAroundPoint and flipAroundPoint
 * get it from their caller. A rotation descends into containers inside rotateAbout, whereas for a
 * flip the descent sits in setFlip, so flipAbout handles one block at a time. Matrices and frames
 * are only read here, so an update has to run between two changes before the second one sees the
 * geometry left by the first.
 */
#include "engine/layout/rotation_flip.h"

#include <cmath>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <utility>

#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::layout {

namespace {

// Divisor for std::fmod, which keeps the sign of the angle: 7.0 becomes about 0.717 and -7.0 about
// -0.717, so a reduced angle may be negative.
constexpr float kTwoPi = 6.2831855f;
// An angle of at most this size is stored as exactly 0 after a flip.
constexpr float kFloatEpsilon = 1.1920929e-7f;

// A block without the component counts as unrotated.
float zOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* rotation = std::as_const(registry).tryGet<scene::EulerRotation>(block);
  return rotation ? rotation->value.z : 0.0f;
}

// Clears the x and y angles too. The component is added first so that patch has one to change.
void setZ(ecs::Registry& registry, ecs::Entity block, float z) {
  registry.getOrEmplace<scene::EulerRotation>(block);
  registry.patch<scene::EulerRotation>(block, [&](scene::EulerRotation& r) { r.value = {0.0f, 0.0f, z}; });
}

// The world transform of the block's reference ancestor (identity without).
glm::mat4 referenceTransform(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Entity reference = scene::findReferenceAncestor(entities, block);
  if (reference == ecs::nullEntity) return glm::mat4(1.0f);
  const auto* world = std::as_const(entities.registry).tryGet<scene::LocalToWorld>(reference);
  return world ? world->value : glm::mat4(1.0f);
}

glm::mat4 localOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* local = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  return local ? local->value : glm::mat4(1.0f);
}

glm::mat4 worldOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* world = std::as_const(registry).tryGet<scene::LocalToWorld>(block);
  return world ? world->value : glm::mat4(1.0f);
}

// Returns a copy, so later writes cannot change the frame a calculation started from; a block
// without a frame gets a default-constructed one.
designblocks::DesignBlockFrame frameOf(const designblocks::LaidOutScene& laidOut, ecs::Entity block) {
  const auto* frame = laidOut.frame(block);
  return frame ? *frame : designblocks::DesignBlockFrame{};
}

// The list is complete before the caller starts to change the blocks in it.
std::vector<ecs::Entity> allDescendants(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  std::vector<ecs::Entity> out;
  tree::collectChildren(block, entities, true, false, out);
  return out;
}

// Rotates a plain block so that the pivot (world) stays put.
void rotatePlain(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                 float angle, const glm::vec4& pivot) {
  auto& registry = entities.registry;
  const glm::mat4 p = referenceTransform(entities, block);
  const glm::mat4 l = localOf(registry, block);
  // The pivot in the block's own coordinates: first out of the reference ancestor's space, then
  // out of the parent's.
  const glm::vec4 q = glm::inverse(l) * glm::inverse(p) * glm::vec4(pivot.x, pivot.y, 0.0f, 1.0f);
  // The same point in the parent's space, where it has to stay.
  const glm::vec4 a = l * glm::vec4(q.x, q.y, 0.0f, 1.0f);
  const designblocks::DesignBlockFrame frame = frameOf(laidOut, block);
  const auto* scale = std::as_const(registry).tryGet<scene::Scale>(block);
  const float sx = scale ? scale->value.x : 1.0f;
  const float sy = scale ? scale->value.y : 1.0f;
  const float theta = std::fmod(angle, kTwoPi);
  const float c = std::cos(theta), s = std::sin(theta);
  // Where the pivot would land with the new angle if the origin stayed: scaled first, then
  // rotated, then offset by the origin. With origin (10, 0), Scale 1, q = (50, 50) and a quarter
  // turn, b is (-40, 50) while a is (60, 50), so the block moves by (100, 0) and the pivot is back
  // in place.
  const glm::vec2 b(frame.origin.x + sx * c * q.x - sy * s * q.y, frame.origin.y + sx * s * q.x + sy * c * q.y);
  moveBy(entities, laidOut, block, glm::vec2(a.x, a.y) - b, false);
  setZ(registry, block, theta);
}

// rotateAroundPoint, by the frames `laidOut` views.
void rotateAbout(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                 float angle, const glm::vec4& pivot) {
  auto& registry = entities.registry;
  // A NaN or infinite angle or pivot would spread into the position. Members reached by recursion
  // pass through this test again, so a bad one is skipped without stopping the others.
  if (!registry.valid(block) || !std::isfinite(angle) || !std::isfinite(pivot.x) || !std::isfinite(pivot.y)) return;
  if (tree::isGroupOrTrack(registry, block)) {
    const float current = zOf(registry, block);
    const float theta = std::fmod(angle, kTwoPi);
    setZ(registry, block, theta);
    // The contents turn by the difference, which keeps their angles relative to the group: from
    // 0.5 to 0.7 adds 0.2, and a member at 1.0 goes to 1.2.
    const float delta = theta - current;
    for (const ecs::Entity d : allDescendants(entities, block)) {
      // A nested group or track only has its stored angle changed. It is not recursed into,
      // because that would turn its contents a second time, and no move is written for it.
      if (tree::isGroupOrTrack(registry, d)) {
        registry.getOrEmplace<scene::EulerRotation>(d);
        registry.patch<scene::EulerRotation>(d, [&](scene::EulerRotation& r) { r.value.z += delta; });
      } else {
        rotateAbout(entities, laidOut, d, zOf(registry, d) + delta, pivot);
      }
    }
    return;
  }
  if (const auto* selection = std::as_const(registry).tryGet<selection::MultiSelection>(block)) {
    const float current = zOf(registry, block);
    const float theta = std::fmod(angle, kTwoPi);
    setZ(registry, block, theta);
    const float delta = theta - current;
    // Copied because the recursion writes to the registry while the loop runs.
    const std::set<ecs::Entity> selected = selection->blocks;
    for (const ecs::Entity m : selected) {
      // Skipping the selection itself prevents endless recursion if it is listed among its own
      // blocks.
      if (registry.valid(m) && m != block) rotateAbout(entities, laidOut, m, zOf(registry, m) + delta, pivot);
    }
    return;
  }
  rotatePlain(entities, laidOut, block, angle, pivot);
}

// flipAroundPoint, by the frames `laidOut` views.
void flipAbout(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
               bool horizontal, bool vertical, const glm::vec4& pivot) {
  auto& registry = entities.registry;
  if (!registry.valid(block) || (!horizontal && !vertical)) return;
  const designblocks::DesignBlockFrame frame = frameOf(laidOut, block);
  const glm::mat4 l = localOf(registry, block);
  const glm::mat4 w = worldOf(registry, block);
  // Takes world coordinates to the parent's space, which is where the move is expressed.
  const glm::mat4 m = l * glm::inverse(w);
  const glm::vec4 o = w * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  // Reflects the block's origin across the pivot: with the pivot at x = 100, an origin at x = 30
  // goes to 170.
  const glm::vec2 mirrored(horizontal ? 2.0f * pivot.x - o.x : o.x, vertical ? 2.0f * pivot.y - o.y : o.y);
  const glm::vec4 target = m * glm::vec4(mirrored, 0.0f, 1.0f);
  const glm::vec2 delta = glm::vec2(target) - glm::vec2(frame.origin);
  float phi = 0.0f;
  if (horizontal) {
    const glm::vec4 column = w[1];
    // The block's angle in the world, read from its y axis here and from its x axis for a vertical
    // flip. If that axis is already mirrored, phi is off by half a turn, which doubles to a whole
    // turn below and shows the same angle.
    phi = std::atan2(-column.x, column.y);
  } else {
    const glm::vec4 column = w[0];
    phi = std::atan2(column.y, column.x);
  }
  registry.getOrEmplace<scene::EulerRotation>(block);
  registry.patch<scene::EulerRotation>(block, [&](scene::EulerRotation& r) {
    // Mirroring turns a world angle phi into -phi, so the local angle drops by twice phi. With a
    // parent at 0.2 and a block at 0.3, phi is 0.5 and z becomes -0.7, which gives -0.5 in the
    // world.
    float z = std::fmod(r.value.z - 2.0f * phi, kTwoPi);
    // Also turns a NaN from an unusable matrix into 0 rather than storing it.
    if (std::fabs(z) <= kFloatEpsilon || !std::isfinite(z)) z = 0.0f;
    r.value.z = z;
  });
  registry.getOrEmplace<scene::Scale>(block);
  registry.patch<scene::Scale>(block, [&](scene::Scale& s) {
    if (horizontal) s.value.x = -s.value.x;
    if (vertical) s.value.y = -s.value.y;
  });
  // A group or track gets its angle and Scale sign but no move; setFlip moves the contents one by
  // one.
  if (tree::isGroupOrTrack(registry, block)) return;
  moveBy(entities, laidOut, block, delta, false);
}

}  // namespace

void setRotation(entities::SceneEntitiesService& entities, ecs::Entity block, float angle) {
  setRotation(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, angle);
}

void setRotation(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                 float angle) {
  auto& registry = entities.registry;
  if (!registry.valid(block) || !std::isfinite(angle)) return;
  const designblocks::DesignBlockFrame frame = frameOf(laidOut, block);
  // Built from the same two matrices that rotatePlain inverts, so the pivot comes back there as
  // the frame's centre.
  const glm::vec4 pivot = referenceTransform(entities, block) * localOf(registry, block) *
                          glm::vec4(frame.dimensions.x / 2.0f, frame.dimensions.y / 2.0f, 0.0f, 1.0f);
  rotateAbout(entities, laidOut, block, angle, pivot);
}

void rotateAroundPoint(entities::SceneEntitiesService& entities, ecs::Entity block, float angle,
                       const glm::vec4& pivot) {
  rotateAbout(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, angle, pivot);
}

void setFlip(entities::SceneEntitiesService& entities, ecs::Entity block, bool horizontal, bool vertical) {
  setFlip(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, horizontal, vertical);
}

void setFlip(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
             bool horizontal, bool vertical) {
  auto& registry = entities.registry;
  if (!registry.valid(block) || horizontal == vertical) return;
  const designblocks::DesignBlockFrame frame = frameOf(laidOut, block);
  const glm::vec4 pivot =
      worldOf(registry, block) * glm::vec4(frame.dimensions.x / 2.0f, frame.dimensions.y / 2.0f, 0.0f, 1.0f);
  if (tree::isGroupOrTrack(registry, block)) {
    // Every descendant is mirrored about the container's centre, not its own, so the arrangement
    // inside is mirrored as well.
    for (const ecs::Entity d : allDescendants(entities, block)) flipAbout(entities, laidOut, d, horizontal, vertical, pivot);
  }
  flipAbout(entities, laidOut, block, horizontal, vertical, pivot);
  const auto* sceneRef = std::as_const(registry).tryGet<scene::SceneRef>(block);
  // The flip is already done at this point; a block without a live scene just gets no undo step.
  if (sceneRef == nullptr || !registry.valid(sceneRef->value)) return;
  const ecs::Entity sceneEntity = sceneRef->value;
  registry.getOrEmplace<editor::NeedsHistorySnapshotTag>(sceneEntity);
  registry.emplaceOrReplace<editor::HistoryEditName>(
      sceneEntity, editor::HistoryEditName{horizontal ? "action.block.flipX" : "action.block.flipY"});
}

void flipAroundPoint(entities::SceneEntitiesService& entities, ecs::Entity block, bool horizontal, bool vertical,
                     const glm::vec4& pivot) {
  flipAbout(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, horizontal, vertical, pivot);
}

void applyLegacyFlip(entities::SceneEntitiesService& entities, ecs::Entity block, bool horizontal, bool vertical) {
  auto& registry = entities.registry;
  if (!registry.valid(block) || (!horizontal && !vertical)) return;
  // Its system's call: the frames of the pass in progress.
  const auto laidOut = designblocks::LaidOutScene::duringPass(registry);
  const designblocks::DesignBlockFrame frame = frameOf(laidOut, block);
  const glm::mat4 l = localOf(registry, block);
  const glm::vec2 corner(frame.origin);
  glm::vec2 delta(0.0f);
  // The vector along the block's width in the parent's space. With the origin at (20, 10) and an
  // unrotated width of 100, the origin moves to x = 120, and the negated Scale draws back over 20
  // to 120. With both flags the two edge vectors add up to the opposite corner. The angle stays as
  // it is.
  if (horizontal) delta += glm::vec2(l * glm::vec4(frame.dimensions.x, 0.0f, 0.0f, 1.0f)) - corner;
  if (vertical) delta += glm::vec2(l * glm::vec4(0.0f, frame.dimensions.y, 0.0f, 1.0f)) - corner;
  registry.getOrEmplace<scene::Scale>(block);
  registry.patch<scene::Scale>(block, [&](scene::Scale& s) {
    if (horizontal) s.value.x = -s.value.x;
    if (vertical) s.value.y = -s.value.y;
  });
  moveBy(entities, laidOut, block, delta, false);
}

bool canTakeSyncedTransform(const ecs::Registry& registry, ecs::Entity block) {
  // Validity is tested first because the component queries need a live entity.
  return registry.valid(block) &&
         !registry.anyOf<designblocks::RenderBlockTag, designblocks::TransformLockedTag>(block) &&
         registry.allOf<designblocks::DesignBlockFrame>(block);
}

}  // namespace qor::layout
