/*
 * Works out which pages the scene's camera can see and keeps the answer in a shared
 * ViewportCullingService. updateViewportCulling first rules out the states in which culling is
 * off, then tries to confirm the last result against the camera values stored beside it, and
 * otherwise stores new values and tests the pages again. The list it leaves is sorted and free of
 * duplicates, which the confirming step relies on. PageGeometryWatch works from registry signals
 * instead and raises a flag in the same service when a page's world bounds change.
 */
#include "engine/scene/viewport_culling.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::viewport {

namespace {

using ecs::Entity;

// A coordinate in a unit other than DesignUnit reads as 0, as does a camera without a Position.
glm::vec2 cameraPositionOf(const ecs::Registry& registry, Entity camera) {
  const auto* position = std::as_const(registry).tryGet<layout::Position>(camera);
  if (position == nullptr) return {0.0f, 0.0f};
  return {position->left.unit == layout::LayoutUnit::DesignUnit ? position->left.value : 0.0f,
          position->top.unit == layout::LayoutUnit::DesignUnit ? position->top.value : 0.0f};
}

Entity pageOf(const ecs::Registry& registry, Entity block) {
  if (registry.allOf<designblocks::PageTag>(block)) return block;
  const auto* ref = std::as_const(registry).tryGet<designblocks::PageRef>(block);
  return ref != nullptr ? ref->value : ecs::nullEntity;
}

// Calls `visit` with the page of every block carrying a tag that keeps its
// page visible; stops early when `visit` returns false.
template <typename Visit>
bool forTaggedPages(const ecs::Registry& registry, Visit visit) {
  // A tag without storage has nothing to visit, so the walk goes on to the next tag. A page can be
  // visited several times, once for each tagged block on it.
  auto walk = [&](const auto* storage) {
    if (storage == nullptr) return true;
    for (const Entity e : *storage) {
      const Entity page = pageOf(registry, e);
      if (!scene::isNullId(page) && !visit(page)) return false;
    }
    return true;
  };
  return walk(registry.findStorage<selection::SelectedTag>()) && walk(registry.findStorage<layout::NeedsLayoutTag>()) &&
         walk(registry.findStorage<designblocks::NeedsFreeLayoutAutoPositionTag>());
}

std::size_t pageTotal(const ecs::Registry& registry) {
  const auto* pages = registry.findStorage<designblocks::PageTag>();
  return pages != nullptr ? pages->size() : 0;
}

// The previous result still holds.
bool unchanged(const ViewportCullingService& culling, const ecs::Registry& registry) {
  if (culling.needsRecompute) return false;
  const Entity camera = culling.cameraEntity;
  if (scene::isNullId(camera) || !registry.valid(camera)) return false;
  const auto* props = std::as_const(registry).tryGet<designblocks::Camera>(camera);
  if (props == nullptr) return false;
  const glm::vec2 position = cameraPositionOf(registry, camera);
  if (!(position.x == culling.cameraPosition.x) || !(position.y == culling.cameraPosition.y)) return false;
  if (!(props->zoomLevel == culling.cameraZoomLevel) || !(props->resolution.width == culling.cameraResolution.x) ||
      !(props->resolution.height == culling.cameraResolution.y)) {
    return false;
  }
  if (pageTotal(registry) != culling.pageCount) return false;
  // Selecting a block on a culled page must bring that page back even with the camera at rest. The
  // binary search needs the sorted list that updateViewportCulling leaves.
  return forTaggedPages(registry, [&](Entity page) {
    return std::binary_search(culling.visibleEntities.begin(), culling.visibleEntities.end(), page);
  });
}

// Shifts under half a unit count as rest: 0.4 gives 0, -3 gives -1.
float direction(float delta) {
  if (std::abs(delta) < 0.5f) return 0.0f;
  return delta > 0.0f ? 1.0f : -1.0f;
}

// The margins before and after the view on one axis, in views.
glm::vec2 margins(float movement, float m) {
  // x is the margin on the low side, y the one on the high side. With m = 1, a camera moving
  // towards higher values keeps half a view behind it and two views ahead.
  if (movement > 0.0f) return {0.5f * m, 2.0f * m};
  if (movement < 0.0f) return {2.0f * m, 0.5f * m};
  return {m, m};
}

}  // namespace

