/*
 * Moves the children of a block with the content it shows when the crop or size of that content
 * changes. setBlockFrame folds both crops and sizes into one ContentChange and applies it child by
 * child: followPlain for ordinary blocks, followContainer for groups and tracks, whose members are
 * moved singly. Both begin with moveWithContent, which keeps the transform and width from before
 * the move, because a mirrored angle is measured from them. The layout setters write layout
 * records while the measurements here read DesignBlockFrame, so syncFrame carries the new values
 * over after scaling.
 */
#include "engine/layout/set_block_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/frame_writes.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/layout/block_type_calls.h"
#include "engine/layout/rotation_flip.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/value_types.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// What a change of crop and size does to the content: where a point of the
// old frame goes, the uniform scale, the mirrorings and the turn.
struct ContentChange {
  // Holds the full change, including an unequal stretch in x and y that the uniform scale below
  // cannot express. Positions go through it, extents do not.
  glm::mat4 map{1.0f};
  float scale = 1.0f;
  bool anyFlip = false;
  // Differs from anyFlip when both axes flip: that equals a half turn, so blocks are turned but
  // not mirrored.
  bool oneFlip = false;
  float turn = 0.0f;
  glm::vec2 apply(glm::vec2 p) const { return glm::vec2(map * glm::vec4(p, 0.0f, 1.0f)); }
};

ContentChange contentChange(const types::Crop& c, const types::Crop& n, glm::vec2 s, glm::vec2 t) {
  ContentChange change;
  const glm::mat4 kOld = db::DesignBlockUtils::cropPlacement(c, s.x, s.y);
  const glm::mat4 kNew = db::DesignBlockUtils::cropPlacement(n, t.x, t.y);
  const glm::mat4 stretch = glm::scale(glm::mat4(1.0f), glm::vec3(t.x / s.x, t.y / s.y, 1.0f));
  // Reads from right to left: undo the old placement, stretch from the old size to the new, then
  // apply the new placement. The order matters, since the placements may hold turns and offsets.
  change.map = kNew * stretch * types::invertTransform(kOld);
  // Growth of the content per axis. With equal crops and a size going from 100 x 100 to 200 x 150,
  // q is (2, 1.5) and the scale 1.5; the smaller one keeps a block's proportions.
  const glm::vec2 q = glm::abs(glm::vec2(n.scaleX, n.scaleY)) * t / (s * glm::abs(glm::vec2(c.scaleX, c.scaleY)));
  change.scale = std::min(q.x, q.y);
  // The product is negative just when the sign changed, so content that was mirrored before and
  // still is counts as not flipped.
  const bool flipX = n.scaleX * c.scaleX < 0.0f;
  const bool flipY = n.scaleY * c.scaleY < 0.0f;
  change.anyFlip = flipX || flipY;
  change.oneFlip = flipX != flipY;
  change.turn = n.rotation - c.rotation;
  return change;
}

glm::vec2 framePosition(const ecs::Registry& reg, ecs::Entity e) {
  const auto& origin = std::as_const(reg).get<db::DesignBlockFrame>(e).origin;
  return {origin.x, origin.y};
}

float rotationOf(const ecs::Registry& reg, ecs::Entity e) {
  const auto* rotation = std::as_const(reg).tryGet<scene::EulerRotation>(e);
  return rotation != nullptr ? rotation->value.z : 0.0f;
}

float scaleXOf(const ecs::Registry& reg, ecs::Entity e) {
  const auto* scale = std::as_const(reg).tryGet<scene::Scale>(e);
  return scale != nullptr ? scale->value.x : 1.0f;
}

void negateScaleX(ecs::Registry& reg, ecs::Entity e) {
  // A block without Scale starts from 1, so that the negation gives -1.
  reg.getOrEmplace<scene::Scale>(e, scene::Scale{glm::vec3(1.0f)});
  reg.patch<scene::Scale>(e, [](scene::Scale& s) { s.value.x = -s.value.x; });
}

