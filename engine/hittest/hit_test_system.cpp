/*
 * Answers hit requests by walking each root scene's block tree with a queue. An update first
 * builds the pending geometry if there are requests, then makes sure the registry's changes are
 * being counted, and then runs one walk per request. For each parent the walk obtains the children
 * worth testing, directly or through a cached index, brings the point or frame into each child's
 * own space and turns the test's outcome into marks and further queue entries. Cached indexes are
 * valid only while the change counter equals the value stored with them, and the marks the walk
 * writes do not raise that counter.
 */
#include "engine/hittest/hit_test_system.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/hittest/alpha_coverage.h"
#include "engine/hittest/hit_test_math_service.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;
using ecs::Entity;

constexpr float kFrameTolerance = 1.1920929e-07f;

// hit marks the block, descend queues it so that its children are examined, and weak adds the low
// priority tag. The default is a miss.
struct Outcome {
  bool hit = false;
  bool descend = false;
  bool weak = false;
};

// The first area holding the point, or none.
const HitTestArea* firstArea(const HitTestData& data, const glm::vec2& p) {
  // Order matters: where areas overlap, the earlier one decides, even if it is excluded and a
  // later one is not.
  for (const HitTestArea& area : data.areas) {
    if (area.contains(p.x, p.y)) return &area;
  }
  return nullptr;
}

// Works in the block's own space. The areas filter first, then the fill, then the stroke; a point
// that passes the areas but misses both paths can still be a weak hit.
Outcome pointTest(const ecs::Registry& reg, Entity block, const HitTestData& data, const glm::vec2& p) {
  const HitTestArea* area = firstArea(data, p);
  if (area == nullptr || area->excluded) return {};
  // With no path to refine the answer, the area alone decides.
  if (data.rectsOnly || (!data.shapePath && !data.strokePath)) return {true, !area->skipsChildren, false};
  // An area was found above, so the list is not empty. Its first entry serves as the block's
  // bounds.
  const bool inBounds = data.areas[0].contains(p.x, p.y);
  const bool shapeHit = data.shapePath && data.shapePath->contains(p);
  // A block without a shape path is filled over its bounds. An invisible fill never hits, which
  // leaves the stroke to decide.
  bool hit = (shapeHit || (!data.shapePath && inBounds)) && data.fillVisible;
  if (!hit && data.strokePath) {
    bool test = true;
    if (data.strokeOuter) {
      // An outer stroke counts only outside the shape, an inner one only inside it; any other
      // stroke counts on both sides.
      test = !shapeHit;
    } else if (data.strokeInner) {
      test = shapeHit && !data.fillVisible;
    }
    hit = test && data.strokePath->contains(p);
  }
  // In the empty middle of a ring, for example, the point is in bounds but on neither path: a weak
  // hit that still lets the children be tested. Outside the first area it is a miss.
  if (!hit) return inBounds ? Outcome{true, true, true} : Outcome{};
  bool weak = false;
  if (const auto* coverage = reg.tryGet<HitTestAlphaCoverage>(block); coverage != nullptr && coverage->mask) {
    // The coverage mask can only weaken a hit, not cancel it; whether to descend still depends on
    // the area.
    const glm::vec2 uv = toAlphaCoverageCoordinates(p, *coverage);
    weak = sampleAlphaCoverage(*coverage->mask, uv.x, uv.y);
  }
  return {true, !area->skipsChildren, weak};
}

Outcome frameTest(const IHitTestMathService& math, const HitTestData& data, const MathQuad& quad) {
  for (const HitTestArea& area : data.areas) {
    // The first overlapped area decides, so an excluded one ends the test as a miss. Paths are not
    // consulted, and a frame hit is never weak.
    if (math.overlapsQuad(MathRect{area.left, area.top, area.right, area.bottom}, quad, kFrameTolerance)) {
      return {!area.excluded, !area.excluded && !area.skipsChildren, false};
    }
  }
  return {};
}

// A missed block is normally not queued, which cuts off its whole subtree. Stacks and pages are
// exempt, so children lying outside their areas can still be reached.
bool passesMissedBlockOn(const ecs::Registry& reg, Entity block) {
  const auto* type = reg.tryGet<db::DesignBlockType>(block);
  return type != nullptr && (type->key == "//velmar.qor/stack" || type->key == "//velmar.qor/page");
}