// At zoom 0.25 the result is 0.5 * 0.7 + 0.3 = 0.65, and at 0.5 the line reaches 1, so there is no
// jump. NaN fails the first comparison and passes through std::max, hence its own check.
float cullingMarginFactor(float zoom) {
  if (zoom >= 0.5f) return 1.0f;
  const float z = std::max(zoom, 0.0f);
  return std::isnan(zoom) ? 0.3f : (2.0f * z) * 0.7f + 0.3f;
}

void updateViewportCulling(ViewportCullingService& culling, core::ServiceRegistry& services,
                           const designblocks::LaidOutScene& laidOut) {
  auto& main = services.get<entities::MainEntitiesService>();
  if (!settings::getSettings(main.registry).features.viewportCullingEnabled) return culling.deactivate();
  const std::uint32_t mode = getSingletonComponent<EngineState>(main.registry).mode;
  if (mode == 1 || mode == 2) return culling.deactivate();
  auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  // This comes after the switches above, so that turning culling off takes effect even when the
  // camera has not moved.
  if (unchanged(culling, registry)) return;

  const Entity root = scene::findRootScene(entities);
  const Entity camera = scene::isNullId(root) ? ecs::nullEntity : scene::findCameraOfScene(entities, root);
  const auto* props = scene::isNullId(camera) || !registry.valid(camera)
                          ? nullptr
                          : registry.tryGet<designblocks::Camera>(camera);
  if (props == nullptr) return culling.deactivate();
  const glm::vec2 position = cameraPositionOf(registry, camera);
  // Movement is measured against the stored position, so it must be worked out before that is
  // overwritten below. After a change of camera the two positions are unrelated, and the margins
  // stay even.
  const glm::vec2 movement = camera == culling.cameraEntity
                                 ? glm::vec2(direction(position.x - culling.cameraPosition.x),
                                             direction(position.y - culling.cameraPosition.y))
                                 : glm::vec2(0.0f);
  culling.movementDirection = movement;
  culling.cameraEntity = camera;
  culling.cameraPosition = position;
  culling.cameraZoomLevel = props->zoomLevel;
  culling.cameraResolution = {props->resolution.width, props->resolution.height};
  const glm::vec2 view = culling.cameraResolution;
  if (view.x <= 1.0f || view.y <= 1.0f) return culling.deactivate();

  const bool wasAllVisible = culling.allVisible;
  std::vector<Entity> wasVisible = std::move(culling.visibleEntities);
  culling.allVisible = false;
  culling.needsRecompute = false;
  culling.visibleEntities.clear();
  culling.pageCount = 0;
  // The camera position is the scene point at the centre of the view.
  const float zoom = props->zoomLevel;
  const float m = cullingMarginFactor(zoom);
  const glm::vec2 before(margins(movement.x, m).x, margins(movement.y, m).x);
  const glm::vec2 after(margins(movement.x, m).y, margins(movement.y, m).y);
  // Half a view is taken off because position is the centre, and dividing by zoom turns pixels
  // into scene units. At rest at position 0, with zoom 1 and a view 1000 wide, low is -1000 - 500
  // = -1500 and high is 2000 - 500 = 1500, three views in all.
  const glm::vec2 low = position + (-before * view - view * 0.5f) / zoom;
  const glm::vec2 high = position + ((1.0f + after) * view - view * 0.5f) / zoom;
  // A negative zoom swaps the two corners, and the overlap test below needs them in order.
  const glm::vec2 cullMin = glm::min(low, high);
  const glm::vec2 cullMax = glm::max(low, high);

  if (const auto* pages = registry.findStorage<designblocks::PageTag>()) {
    for (const Entity page : *pages) {
      ++culling.pageCount;
      const auto* frame = laidOut.frame(page);
      const auto* world = std::as_const(registry).tryGet<scene::LocalToWorld>(page);
      // A page without a frame or world transform cannot be tested yet. It stays visible, and
      // needsRecompute makes the next call test again instead of confirming this result.
      if (frame == nullptr || world == nullptr) {
        culling.visibleEntities.push_back(page);
        culling.needsRecompute = true;
        continue;
      }
      const designblocks::BoundingBox box =
          designblocks::DesignBlockUtils::transformFrameBounds(world->value, *frame, glm::vec4(0.0f));
      // The comparisons are strict, so a page that just touches the grown view stays visible.
      const bool outside = cullMin.x > box.max.x || box.min.x > cullMax.x || cullMin.y > box.max.y ||
                           box.min.y > cullMax.y;
      if (!outside) culling.visibleEntities.push_back(page);
    }
  }
  forTaggedPages(registry, [&](Entity page) {
    culling.visibleEntities.push_back(page);
    return true;
  });
  // std::unique removes only neighbouring duplicates, so the sort has to come first. Duplicates
  // arise when a tagged page also passed the bounds test or holds several tagged blocks.
  std::sort(culling.visibleEntities.begin(), culling.visibleEntities.end());
  culling.visibleEntities.erase(std::unique(culling.visibleEntities.begin(), culling.visibleEntities.end()),
                                culling.visibleEntities.end());
  // A recompute that finds the same pages keeps the generation. Leaving the all-visible state
  // raises it whatever the new list holds.
  if (wasAllVisible || wasVisible != culling.visibleEntities) ++culling.generation;
}