// The frame takes the position (keeping its z) and the size the layout
// records now hold, and the world transforms follow.
void syncFrame(entities::SceneEntitiesService& entities, ecs::Entity e, bool withSize) {
  auto& reg = entities.registry;
  db::DesignBlockFrame frame = reg.get<db::DesignBlockFrame>(e);
  if (const auto* position = std::as_const(reg).tryGet<layout::Position>(e)) {
    frame.origin.x = position->left.value;
    frame.origin.y = position->top.value;
  }
  // A block that was only moved passes false and keeps its laid-out extents.
  if (const auto* size = std::as_const(reg).tryGet<layout::Size>(e); size != nullptr && withSize) {
    frame.dimensions = {size->width.value, size->height.value, 0.0f};
  }
  if (frame != reg.get<db::DesignBlockFrame>(e)) reg.replace<db::DesignBlockFrame>(e, frame);
  scene::updateLocalToWorld(e, entities);
}

// The extents come from the laid-out frame, not from Size, whose value may be a percentage or
// Auto. A frame of 80 x 40 scaled by 1.5 is set to 120 x 60.
void scaleBy(db::DesignBlocksRegistry& types, entities::SceneEntitiesService& entities, ecs::Entity e, float s) {
  const glm::vec3 size = entities.registry.get<db::DesignBlockFrame>(e).dimensions;
  layout::setWidth(entities, e, size.x * s);
  layout::setHeight(entities, e, size.y * s);
  layout::blocktypes::applyScale(types, entities, e, s);
}

// The angle of the block's x axis once the content moved it: its end
// point, taken in the parent's frame before the change, through the map.
float mirroredAxisAngle(const ContentChange& change, const glm::mat4& local, float width, float sx, glm::vec2 origin) {
  // Take an unturned block at x = 10, 100 wide, in content mirrored across a page of 800. Its
  // origin goes to 790; with sx = -1 the end point -90 goes to 890. The difference is (100, 0), so
  // the angle is 0 and the negative scale alone does the mirroring.
  const glm::vec2 end = change.apply(glm::vec2(local * glm::vec4(sx * width, 0.0f, 0.0f, 1.0f)));
  const glm::vec2 d = end - origin;
  return std::atan2(d.y, d.x);
}

glm::mat4 localOf(const ecs::Registry& reg, ecs::Entity e) {
  const auto* local = std::as_const(reg).tryGet<scene::LocalToParent>(e);
  return local != nullptr ? local->value : glm::mat4(1.0f);
}

// The angle is the one the block ends with, not an increment. Needs a LocalToWorld, whose last
// column is the block's origin; turning about it leaves the origin in place.
void turnAboutOrigin(entities::SceneEntitiesService& entities, ecs::Entity e, float angle) {
  const glm::mat4 world = entities.registry.get<scene::LocalToWorld>(e).value;
  layout::rotateAroundPoint(entities, e, angle, world[3]);
}

// A block moved with the content: its transform and width from before the
// change, and where its frame position went.
struct Followed {
  glm::mat4 local;
  float width;
  glm::vec2 moved;
};

Followed moveWithContent(entities::SceneEntitiesService& entities, ecs::Entity e, const ContentChange& change) {
  auto& reg = entities.registry;
  // Taken before moveBy, so that the transform still describes the block in the old frame, which
  // is where the map starts from.
  Followed f{localOf(reg, e), reg.get<db::DesignBlockFrame>(e).dimensions.x, {}};
  const glm::vec2 p = framePosition(reg, e);
  f.moved = change.apply(p);
  layout::moveBy(entities, e, f.moved - p, false);
  return f;
}

// Mirrors the moved block when the content flipped on one axis; the angle
// its x axis then has.
float flipWithContent(ecs::Registry& reg, ecs::Entity e, const ContentChange& change, const Followed& f) {
  // The sign changes first, because sx below must be the scale the block ends with.
  if (change.oneFlip) negateScaleX(reg, e);
  const float sx = change.oneFlip ? scaleXOf(reg, e) : 1.0f;
  return mirroredAxisAngle(change, f.local, f.width, sx, f.moved);
}

void followPlain(db::DesignBlocksRegistry& types, entities::SceneEntitiesService& entities, ecs::Entity x,
                 const ContentChange& change) {
  auto& reg = entities.registry;
  const Followed followed = moveWithContent(entities, x, change);
  if (change.scale != 1.0f) {
    scaleBy(types, entities, x, change.scale);
    // The turn below reads the world transform, so the new size and position have to reach it
    // first.
    syncFrame(entities, x, true);
  }
  float turn = change.turn;
  if (change.anyFlip) {
    const float angle = flipWithContent(reg, x, change, followed);
    // The mapped axis already contains the crop's turn, so this replaces change.turn instead of
    // adding to it. With an angle of 0.5 and a rotation of 0.2, turn is 0.3 and the call below
    // gets 0.5 again.
    turn = angle - rotationOf(reg, x);
  }
  if (turn != 0.0f && std::isfinite(turn)) turnAboutOrigin(entities, x, rotationOf(reg, x) + turn);
}