// The inputs of one request. Exactly one of point and frame is set; both point to locals of
// update, which outlive the walk.
struct Walk {
  const HitTestSystem& system;
  ecs::Registry& reg;
  const entities::SceneEntitiesService& entities;
  const IHitTestMathService& math;
  Entity request;
  const glm::vec2* point;
  const HitTestFrame2D* frame;
};

// The children of `parent` that the request may hit, in list order.
void childrenToExamine(const Walk& w, Entity parent, std::vector<Entity>& children, std::vector<std::uint32_t>& picks) {
  // A current index spares collecting the children at all.
  const ChildHitIndex* cached = w.system.currentIndex(parent);
  if (cached == nullptr) {
    children.clear();
    db::DesignBlockUtils::collectChildren(parent, w.entities, false, false, children);
    // Short lists are returned whole, since the walk tests each child anyway.
    if (children.size() < kIndexedChildCount) return;
    cached = &w.system.buildIndex(w.reg, parent, children);
  }
  const ChildHitIndex& index = *cached;
  if (w.point != nullptr) {
    index.query(*w.point, picks);
  } else {
    const HitTestFrame2D& f = *w.frame;
    // A frame may be dragged in any direction, so its sides are put in order: left 80 and right 20
    // become 20..80.
    index.query(glm::vec4(std::min(f.left, f.right), std::min(f.top, f.bottom), std::max(f.left, f.right),
                          std::max(f.top, f.bottom)),
                picks);
  }
  std::vector<Entity> picked;
  picked.reserve(picks.size());
  // The picks are positions in the index's child list, not entities.
  for (const std::uint32_t i : picks) picked.push_back(index.children()[i]);
  children.swap(picked);
}

// One request, point or frame.
void walk(const Walk& w, Entity sceneEntity) {
  ecs::Registry& reg = w.reg;
  const Entity request = w.request;
  const glm::vec2* point = w.point;
  const HitTestFrame2D* frame = w.frame;
  const IHitTestMathService& math = w.math;
  std::vector<Entity> queue{sceneEntity};
  std::vector<Entity> children;
  std::vector<std::uint32_t> picks;
  // The queue grows during the loop, so it is read by position; an iterator could be invalidated
  // by a push.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    childrenToExamine(w, queue[next], children, picks);
    for (const Entity child : children) {
      // Such a block is queued untested, ahead of the checks for geometry and the hidden tag.
      if (reg.allOf<HitTestChildrenOnlyTag>(child)) {
        queue.push_back(child);
        continue;
      }
      const auto* data = reg.tryGet<HitTestData>(child);
      const auto* world = reg.tryGet<scene::LocalToWorld>(child);
      // Without its world matrix or type a block cannot be placed: skipped.
      if (data == nullptr || world == nullptr || !reg.allOf<db::DesignBlockType>(child)) continue;
      // Not queued either, so everything below a hidden block is skipped, even for a stack or
      // page.
      if (reg.allOf<db::HiddenTag>(child)) continue;
      const glm::mat4 inverse = types::invertTransform(world->value);
      Outcome outcome;
      if (point != nullptr) {
        // For a block moved by (100, 50), the scene point (130, 70) becomes (30, 20). The w of 1
        // makes the translation apply.
        const glm::vec4 local = inverse * glm::vec4(point->x, point->y, 0.0f, 1.0f);
        outcome = pointTest(reg, child, *data, glm::vec2(local));
      } else {
        // In a rotated block's space the frame is no longer upright, hence a quad. The corners go
        // round in order, because overlapsQuad takes neighbours as edges.
        const MathQuad quad{inverse * glm::vec4(frame->left, frame->top, 0.0f, 1.0f),
                            inverse * glm::vec4(frame->right, frame->top, 0.0f, 1.0f),
                            inverse * glm::vec4(frame->right, frame->bottom, 0.0f, 1.0f),
                            inverse * glm::vec4(frame->left, frame->bottom, 0.0f, 1.0f)};
        outcome = frameTest(math, *data, quad);
      }
      if (!outcome.hit) {
        if (passesMissedBlockOn(reg, child)) queue.push_back(child);
        continue;
      }
      // A block already marked keeps its earlier request, so the first request to hit it wins.
      if (!reg.allOf<HitTestResult>(child)) reg.emplace<HitTestResult>(child, HitTestResult{request});
      if (!reg.allOf<DidCreateHitTag>(request)) reg.emplace<DidCreateHitTag>(request);
      if (outcome.weak && !reg.allOf<HitTestResultWithLowPriorityTag>(child)) {
        reg.emplace<HitTestResultWithLowPriorityTag>(child);
      }
      if (outcome.descend) queue.push_back(child);
    }
  }
}