// The signals call back on this object by address, so it must stay in place while connected, and
// the culling service must outlive it.
PageGeometryWatch::PageGeometryWatch(entities::SceneEntitiesService& scene, ViewportCullingService& culling)
    : culling_(culling) {
  ecs::Registry& registry = scene.registry;
  connections_.emplace_back(
      registry.onConstruct<designblocks::DesignBlockFrame>().connect<&PageGeometryWatch::changed>(*this));
  connections_.emplace_back(
      registry.onUpdate<designblocks::DesignBlockFrame>().connect<&PageGeometryWatch::changed>(*this));
  connections_.emplace_back(registry.onConstruct<scene::LocalToWorld>().connect<&PageGeometryWatch::changed>(*this));
  connections_.emplace_back(registry.onUpdate<scene::LocalToWorld>().connect<&PageGeometryWatch::changed>(*this));
  connections_.emplace_back(registry.onDestroy<designblocks::PageTag>().connect<&PageGeometryWatch::forget>(*this));
}

// Without this, an entity that becomes a page again would be compared with bounds from its earlier
// life.
void PageGeometryWatch::forget(ecs::Registry& /*registry*/, ecs::Entity entity) { bounds_.erase(entity); }

void PageGeometryWatch::changed(ecs::Registry& registry, ecs::Entity entity) {
  if (!registry.allOf<designblocks::PageTag>(entity)) return;
  // Called as the pass writes a frame: the frame it reads is the pass's own.
  const auto* frame = designblocks::LaidOutScene::duringPass(registry).frame(entity);
  const auto* world = std::as_const(registry).tryGet<scene::LocalToWorld>(entity);
  if (frame == nullptr || world == nullptr) return;
  const designblocks::BoundingBox box =
      designblocks::DesignBlockUtils::transformFrameBounds(world->value, *frame, glm::vec4(0.0f));
  const glm::vec4 now(box.min, box.max);
  auto [seen, added] = bounds_.try_emplace(entity, now);
  // A page seen for the first time counts as changed. An update that leaves the bounds as they
  // were stops here and does not raise the flag.
  if (!added && seen->second == now) return;
  seen->second = now;
  culling_.pageGeometryChanged = true;
}

}  // namespace qor::viewport
