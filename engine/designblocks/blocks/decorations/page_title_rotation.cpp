#include "engine/designblocks/blocks/decorations/page_title_rotation.h"

#include <array>
#include <cmath>
#include <cstddef>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <utility>

#include "engine/designblocks/base/world_transform.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

namespace {

constexpr float kRotationThreshold = 0.001f;
constexpr float kTolerance = 0.001f;

// An edge of the page's frame (y down), in the page's own units.
struct Edge {
  glm::vec2 start;
  glm::vec2 end;
  glm::vec2 outward;
};

std::array<Edge, 4> edgesOf(glm::vec2 size) {
  const float w = size.x;
  const float h = size.y;
  return {Edge{{0.0f, 0.0f}, {w, 0.0f}, {0.0f, -1.0f}}, Edge{{w, 0.0f}, {w, h}, {1.0f, 0.0f}},
          Edge{{w, h}, {0.0f, h}, {0.0f, 1.0f}}, Edge{{0.0f, h}, {0.0f, 0.0f}, {-1.0f, 0.0f}}};
}

glm::vec2 toWorld(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0.0f, 1.0f)); }

// The edge whose midpoint is topmost on screen (lowest y; highest for a
// mirrored page), the leftmost of those at the same height.
std::size_t topmostEdge(const glm::mat4& world, const std::array<Edge, 4>& edges) {
  const glm::vec4 v = world * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec4 u = world * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
  const bool mirrored = v.x * u.y - v.y * u.x < 0.0f;
  std::size_t chosen = 0;
  glm::vec2 best = toWorld(world, 0.5f * (edges[0].start + edges[0].end));
  for (std::size_t i = 1; i < edges.size(); ++i) {
    const glm::vec2 mid = toWorld(world, 0.5f * (edges[i].start + edges[i].end));
    const float gain = mirrored ? mid.y - best.y : best.y - mid.y;
    if (gain > kTolerance || (std::fabs(mid.y - best.y) < kTolerance && mid.x < best.x)) {
      chosen = i;
      best = mid;
    }
  }
  return chosen;
}

// Puts a title that was turned for an earlier turn of the page back where
// its frame places it (titles have no turn of their own).
void untwist(entities::SceneEntitiesService& entities, ecs::Entity title) {
  const auto* local = std::as_const(entities.registry).tryGet<scene::LocalToParent>(title);
  if (local == nullptr || (local->value[0].x > 0.0f && std::fabs(local->value[0].y) <= 1e-6f)) return;
  scene::updateLocalToWorld(title, entities);
}

}  // namespace

void turnPageTitleToTopmostEdge(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity title) {
  auto& reg = entities.registry;
  const auto* world = std::as_const(reg).tryGet<scene::LocalToWorld>(page);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(page);
  const auto* titleFrame = std::as_const(reg).tryGet<DesignBlockFrame>(title);
  if (world == nullptr || frame == nullptr || titleFrame == nullptr) return;
  const glm::mat4 m = world->value;
  const glm::vec4 xAxis = m * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
  const std::array<Edge, 4> edges = edgesOf({frame->dimensions.x, frame->dimensions.y});
  const bool turned = std::fabs(std::atan2(xAxis.y, xAxis.x)) > kRotationThreshold;
  const std::size_t chosen = turned ? topmostEdge(m, edges) : 0;
  if (chosen == 0) {
    untwist(entities, title);
    return;
  }
  const Edge& edge = edges[chosen];
  const bool startIsLeft = toWorld(m, edge.start).x <= toWorld(m, edge.end).x;
  const glm::vec2 left = startIsLeft ? edge.start : edge.end;
  const glm::vec2 right = startIsLeft ? edge.end : edge.start;
  const float angle = std::atan2(right.y - left.y, right.x - left.x);
  // The title's distance above the top edge as the layout placed it (its
  // frame, not its transform, which a previous frame may have turned).
  const float above = titleFrame->origin.y;
  const glm::vec2 p = left - above * edge.outward;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const glm::mat4 local{{c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {p.x, p.y, 0.0f, 1.0f}};
  // Written only when they change, so that a page that stays turned does
  // not touch its title in every pass.
  const auto* kept = std::as_const(reg).tryGet<scene::LocalToParent>(title);
  const auto* keptWorld = std::as_const(reg).tryGet<scene::LocalToWorld>(title);
  if (kept != nullptr && kept->value == local && keptWorld != nullptr && keptWorld->value == m * local) return;
  reg.emplaceOrReplace<scene::LocalToParent>(title, scene::LocalToParent{local});
  reg.emplaceOrReplace<scene::LocalToWorld>(title, scene::LocalToWorld{m * local});
}

}  // namespace qor::designblocks
