// World matrices taken relative to the origin of a block: a block's world
// transform with the world translation of that block taken out, composed
// from the transforms of the blocks in between in double precision.
// Single-precision world matrices hold the places of a page's blocks 6.4e7
// units from the world's origin only to 4 units, and what was drawn with
// them moved against the page by up to 2; relative to the page's origin
// they are as exact as for a page at the world's origin, wherever it lies.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"

namespace qor::scene {

// The block relative to whose origin `root` and what it holds are drawn:
// the root itself, or for a group or track (whose members are placed in
// its reference ancestor, world_transform.h) its reference ancestor; the
// null entity (the world's own origin) for a scene and where there is no
// such ancestor.
ecs::Entity worldOriginFor(const ecs::Registry& registry, ecs::Entity root);

// The world matrix of `block` less the world translation of `origin`: the
// local transforms from the block up its reference ancestors to `origin`,
// under the linear part of the origin's world matrix. The block's world
// matrix itself for the null origin, and less the origin's translation
// where `origin` is not one of its reference ancestors; the identity for a
// block without a world matrix.
glm::dmat4 worldFromOrigin(const ecs::Registry& registry, ecs::Entity block, ecs::Entity origin);

// The block's world bounds as the pass in progress has laid it out
// (DesignBlockUtils::getGlobalBoundingBox without decorations), relative to
// `origin` as worldFromOrigin places it: its frame, with `includeMargins`
// a page's margins where they are enabled. Empty for a block without a
// frame or a world matrix.
designblocks::BoundingBox frameBoundsFromOrigin(const ecs::Registry& registry, ecs::Entity block, ecs::Entity origin,
                                                bool includeMargins = false);

}  // namespace qor::scene