// Collects the requests of one scene up front, so the walk adds its marks after the view's
// iteration has ended.
template <typename Request>
std::vector<Entity> requestsOf(ecs::Registry& reg, Entity sceneEntity) {
  std::vector<Entity> found;
  reg.view<Request, scene::SceneRef>().each([&](Entity e, Request&, scene::SceneRef& ref) {
    if (ref.value == sceneEntity) found.push_back(e);
  });
  return found;
}

}  // namespace

void HitTestSystem::watch(ecs::Registry& reg) const {
  // Connects once per registry; repeating it would count each change several times.
  if (watched_ == &reg) return;
  // Entities of another registry may have equal ids, so the old indexes must not be found under
  // them.
  indices_.clear();
  ++*generation_;
  watched_ = &reg;
  // The handlers share ownership of the counter and do not refer to the system itself.
  const auto bump = [counter = generation_](ecs::Registry&, Entity) { ++*counter; };
  std::vector<ecs::Connection> connections;
  const auto watchType = [&](auto tag) {
    using T = typename decltype(tag)::type;
    connections.push_back(reg.onConstruct<T>().connectCallable(bump));
    connections.push_back(reg.onUpdate<T>().connectCallable(bump));
    connections.push_back(reg.onDestroy<T>().connectCallable(bump));
  };
  // Any component that affects an index belongs in this list, or a stale index would pass as
  // current. The hidden tag is absent; the walk checks it on each child.
  watchType(std::type_identity<scene::LocalToWorld>{});
  watchType(std::type_identity<HitTestData>{});
  watchType(std::type_identity<scene::Children>{});
  watchType(std::type_identity<HitTestChildrenOnlyTag>{});
  watchType(std::type_identity<db::DesignBlockType>{});
  watchType(std::type_identity<db::GeneratedDesignBlockTag>{});
  // Cut with the system's other connections, before the registry goes.
  const_cast<utils::LifeTime&>(lifeTime).add(std::make_unique<entities::ConnectionDisposable>(std::move(connections)));
}

const ChildHitIndex* HitTestSystem::currentIndex(Entity parent) const {
  const auto it = indices_.find(parent);
  // One counter serves all parents: an index stored at 7 is stale once any watched change makes it
  // 8. The stale entry stays until it is rebuilt.
  return it != indices_.end() && it->second.generation == *generation_ ? &it->second : nullptr;
}

const ChildHitIndex& HitTestSystem::buildIndex(const ecs::Registry& reg, Entity parent,
                                               const std::vector<Entity>& children) const {
  // Reuses the parent's old entry if there is one. The returned reference survives later
  // insertions, as an unordered_map does not move its elements.
  ChildHitIndex& index = indices_[parent];
  index.build(reg, children);
  index.generation = *generation_;
  return index;
}

void HitTestSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  const auto& math = registry.get<IHitTestMathService>();
  auto& reg = entities.registry;
  // Requests to answer: the geometry they are answered against is built.
  if (!reg.storage<HitTestPoint2D>().empty() || !reg.storage<HitTestFrame2D>().empty()) {
    // Must come before the walks, which read the geometry. Without requests it stays pending.
    buildPendingHitTestData(registry);
  }
  watch(reg);
  // Indexes of parents that are gone go with them.
  std::erase_if(indices_, [&reg](const auto& entry) { return !reg.valid(entry.first); });
  // Runs even without requests, so the tag describes the latest update only.
  reg.clear<HitTestResultWithLowPriorityTag>();
  std::vector<Entity> scenes;
  reg.view<scene::RootSceneTag, scene::SceneTag>().each([&scenes](Entity e) { scenes.push_back(e); });
  for (const Entity sceneEntity : scenes) {
    // Points go before frames, so a block newly hit by both is recorded for the point's request.
    for (const Entity request : requestsOf<HitTestPoint2D>(reg, sceneEntity)) {
      const HitTestPoint2D p = reg.get<HitTestPoint2D>(request);
      const glm::vec2 point(p.x, p.y);
      walk(Walk{*this, reg, entities, math, request, &point, nullptr}, sceneEntity);
    }
    for (const Entity request : requestsOf<HitTestFrame2D>(reg, sceneEntity)) {
      const HitTestFrame2D frame = reg.get<HitTestFrame2D>(request);
      walk(Walk{*this, reg, entities, math, request, nullptr, &frame}, sceneEntity);
    }
  }
}

}  // namespace qor::hittest
