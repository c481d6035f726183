#include "engine/designblocks/base/block_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_set>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/designblocks/base/content_hulls.h"
#include "engine/designblocks/base/descendant_walk.h"
#include "engine/designblocks/base/frame_writes.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout::tree {

namespace {

void collect(ecs::Entity block, const entities::SceneEntitiesService& entities, bool recursive, bool skipHidden,
             std::vector<ecs::Entity>& out, std::unordered_set<ecs::Entity>& seen) {
  const auto& registry = entities.registry;
  if (skipHidden && registry.allOf<designblocks::HiddenTag>(block)) return;
  designblocks::walkDescendants(registry, block, [&](ecs::Entity child) {
    if (!registry.valid(child) || !seen.insert(child).second) return false;
    if (skipHidden && registry.allOf<designblocks::HiddenTag>(child)) return false;
    if (!registry.allOf<designblocks::GeneratedDesignBlockTag>(child)) out.push_back(child);
    return recursive;
  });
}

}  // namespace

bool isGroupOrTrack(const ecs::Registry& registry, ecs::Entity block) {
  return registry.anyOf<designblocks::Group, designblocks::Track>(block);
}

void collectChildren(ecs::Entity block, const entities::SceneEntitiesService& entities, bool recursive,
                     bool skipHidden, std::vector<ecs::Entity>& out) {
  std::unordered_set<ecs::Entity> seen{block};
  collect(block, entities, recursive, skipHidden, out, seen);
}

namespace {

// A box that points extend (NaNs left out).
struct MemberBox {
  float minX = std::numeric_limits<float>::infinity(), minY = minX;
  float maxX = -minX, maxY = -minX;

  void extend(const glm::vec4& p) {
    minX = std::fmin(minX, p.x);
    minY = std::fmin(minY, p.y);
    maxX = std::fmax(maxX, p.x);
    maxY = std::fmax(maxY, p.y);
  }
};

// The box, in the axes that `li` maps into, of a group's members: a member
// that is a group or track with a hull this pass by that hull, any other by
// the corners of its frame. With `hulls`, `outline` collects the points
// measured, in the reference ancestor's coordinates, and `planar` turns
// false when one of them leaves the plane (a turn about x or y), which no
// hull describes.
MemberBox measureMembers(const ecs::Registry& registry, const std::vector<ecs::Entity>& members, const glm::mat4& li,
                         const ContentHulls* hulls, std::vector<glm::vec2>& outline, bool& planar) {
  MemberBox box;
  for (const ecs::Entity member : members) {
    const auto* memberLocal = registry.tryGet<scene::LocalToParent>(member);
    const auto* memberFrame = registry.tryGet<designblocks::DesignBlockFrame>(member);
    if (memberLocal == nullptr || memberFrame == nullptr) continue;
    const std::span<const glm::vec2> hull =
        hulls != nullptr && isGroupOrTrack(registry, member) ? hulls->of(member) : std::span<const glm::vec2>{};
    if (!hull.empty()) {
      for (const glm::vec2& p : hull) box.extend(li * glm::vec4(p, 0.0f, 1.0f));
      outline.insert(outline.end(), hull.begin(), hull.end());
      continue;
    }
    const glm::mat4 m = li * memberLocal->value;
    const float w = memberFrame->dimensions.x, h = memberFrame->dimensions.y;
    const glm::vec2 corners[4] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
    for (const glm::vec2& c : corners) {
      box.extend(m * glm::vec4(c, 0.0f, 1.0f));
      if (hulls == nullptr) continue;
      const glm::vec4 r = memberLocal->value * glm::vec4(c, 0.0f, 1.0f);
      planar = planar && r.z == 0.0f;
      outline.emplace_back(r.x, r.y);
    }
  }
  return box;
}

}  // namespace

void fitFrameToChildren(ecs::Entity block, entities::SceneEntitiesService& entities, ecs::Entity reference,
                        ContentHulls* hulls) {
  auto& registry = entities.registry;
  const auto* local = registry.tryGet<scene::LocalToParent>(block);
  if (local == nullptr) return;
  const glm::mat4 l = local->value;
  const glm::mat4 li = types::invertTransform(l);
  std::vector<ecs::Entity> members;
  collectChildren(block, entities, false, true, members);
  std::vector<glm::vec2> outline;
  bool planar = true;
  const MemberBox box = measureMembers(registry, members, li, hulls, outline, planar);
  float minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  constexpr float largest = std::numeric_limits<float>::max();
  const auto finite = [](float value) { return std::fabs(value) <= largest; };
  if (!finite(minX) || !finite(minY) || !finite(maxX) || !finite(maxY)) minX = minY = maxX = maxY = 0.0f;
  glm::vec4 o = l * glm::vec4(minX, minY, 0.0f, 1.0f);
  float width = maxX - minX, height = maxY - minY;
  // Extents that reach beyond the largest float once measured or placed
  // give the frame of nothing at the block's origin, as extents beyond it
  // do: the stored position and size stay ones a document keeps.
  if (!finite(o.x) || !finite(o.y) || !finite(o.z) || !finite(width) || !finite(height)) {
    o = l * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    width = height = 0.0f;
  } else if (hulls != nullptr && planar && !outline.empty()) {
    const auto isFinite = [&](const glm::vec2& p) { return finite(p.x) && finite(p.y); };
    if (std::all_of(outline.begin(), outline.end(), isFinite)) hulls->record(block, outline);
  }

  const auto designUnit = static_cast<std::uint32_t>(LayoutUnit::DesignUnit);
  editor::setPositionValue(registry, block, editor::PositionMember::Left, designUnit, o.x);
  editor::setPositionValue(registry, block, editor::PositionMember::Top, designUnit, o.y);
  editor::setSizeValue(registry, block, editor::SizeMember::Width, designUnit, width);
  editor::setSizeValue(registry, block, editor::SizeMember::Height, designUnit, height);

  registry.getOrEmplace<designblocks::DesignBlockFrame>(block);
  const glm::vec3 origin(o.x, o.y, o.z);
  const glm::vec3 dimensions(width, height, 0.0f);
  if (registry.get<designblocks::DesignBlockFrame>(block).origin != origin) {
    registry.patch<designblocks::DesignBlockFrame>(block, [&](designblocks::DesignBlockFrame& f) { f.origin = origin; });
  }
  if (registry.get<designblocks::DesignBlockFrame>(block).dimensions != dimensions) {
    registry.patch<designblocks::DesignBlockFrame>(block,
                                                   [&](designblocks::DesignBlockFrame& f) { f.dimensions = dimensions; });
  }
  scene::updateLocalToWorld(block, entities, reference);
}

}  // namespace qor::layout::tree
