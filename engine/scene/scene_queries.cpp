/*
 * Answers read-only questions about the scene tree: which scene, camera, stack or pages are
 * current, what surrounds a block, what lies near the viewport centre and what lies under a screen
 * point. The answers come straight from the registry's component storages and the Parent, Children
 * and SceneRef links. Screen questions go through getCameraMatrix, which maps world to camera
 * pixels, and blocks are then tested or measured through their frames or global boxes. Absent data
 * gives a neutral result such as a null entity, an empty list or an identity matrix, so callers
 * check for those.
 */
#include "engine/scene/scene_queries.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/camera/camera_framing.h"
#include "engine/designblocks/camera/camera_maths.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/document_page_dimensions.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/sorting_order.h"
#include "engine/utils/stack_room.h"

namespace qor::scene {

namespace db = designblocks;

namespace {

constexpr std::string_view kStackKey = "//velmar.qor/stack";
constexpr std::string_view kCameraKey = "//velmar.qor/camera";

// A block without a type matches no key.
bool hasTypeKey(const ecs::Registry& reg, Entity e, std::string_view key) {
  const auto* type = std::as_const(reg).tryGet<db::DesignBlockType>(e);
  return type != nullptr && std::string_view(type->key) == key;
}

// Calls `fn` for every entity holding both A and B, driven by the smaller
// storage (A on equal sizes), last packed element first. Stops when `fn`
// returns true.
template <typename A, typename B, typename Fn>
void walkPair(const ecs::Registry& reg, Fn&& fn) {
  const auto* a = reg.findStorage<A>();
  const auto* b = reg.findStorage<B>();
  // Without one of the storages no entity can hold both components.
  if (a == nullptr || b == nullptr) return;
  const ecs::StorageBase& driver = b->size() < a->size() ? static_cast<const ecs::StorageBase&>(*b)
                                                         : static_cast<const ecs::StorageBase&>(*a);
  // The driver is told apart by address, so the other storage is the one that was not chosen, also
  // when the sizes are equal.
  const ecs::StorageBase& other = &driver == static_cast<const ecs::StorageBase*>(a)
                                      ? static_cast<const ecs::StorageBase&>(*b)
                                      : static_cast<const ecs::StorageBase&>(*a);
  for (const Entity e : driver) {
    if (!other.contains(e)) continue;
    if (fn(e)) return;
  }
}

// The comparisons are strict, so a box that is a point or a line has no area, and neither has one
// with a NaN edge on either axis.
bool hasArea(const db::BoundingBox& box) { return box.max.x > box.min.x && box.max.y > box.min.y; }

// The inside test of a block with frame and world matrix at a point in
// camera pixels, `cameraMatrix` mapping world to camera pixels.
bool pointInFrame(const ecs::Registry& reg, const db::DesignBlockFrame& frame, Entity block,
                  const glm::mat4& cameraMatrix, const glm::vec2& point) {
  // The block must have a LocalToWorld, because get does not check for it; both callers test that
  // before they come here.
  const auto& world = std::as_const(reg).get<LocalToWorld>(block);
  // The inverse carries the point into the block's own space, where its frame runs from 0, 0 to
  // its dimensions, so rotated blocks need no special case. With an identity camera and a 100 by
  // 50 block moved to 200, 100, the point 250, 120 becomes 50, 20 and is inside. Points on the
  // edge count as inside.
  const glm::vec4 q = types::invertTransform(cameraMatrix * world.value) * glm::vec4(point.x, point.y, 0.0f, 1.0f);
  // Comparisons with NaN fail, so a coordinate that is not a number is
  // outside.
  return q.x >= 0.0f && q.x <= frame.dimensions.x && q.y >= 0.0f && q.y <= frame.dimensions.y;
}

}  // namespace

// Only the index bits are compared, so a null id is recognised whatever its version bits are,
// which a plain comparison with nullEntity would not guarantee.
bool isNullId(Entity e) { return ecs::entityIndex(e) == ecs::kEntityIndexMask; }

// Distance from a point to the nearest edge of the box, 0 anywhere inside. For a box from 10, 0 to
// 30, 20 and the point 40, 10, dx is |40 - 20| - 10 = 10, dy is 0 - 10 clamped to 0, and the
// result is 10.
float distanceToBox(const glm::vec2& centre, const db::BoundingBox& box) {
  const float halfW = (box.max.x - box.min.x) * 0.5f;
  const float halfH = (box.max.y - box.min.y) * 0.5f;
  const float dx = std::max(0.0f, std::fabs(centre.x - (box.min.x + halfW)) - halfW);
  const float dy = std::max(0.0f, std::fabs(centre.y - (box.min.y + halfH)) - halfH);
  return std::sqrt(dx * dx + dy * dy);
}

// A strict order that std::sort can rely on. A NaN distance ranks after every number, and two NaNs
// or two equal distances fall back to the entity id, so the result does not depend on the order in
// which blocks were found.
bool nearerToCentre(float da, Entity a, float db, Entity b) {
  const bool na = std::isnan(da);
  const bool nb = std::isnan(db);
  if (na != nb) return nb;
  if (!na && da != db) return da < db;
  return ecs::toIntegral(a) < ecs::toIntegral(b);
}

// Every block in the list needs an entry in the map, since at throws for a missing one.
void sortByDistanceThenId(std::vector<Entity>& blocks, const std::unordered_map<Entity, float>& distances) {
  std::sort(blocks.begin(), blocks.end(),
            [&distances](Entity a, Entity b) { return nearerToCentre(distances.at(a), a, distances.at(b), b); });
}

// --- cameras, matrices and scenes ------------------------------------------

glm::mat4 getCameraMatrix(const SceneEntitiesService& entities, Entity scene, Entity camera) {
  const auto& reg = entities.registry;
  // A null camera means the scene's own camera. If there is none either, the identity is returned
  // and screen coordinates are then read as world coordinates.
  if (isNullId(camera)) camera = findCameraOfScene(entities, scene);
  if (isNullId(camera) || !reg.valid(camera)) return glm::mat4(1.0f);
  const auto* props = std::as_const(reg).tryGet<db::Camera>(camera);
  if (props == nullptr) return glm::mat4(1.0f);
  glm::mat4 view(1.0f);
  // The view is the inverse of the camera's place in the world. A camera without a world matrix is
  // treated as sitting at the origin.
  if (const auto* world = std::as_const(reg).tryGet<LocalToWorld>(camera)) view = types::invertTransform(world->value);
  return editor::getCameraProjection(*props) * view;
}

glm::mat4 getAncestorWorldMatrix(const SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const auto* parent = std::as_const(reg).tryGet<Parent>(block);
  if (parent == nullptr) return glm::mat4(1.0f);
  Entity a = parent->value;
  // Groups and tracks are passed over, so the matrix is that of the nearest ancestor that is
  // neither. For a graphic in a track on a page this is the page's matrix. A chain that ends
  // inside a group or track gives the identity.
  while (reg.anyOf<db::Group, db::Track>(a)) {
    const auto* up = std::as_const(reg).tryGet<Parent>(a);
    if (up == nullptr) return glm::mat4(1.0f);
    a = up->value;
  }
  if (isNullId(a)) return glm::mat4(1.0f);
  const auto* world = std::as_const(reg).tryGet<LocalToWorld>(a);
  return world != nullptr ? world->value : glm::mat4(1.0f);
}

Entity getSceneOf(const SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  // The reference is looked at first; the tag covers a scene asked about itself. A block with
  // neither belongs to no scene and gives null. The reference is returned unchecked, so callers
  // test it with valid.
  if (const auto* ref = std::as_const(reg).tryGet<SceneRef>(block)) return ref->value;
  if (reg.allOf<SceneTag>(block)) return block;
  return ecs::nullEntity;
}

Entity findRootScene(const SceneEntitiesService& entities) {
  return db::DesignBlockUtils::findRootScene(entities);
}

Entity findRootSceneCamera(const SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  Entity found = ecs::nullEntity;
  // The first camera whose scene is the root ends the walk. The reference is checked for validity
  // first, because the tag may only be asked of a live entity.
  walkPair<db::Camera, SceneRef>(reg, [&](Entity e) {
    const Entity scene = reg.get<SceneRef>(e).value;
    if (!reg.valid(scene) || !reg.allOf<RootSceneTag>(scene)) return false;
    found = e;
    return true;
  });
  return found;
}

Entity findRootStack(const SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  const Entity root = findRootScene(entities);
  if (isNullId(root)) return ecs::nullEntity;
  const auto* children = std::as_const(reg).tryGet<Children>(root);
  if (children == nullptr) return ecs::nullEntity;
  const std::vector<Entity> list = children->value;
  // Only direct children of the root are examined, and the first stack among them wins.
  for (const Entity child : list) {
    if (hasTypeKey(reg, child, kStackKey)) return child;
  }
  return ecs::nullEntity;
}

std::vector<Entity> getAllPages(const SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  std::vector<Entity> pages;
  const auto* tags = reg.findStorage<db::PageTag>();
  if (tags == nullptr || tags->size() == 0) return pages;
  // The last entry of the page storage picks the parent, and the pages are then read from that
  // parent's children. This gives document order instead of storage order, and leaves out pages
  // that hang below another parent or have none.
  const Entity newest = tags->at(tags->size() - 1);
  const auto* parent = std::as_const(reg).tryGet<Parent>(newest);
  if (parent == nullptr) return pages;
  const auto* children = std::as_const(reg).tryGet<Children>(parent->value);
  if (children == nullptr) return pages;
  for (const Entity child : children->value) {
    if (reg.allOf<db::PageTag>(child)) pages.push_back(child);
  }
  return pages;
}

std::optional<types::Size2> recordedPageDimensions(const SceneEntitiesService& entities, Entity root) {
  const auto& reg = entities.registry;
  const auto* props = reg.valid(root) ? reg.tryGet<db::SceneProps>(root) : nullptr;
  if (props == nullptr) return std::nullopt;
  const std::vector<Entity> pages = getAllPages(entities);
  const std::optional<types::Size2> recorded = designblocks::documentPageDimensions(reg, root, pages);
  if (!recorded) return std::nullopt;
  // Default dimensions with no format and no pages are indistinguishable from properties nobody
  // has set, so they do not count as recorded. A format id or a single page is enough for the same
  // numbers to be accepted.
  if (props->pageFormatId.empty() && pages.empty() && *recorded == db::SceneProps{}.pageDimensions) {
    return std::nullopt;
  }
  const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
  // Both sides must be finite and above 0, so a caller that gets a value can divide by it.
  if (!positive(recorded->width) || !positive(recorded->height)) return std::nullopt;
  return recorded;
}

// --- hierarchy walks -------------------------------------------------------

void visitAllHierarchies(const SceneEntitiesService& entities, const HierarchyVisitor& visitor) {
  const auto& reg = entities.registry;
  const auto* children = reg.findStorage<Children>();
  if (children == nullptr) return;
  std::vector<Entity> roots;
  // The roots are gathered before the first visit, so the visitor never runs while the Children
  // storage is being iterated. An entity that has neither Parent nor Children is not in that
  // storage and is not visited.
  for (const Entity e : *children) {
    if (!reg.allOf<Parent>(e)) roots.push_back(e);
  }
  for (const Entity root : roots) visitHierarchy(entities, root, visitor);
}

// The block's own entry is part of the result, in the parent's stored order. A block without a
// parent is its own only sibling, while a parent without a child list gives an empty result.
// Generated blocks are filtered out, even when the block asked about is one.
std::vector<Entity> getSiblings(const SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const auto* parent = std::as_const(reg).tryGet<Parent>(block);
  if (parent == nullptr) return {block};
  const auto* children = std::as_const(reg).tryGet<Children>(parent->value);
  if (children == nullptr) return {};
  const auto keep = [&reg](Entity c) { return !reg.allOf<db::GeneratedDesignBlockTag>(c); };
  std::vector<Entity> siblings;
  // Counting first lets the vector allocate once at its final size.
  siblings.reserve(static_cast<std::size_t>(std::count_if(children->value.begin(), children->value.end(), keep)));
  for (const Entity c : children->value) {
    if (keep(c)) siblings.push_back(c);
  }
  return siblings;
}

std::unordered_set<Entity> collectDescendantsAndGenerated(const SceneEntitiesService& entities,
                                                          const std::vector<Entity>& blocks) {
  const auto& reg = entities.registry;
  std::unordered_set<Entity> seen;
  std::unordered_set<Entity> result;
  std::vector<Entity> level;
  const auto appendChildren = [&reg](Entity e, std::vector<Entity>& out) {
    if (const auto* children = std::as_const(reg).tryGet<Children>(e)) {
      out.insert(out.end(), children->value.begin(), children->value.end());
    }
  };
  for (const Entity b : blocks) {
    // The starting blocks are marked as seen but not added to the result, so a starting block that
    // also lies below another one is not reported.
    seen.insert(b);
    appendChildren(b, level);
  }
  std::vector<Entity> next;
  // Goes down one level at a time without recursion, so a deep tree costs no call stack.
  while (!level.empty()) {
    next.clear();
    for (const Entity c : level) {
      // Skipping what was already seen removes duplicates and also ends the walk if the child
      // links ever form a loop.
      if (!seen.insert(c).second) continue;
      result.insert(c);
      appendChildren(c, next);
    }
    std::swap(level, next);
  }
  const auto* relations = reg.findStorage<db::GeneratorRelationship>();
  if (relations == nullptr) return result;
  bool added = true;
  // Passes repeat until one adds nothing, because a generated block can be a generator itself. If
  // A generates B, B generates C, and C comes before B in the storage, the first pass adds B, the
  // second adds C and the third finds nothing and stops.
  while (added) {
    added = false;
    for (const Entity g : *relations) {
      if (seen.contains(g)) continue;
      if (!seen.contains(reg.get<db::GeneratorRelationship>(g).generator)) continue;
      seen.insert(g);
      result.insert(g);
      added = true;
    }
  }
  return result;
}

// --- the viewport centre ---------------------------------------------------

glm::vec2 viewportCenterOf(const SceneEntitiesService& entities, Entity camera, const types::OuterMargin2D& insets) {
  // The framing helper only reads the registry.
  return editor::getViewportCenter(const_cast<SceneEntitiesService&>(entities), camera,
                                   editor::EdgeInsets{insets.left, insets.top, insets.right, insets.bottom});
}

namespace {

// Calls visit(block, distance) for every block findNearestToViewportCenter
// takes, in the order of the storages; false when the scene has no valid
// camera.
template <typename Visit>
bool visitNearViewportCenter(const SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                             Entity scene, const std::optional<std::string>& kind,
                             const std::optional<std::string>& type, const types::OuterMargin2D& insets,
                             Visit&& visit) {
  const auto& reg = entities.registry;
  const Entity camera = findCameraOfScene(entities, scene);
  // Without a camera there is no centre to measure from, so no block is visited.
  if (isNullId(camera) || !reg.valid(camera)) return false;
  const glm::vec2 centre = viewportCenterOf(entities, camera, insets);

  const auto* tags = reg.findStorage<db::DesignBlockTag>();
  const auto* refs = reg.findStorage<SceneRef>();
  const auto* typeKeys = reg.findStorage<db::DesignBlockType>();
  const auto* kinds = reg.findStorage<db::DesignBlockKind>();
  const auto* frames = reg.findStorage<db::DesignBlockFrame>();
  // A block must have all five components, so a missing storage means there are no candidates; the
  // camera was still valid, hence true.
  if (tags == nullptr || refs == nullptr || typeKeys == nullptr || kinds == nullptr || frames == nullptr) return true;
  const ecs::StorageBase* included[] = {tags, refs, typeKeys, kinds, frames};
  // Driving the loop from the smallest storage keeps the number of membership tests low; the
  // choice affects the visiting order but not which blocks qualify.
  const ecs::StorageBase* driver = included[0];
  for (const ecs::StorageBase* s : included) {
    if (s->size() < driver->size()) driver = s;
  }

  for (const Entity e : *driver) {
    if (!std::all_of(std::begin(included), std::end(included), [e](const ecs::StorageBase* s) { return s->contains(e); })) {
      continue;
    }
    if (reg.anyOf<db::HiddenTag, db::ExcludedInCurrentPlaybackFrameTag, db::GeneratedDesignBlockTag>(e)) continue;
    if (reg.get<SceneRef>(e).value != scene) continue;
    const std::string& blockKind = reg.get<db::DesignBlockKind>(e).value;
    const std::string& blockType = reg.get<db::DesignBlockType>(e).key;
    // The two filters are alternatives: with both given, a block that matches either one is taken.
    // With neither given, no block is dropped here.
    const bool byKind = kind.has_value() && blockKind == *kind;
    const bool byType = type.has_value() && blockType == *type;
    if ((kind.has_value() || type.has_value()) && !byKind && !byType) continue;
    const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(laidOut, e, entities, false, true);
    // A block without extent has nothing to show near the centre and is left out.
    if (!hasArea(box)) continue;
    visit(e, distanceToBox(centre, box));
  }
  return true;
}

}  // namespace

std::vector<Entity> findNearestToViewportCenter(const SceneEntitiesService& entities,
                                                const designblocks::LaidOutScene& laidOut, Entity scene,
                                                const std::optional<std::string>& kind,
                                                const std::optional<std::string>& type,
                                                const types::OuterMargin2D& insets) {
  std::vector<Entity> result;
  std::unordered_map<Entity, float> distances;
  visitNearViewportCenter(entities, laidOut, scene, kind, type, insets, [&](Entity e, float distance) {
    result.push_back(e);
    distances[e] = distance;
  });
  // The visiting order follows whichever storage was smallest, so sorting is what makes the result
  // stable.
  sortByDistanceThenId(result, distances);
  return result;
}

Entity nearestToViewportCenter(const SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                               Entity scene, const std::optional<std::string>& kind,
                               const std::optional<std::string>& type, const types::OuterMargin2D& insets) {
  Entity nearest = ecs::nullEntity;
  float nearestDistance = 0.0f;
  visitNearViewportCenter(entities, laidOut, scene, kind, type, insets, [&](Entity e, float distance) {
    // Uses the same order as the sorted list, so the answer equals the first entry of
    // findNearestToViewportCenter for the same arguments, without building or sorting that list.
    // The first visited block is always taken; with no candidates the result stays null.
    if (isNullId(nearest) || nearerToCentre(distance, e, nearestDistance, nearest)) {
      nearest = e;
      nearestDistance = distance;
    }
  });
  return nearest;
}

// --- scene bounds and camera lookups ---------------------------------------

db::BoundingBox getSceneContentBounds(const SceneEntitiesService& entities, Entity scene, bool skipHidden,
                                      bool includeDecorations) {
  const auto& reg = entities.registry;
  const Entity camera = findCameraOfScene(entities, scene);
  // An empty box is the answer whenever there is nothing to measure, including a scene without a
  // valid camera.
  if (isNullId(camera) || !reg.valid(camera)) return {};
  std::vector<Entity> list;
  const auto* props = std::as_const(reg).tryGet<db::SceneProps>(scene);
  // Layouts other than Free keep their content below the stack, so the stack's children are
  // measured. A scene without properties is handled the same way.
  if (props == nullptr || props->layout != types::SceneLayout::Free) {
    const auto* children = std::as_const(reg).tryGet<Children>(scene);
    if (children == nullptr) return {};
    Entity stack = ecs::nullEntity;
    for (const Entity child : children->value) {
      if (hasTypeKey(reg, child, kStackKey)) {
        stack = child;
        break;
      }
    }
    if (isNullId(stack) || !reg.allOf<Children>(stack)) return {};
    list = db::DesignBlockUtils::getChildren(stack, entities, false, skipHidden);
  } else {
    db::DesignBlockUtils::collectChildren(scene, entities, false, skipHidden, list);
    // In a free layout the content sits directly below the scene, next to the camera, whose box
    // must not widen the bounds.
    std::erase_if(list, [&reg](Entity e) { return hasTypeKey(reg, e, kCameraKey); });
  }
  // The accumulator starts from the first entry, so the list must not be empty past this point.
  if (list.empty()) return {};
  db::BoundingBox acc = db::DesignBlockUtils::getGlobalBoundingBox(list.front(), entities, includeDecorations, true);
  for (std::size_t i = 1; i < list.size(); ++i) {
    const db::BoundingBox box = db::DesignBlockUtils::getGlobalBoundingBox(list[i], entities, includeDecorations, true);
    // Merging a zero-size box at 0, 0 into bounds that begin at 500, 500 would drag the minimum to
    // 0, 0.
    if (!hasArea(box)) continue;
    acc.min = glm::min(acc.min, box.min);
    acc.max = glm::max(acc.max, box.max);
  }
  return acc;
}

float getRootSceneCameraPixelRatio(const SceneEntitiesService& entities) {
  const Entity camera = findRootSceneCamera(entities);
  // A ratio of 1 leaves sizes unscaled when there is no camera. Past this check get is valid,
  // since findRootSceneCamera returns only entities that hold a Camera.
  if (isNullId(camera)) return 1.0f;
  return entities.registry.get<db::Camera>(camera).pixelRatio;
}

Entity findCameraOfBlockScene(const SceneEntitiesService& entities, Entity block) {
  const auto* ref = std::as_const(entities.registry).tryGet<SceneRef>(block);
  // Unlike getSceneOf, this does not fall back to the scene tag, so a scene entity without a
  // SceneRef gives null.
  if (ref == nullptr) return ecs::nullEntity;
  return findCameraOfScene(entities, ref->value);
}

// --- blocks under a screen point -------------------------------------------

bool isScreenPointInBlock(const SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, Entity block,
                          const glm::vec2& point) {
  const auto& reg = entities.registry;
  if (!reg.valid(block)) return false;
  // Frames come from the laid-out scene passed in, so a block without a frame there cannot be hit.
  const auto* frame = laidOut.frame(block);
  if (frame == nullptr) return false;
  const Entity scene = getSceneOf(entities, block);
  if (!reg.valid(scene)) return false;
  // pointInFrame reads this component without checking, so its absence has to be ruled out here.
  if (!reg.allOf<LocalToWorld>(block)) return false;
  return pointInFrame(reg, *frame, block, getCameraMatrix(entities, scene, ecs::nullEntity), point);
}

std::vector<Entity> findBlocksAtScreenPoint(const SceneEntitiesService& entities,
                                            const designblocks::LaidOutScene& laidOut, Entity root,
                                            const glm::vec2& point) {
  const auto& reg = entities.registry;
  if (!reg.valid(root)) return {};
  Entity scene = getSceneOf(entities, root);
  // When the reference leads to no live scene, the root is accepted as the scene only if it is
  // tagged as one.
  if (!reg.valid(scene)) {
    if (!reg.allOf<SceneTag>(root)) return {};
    scene = root;
  }
  // Computed once for the whole search, since the tested blocks share the scene's camera.
  const glm::mat4 cameraMatrix = getCameraMatrix(entities, scene, ecs::nullEntity);
  std::vector<Entity> list;
  collectHitTestableDescendants(entities, laidOut, root, list);
  const auto order = [&reg](Entity e) {
    const auto* sorting = std::as_const(reg).tryGet<GlobalSortingOrder>(e);
    // Blocks without a sorting order count as 0, so they come after those with a positive order.
    return sorting != nullptr ? sorting->value : 0;
  };
  // Higher orders go first, and the hits keep this sequence because they are collected in one pass
  // over the sorted list.
  std::sort(list.begin(), list.end(), [&order](Entity a, Entity b) { return order(a) > order(b); });
  std::vector<Entity> hits;
  for (const Entity t : list) {
    const auto* frame = laidOut.frame(t);
    if (frame == nullptr || !reg.allOf<LocalToWorld>(t)) continue;
    if (pointInFrame(reg, *frame, t, cameraMatrix, point)) hits.push_back(t);
  }
  return hits;
}

void collectHitTestableDescendants(const SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                                   Entity block, std::vector<Entity>& out) {
  const auto& reg = entities.registry;
  if (!reg.valid(block)) return;
  const auto* children = std::as_const(reg).tryGet<Children>(block);
  if (children == nullptr) return;
  const std::vector<Entity> list = children->value;
  for (const Entity v : list) {
    // Skipping here drops the whole subtree, so nothing inside a hidden or non-selectable block
    // can be hit through it.
    if (reg.anyOf<db::HiddenTag, db::GeneratedDesignBlockTag, db::ExcludedInCurrentPlaybackFrameTag,
                  db::DisableSelectionTag>(v)) {
      continue;
    }
    // Full transparency also removes the subtree. A block without an Opacity component is treated
    // as visible.
    if (const auto* opacity = std::as_const(reg).tryGet<types::Opacity>(v); opacity != nullptr && opacity->value <= 0.0f) continue;
    // Children are collected before the block's own checks, so they precede it in the output and
    // are kept even if the block itself is rejected below. The wrapper is there because the
    // recursion is as deep as the tree.
    utils::withStackRoom([&] { collectHitTestableDescendants(entities, laidOut, v, out); });
    if (!laidOut.laidOut(v) || !reg.allOf<db::DesignBlockTag>(v)) continue;
    // Pages, scenes and blocks marked for their children only are not targets themselves. For a
    // page holding one graphic, the graphic is already in the output when the page is skipped
    // here.
    if (reg.anyOf<db::PageTag, SceneTag, hittest::HitTestChildrenOnlyTag>(v)) continue;
    if (hasTypeKey(reg, v, kCameraKey)) continue;
    out.push_back(v);
  }
}

}  // namespace qor::scene