void followContainer(db::DesignBlocksRegistry& types, entities::SceneEntitiesService& entities, ecs::Entity x,
                     const ContentChange& change) {
  auto& reg = entities.registry;
  std::vector<ecs::Entity> members;
  layout::tree::collectChildren(x, entities, false, false, members);
  // The steps below get both components unchecked, so members lacking one are dropped here.
  std::erase_if(members, [&](ecs::Entity g) { return !reg.allOf<db::DesignBlockFrame, scene::LocalToWorld>(g); });
  for (const ecs::Entity g : members) {
    const Followed followed = moveWithContent(entities, g, change);
    if (!change.anyFlip) {
      syncFrame(entities, g, false);
      continue;
    }
    turnAboutOrigin(entities, g, flipWithContent(reg, g, change, followed));
  }
  if (change.scale != 1.0f) {
    // Every member is scaled before the first frame is rewritten; the container's own frame comes
    // last.
    for (const ecs::Entity g : members) scaleBy(types, entities, g, change.scale);
    for (const ecs::Entity g : members) syncFrame(entities, g, true);
    syncFrame(entities, x, true);
  }
  // With a flip the members already got their final angle from the map, and adding the turn would
  // count it twice.
  if (!change.anyFlip && change.turn != 0.0f) {
    const auto turnBy = [&](ecs::Entity e) {
      reg.emplaceOrReplace<scene::EulerRotation>(e, scene::EulerRotation{{0.0f, 0.0f, rotationOf(reg, e) + change.turn}});
    };
    turnBy(x);
    std::vector<ecs::Entity> descendants;
    layout::tree::collectChildren(x, entities, true, false, descendants);
    for (const ecs::Entity d : descendants) {
      turnBy(d);
      scene::updateLocalToWorld(d, entities);
    }
  }
  compensateChildTransforms(x, entities);
}

// The old size is a divisor, and a new size of zero would collapse the map. Negative extents pass
// here.
bool usable(glm::vec2 size) {
  return std::isfinite(size.x) && std::isfinite(size.y) && size.x != 0.0f && size.y != 0.0f;
}

}  // namespace

void setBlockFrame(designblocks::DesignBlocksRegistry& designBlocks, entities::SceneEntitiesService& sceneEntities,
                   ecs::Entity block, const types::Crop& oldCrop, const types::Crop& newCrop, glm::vec2 oldSize,
                   glm::vec2 newSize) {
  auto& reg = sceneEntities.registry;
  const auto* children = reg.valid(block) ? reg.tryGet<scene::Children>(block) : nullptr;
  if (children == nullptr || children->value.empty() || !usable(oldSize) || !usable(newSize)) return;
  const ContentChange change = contentChange(oldCrop, newCrop, oldSize, newSize);
  // If just one of the old and new extents of an axis is negative, the ratio is negative and the
  // change is refused here.
  if (!std::isfinite(change.scale) || change.scale <= 0.0f) return;
  // A copy, because following a child writes to the registry while the loop runs.
  const std::vector<ecs::Entity> list = children->value;
  for (const ecs::Entity x : list) {
    if (!reg.valid(x) || reg.allOf<db::GeneratedDesignBlockTag>(x)) continue;
    if (!reg.allOf<db::DesignBlockFrame, scene::LocalToWorld>(x)) continue;
    if (layout::tree::isGroupOrTrack(reg, x)) {
      followContainer(designBlocks, sceneEntities, x, change);
    } else {
      followPlain(designBlocks, sceneEntities, x, change);
    }
  }
}

void pageChildrenFollowCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& sceneEntities,
                            ecs::Entity page, const types::Crop& before, const types::Crop& after, glm::vec2 size) {
  auto* types = services.getService<db::DesignBlocksRegistry>();
  // Passing one size twice makes the stretch the identity, so the scale comes from the crops
  // alone.
  if (types != nullptr) setBlockFrame(*types, sceneEntities, page, before, after, size, size);
}

}  // namespace qor::editor
