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
#include <utility>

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
#include "engine/utils/stack_room.h"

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

constexpr float kLargest = std::numeric_limits<float>::max();
bool finiteFloat(float value) { return std::fabs(value) <= kLargest; }

// The corners of a member's frame in the reference ancestor's coordinates.
void appendCorners(const glm::mat4& local, const glm::vec3& dimensions, std::vector<glm::vec2>& points,
                   bool& planar) {
  const glm::vec2 corners[4] = {{0.0f, 0.0f}, {dimensions.x, 0.0f}, {0.0f, dimensions.y}, {dimensions.x, dimensions.y}};
  for (const glm::vec2& c : corners) {
    const glm::vec4 r = local * glm::vec4(c, 0.0f, 1.0f);
    planar = planar && r.z == 0.0f;
    points.emplace_back(r.x, r.y);
  }
}

// The hull of what the group or track holds (its visible, non-generated
// members: a nested group or track by its own hull, any other block by the
// corners of its frame), worked out once a pass where a group around it
// asks. Empty where no hull describes it: no members, a point that is not
// finite, or one that leaves the plane (a turn about x or y); such a group
// is measured by its frame, as it was refitted in this pass.
std::span<const glm::vec2> contentHull(const entities::SceneEntitiesService& entities, ecs::Entity group,
                                       ContentHulls& hulls) {
  if (hulls.has(group)) return hulls.of(group);
  const auto& registry = entities.registry;
  std::vector<ecs::Entity> members;
  collectChildren(group, entities, false, true, members);
  std::vector<glm::vec2> points;
  bool planar = true;
  for (const ecs::Entity member : members) {
    const auto* memberLocal = std::as_const(registry).tryGet<scene::LocalToParent>(member);
    const auto* memberFrame = std::as_const(registry).tryGet<designblocks::DesignBlockFrame>(member);
    if (memberLocal == nullptr || memberFrame == nullptr) continue;
    if (isGroupOrTrack(registry, member)) {
      const std::span<const glm::vec2> inner =
          utils::withStackRoom([&] { return contentHull(entities, member, hulls); });
      if (!inner.empty()) {
        points.insert(points.end(), inner.begin(), inner.end());
        continue;
      }
    }
    appendCorners(memberLocal->value, memberFrame->dimensions, points, planar);
  }
  const auto isFinite = [](const glm::vec2& p) { return finiteFloat(p.x) && finiteFloat(p.y); };
  if (!planar || !std::all_of(points.begin(), points.end(), isFinite)) points.clear();
  hulls.record(group, points);
  return hulls.of(group);
}

// Whether `m` maps the axes of a member onto the axes of the group, up to
// their order and sense: then the member's box, measured in the group's
// axes, has the extents of what the member holds.
bool keepsAxes(const glm::mat4& m) {
  return (m[0][1] == 0.0f && m[1][0] == 0.0f) || (m[0][0] == 0.0f && m[1][1] == 0.0f);
}

// The box, in the axes that `li` maps into, of a group's members: a member
// that is a group or track turned against the group by its hull (with
// `hulls`), any other by the corners of its frame.
MemberBox measureMembers(const entities::SceneEntitiesService& entities, const std::vector<ecs::Entity>& members,
                         const glm::mat4& li, ContentHulls* hulls) {
  const auto& registry = entities.registry;
  MemberBox box;
  for (const ecs::Entity member : members) {
    const auto* memberLocal = std::as_const(registry).tryGet<scene::LocalToParent>(member);
    const auto* memberFrame = std::as_const(registry).tryGet<designblocks::DesignBlockFrame>(member);
    if (memberLocal == nullptr || memberFrame == nullptr) continue;
    const glm::mat4 m = li * memberLocal->value;
    if (hulls != nullptr && !keepsAxes(m) && isGroupOrTrack(registry, member)) {
      const std::span<const glm::vec2> hull = contentHull(entities, member, *hulls);
      if (!hull.empty()) {
        for (const glm::vec2& p : hull) box.extend(li * glm::vec4(p, 0.0f, 1.0f));
        continue;
      }
    }
    const float w = memberFrame->dimensions.x, h = memberFrame->dimensions.y;
    const glm::vec2 corners[4] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
    for (const glm::vec2& c : corners) box.extend(m * glm::vec4(c, 0.0f, 1.0f));
  }
  return box;
}

}  // namespace

void fitFrameToChildren(ecs::Entity block, entities::SceneEntitiesService& entities, ecs::Entity reference,
                        ContentHulls* hulls) {
  auto& registry = entities.registry;
  const auto* local = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  if (local == nullptr) return;
  const glm::mat4 l = local->value;
  // The box is measured in the block's axes without its place in the plane
  // where it turns about z alone (as every turn of the setters does): the
  // box and the origin placed from it then do not depend on where the block
  // stood, and a pass in which nothing moved finds the frame it left.
  // Measured through the whole transform, a turned group moved by a
  // rounding at every pass and never settled.
  glm::mat4 axes = l;
  if (l[0][2] == 0.0f && l[1][2] == 0.0f && l[2][0] == 0.0f && l[2][1] == 0.0f) {
    axes[3] = glm::vec4(0.0f, 0.0f, l[3][2], 1.0f);
  }
  const glm::mat4 li = types::invertTransform(axes);
  std::vector<ecs::Entity> members;
  collectChildren(block, entities, false, true, members);
  const MemberBox box = measureMembers(entities, members, li, hulls);
  float minX = box.minX, minY = box.minY, maxX = box.maxX, maxY = box.maxY;
  const auto finite = finiteFloat;
  if (!finite(minX) || !finite(minY) || !finite(maxX) || !finite(maxY)) minX = minY = maxX = maxY = 0.0f;
  glm::vec4 o = axes * glm::vec4(minX, minY, 0.0f, 1.0f);
  float width = maxX - minX, height = maxY - minY;
  // Extents that reach beyond the largest float once measured or placed
  // give the frame of nothing at the block's origin, as extents beyond it
  // do: the stored position and size stay ones a document keeps.
  if (!finite(o.x) || !finite(o.y) || !finite(o.z) || !finite(width) || !finite(height)) {
    o = l * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    width = height = 0.0f;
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
