#include "engine/render/grid_visualization_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/scene_queries.h"
#include "engine/snapping/effective_grid_settings.h"
#include "engine/snapping/grid_snap_lines.h"

namespace qor::editor {

// What the system keeps between passes: whether what the lines are made of
// changed since it last made them, by the scene registry's signals (the
// pages' props, marks, frames and parents, the blocks above the pages, the
// root scene, the lines themselves), and the grid settings, mode and
// culling it made them under.
struct GridWatch {
  const ecs::Registry* registry = nullptr;
  bool changed = true;
  settings::GridSettings grid;
  std::uint32_t mode = 0;
  // The pages in view while culling was in effect (all pages otherwise).
  bool allVisible = true;
  std::vector<ecs::Entity> visible;

  bool sameView(const viewport::ViewportCullingService* culling) const {
    if (culling == nullptr || culling->allVisible) return allVisible;
    return !allVisible && visible == culling->visibleEntities;
  }
  void keepView(const viewport::ViewportCullingService* culling) {
    allVisible = culling == nullptr || culling->allVisible;
    if (allVisible) {
      visible.clear();
    } else {
      visible = culling->visibleEntities;
    }
  }

  // Pages whose frame or hidden mark changed since the lines were made.
  // While nothing else changed, a page whose grid is off had no lines and
  // has none: the lines stay as they are. Nor are they noted while the
  // lines are made anew anyway, or when their grid is off under the grid
  // the lines were made with (a grid of their own turned on, or another
  // grid of the settings, makes them anew).
  std::vector<ecs::Entity> pages;

  void anything(ecs::Registry& /*reg*/, ecs::Entity /*e*/) { changed = true; }
  void ofPage(ecs::Registry& reg, ecs::Entity e) {
    if (changed || !reg.allOf<designblocks::PageTag>(e) || (!pages.empty() && pages.back() == e)) return;
    if (getEffectiveGridSettings(reg, e, grid).enabled) pages.push_back(e);
  }
  // A page or a block above the pages (not one on a page) joins, leaves or
  // moves within the tree. A block without blocks of its own whose parent
  // is a page or a block on one (a block just put on a page, which has no
  // page of its own yet) is on a page.
  void ofTree(ecs::Registry& reg, ecs::Entity e) {
    if (reg.allOf<designblocks::PageTag>(e)) {
      changed = true;
    } else if (!reg.allOf<designblocks::PageRef>(e) && !leafOnAPage(reg, e)) {
      changed = true;
    }
  }
  static bool leafOnAPage(const ecs::Registry& reg, ecs::Entity e) {
    const auto* children = reg.tryGet<scene::Children>(e);
    if (children != nullptr && !children->value.empty()) return false;
    const auto* parent = reg.tryGet<scene::Parent>(e);
    return parent != nullptr && reg.valid(parent->value) &&
           reg.anyOf<designblocks::PageTag, designblocks::PageRef>(parent->value);
  }
};

namespace {

// The grid lines along one axis, by the rule that grid snapping follows too,
// each given to `each` with its page.
template <typename Each>
void addLines(Each& each, ecs::Entity page, bool vertical, float extent, float across, float spacing,
              const types::Color& color) {
  const int n = snapping::gridLineCount(extent, spacing);
  for (int i = 1; i <= n; ++i) {
    const float p = float(i) * spacing;
    scene::LineGizmo line;
    line.color = color;
    line.width = 0.5f;
    line.isSegment = true;
    line.start = vertical ? glm::vec2(p, 0.0f) : glm::vec2(0.0f, p);
    line.end = vertical ? glm::vec2(p, across) : glm::vec2(across, p);
    each(page, line);
  }
}

bool sameLine(const scene::LineGizmo& a, const scene::LineGizmo& b) {
  return a.start == b.start && a.end == b.end && a.width == b.width && a.color == b.color &&
         a.isSegment == b.isSegment && a.antiAlias == b.antiAlias && a.dashed == b.dashed;
}

// Whether the block hangs below `root`.
bool below(const ecs::Registry& registry, ecs::Entity block, ecs::Entity root) {
  for (std::size_t steps = registry.alive(); steps > 0; --steps) {
    if (block == root) return true;
    const auto* parent = registry.tryGet<scene::Parent>(block);
    if (parent == nullptr || !registry.valid(parent->value)) return false;
    block = parent->value;
  }
  return false;
}

// The shown pages of the scene that may need lines (a page outside it, such
// as a copy not attached yet, is never drawn). A page out of view while
// culling is in effect is not drawn either: it needs none, and the few pages
// in view are looked at instead of all of them.
std::vector<ecs::Entity> pagesInView(core::ServiceRegistry& services, const ecs::Registry& registry,
                                     ecs::Entity root) {
  std::vector<ecs::Entity> pages;
  const auto shown = [&registry, root](ecs::Entity page) {
    return registry.valid(page) && registry.allOf<designblocks::PageTag, designblocks::DesignBlockFrame>(page) &&
           !registry.allOf<designblocks::HiddenTag>(page) && below(registry, page, root);
  };
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  if (culling != nullptr && !culling->allVisible) {
    for (const ecs::Entity page : culling->visibleEntities) {
      if (shown(page)) pages.push_back(page);
    }
    return pages;
  }
  // Through the const registry: looking copies nothing for the history's
  // kept states.
  if (const auto* tagged = std::as_const(registry).findStorage<designblocks::PageTag>()) {
    for (const ecs::Entity page : *tagged) {
      if (shown(page)) pages.push_back(page);
    }
  }
  return pages;
}

// Gives `each` the lines of the grids of the pages in view, in interactive
// mode, in order.
template <typename Each>
void eachWantedLine(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                    const settings::QORSettings& settings, std::uint32_t mode, Each&& each) {
  const ecs::Entity root = scene::findRootScene(scene);
  if (mode != 0 || root == ecs::nullEntity) return;
  const auto& registry = std::as_const(scene.registry);
  for (const ecs::Entity page : pagesInView(services, registry, root)) {
    const auto& frame = registry.get<designblocks::DesignBlockFrame>(page);
    const float w = frame.dimensions.x;
    const float h = frame.dimensions.y;
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0.0f && h > 0.0f)) continue;
    const settings::GridSettings grid = getEffectiveGridSettings(scene, page, settings);
    if (!grid.enabled) continue;
    addLines(each, page, true, w, h, snapping::usableSpacing(grid.spacingX), grid.color);
    addLines(each, page, false, h, w, snapping::usableSpacing(grid.spacingY), grid.color);
  }
}

}  // namespace

GridVisualizationSystem::GridVisualizationSystem() : watch_(std::make_shared<GridWatch>()) {}

GridVisualizationSystem::~GridVisualizationSystem() = default;

void GridVisualizationSystem::watch(ecs::Registry& reg) const {
  if (watch_->registry == &reg) return;
  watch_->registry = &reg;
  watch_->changed = true;
  std::vector<ecs::Connection> connections;
  const auto allThree = [&](auto type, auto candidate) {
    using T = typename decltype(type)::type;
    for (auto sink : {reg.onConstruct<T>(), reg.onUpdate<T>(), reg.onDestroy<T>()}) {
      connections.push_back(sink.template connectOwned<decltype(candidate)::value>(watch_));
    }
  };
  using Anything = std::integral_constant<decltype(&GridWatch::anything), &GridWatch::anything>;
  using OfPage = std::integral_constant<decltype(&GridWatch::ofPage), &GridWatch::ofPage>;
  using OfTree = std::integral_constant<decltype(&GridWatch::ofTree), &GridWatch::ofTree>;
  allThree(std::type_identity<designblocks::Page>{}, Anything{});
  allThree(std::type_identity<designblocks::PageTag>{}, Anything{});
  allThree(std::type_identity<scene::SceneTag>{}, Anything{});
  allThree(std::type_identity<scene::RootSceneTag>{}, Anything{});
  allThree(std::type_identity<GridGizmoTag>{}, Anything{});
  allThree(std::type_identity<designblocks::HiddenTag>{}, OfPage{});
  allThree(std::type_identity<designblocks::DesignBlockFrame>{}, OfPage{});
  allThree(std::type_identity<scene::Parent>{}, OfTree{});
  const_cast<utils::LifeTime&>(lifeTime).add(std::make_unique<entities::ConnectionDisposable>(std::move(connections)));
}

void GridVisualizationSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const std::uint32_t mode = getSingletonComponent<EngineState>(main.registry).mode;
  const auto* culling = services.getService<viewport::ViewportCullingService>();
  watch(scene.registry);
  GridWatch& watched = *watch_;
  // Nothing the lines are made of changed, or only the frames or marks of
  // pages without a grid: they are the lines wanted.
  if (!watched.changed && watched.grid == settings.grid && watched.mode == mode && watched.sameView(culling)) {
    const bool gridless = std::none_of(watched.pages.begin(), watched.pages.end(), [&](ecs::Entity page) {
      return getEffectiveGridSettings(scene, page, settings).enabled;
    });
    watched.pages.clear();
    if (gridless) return;
  }
  makeLines(services, scene, settings, mode);
  watched.changed = false;
  watched.pages.clear();
  watched.grid = settings.grid;
  watched.mode = mode;
  watched.keepView(culling);
}

void GridVisualizationSystem::makeLines(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                        const settings::QORSettings& settings, std::uint32_t mode) const {
  auto& registry = scene.registry;
  const auto& reading = std::as_const(registry);

  // The lines of the last pass, in the order they were made, stay when they
  // are the lines wanted, in order: a pass that changes nothing lets the
  // reads after it leave their passes out.
  std::vector<ecs::Entity> old;
  if (const auto* made = reading.findStorage<GridGizmoTag>()) {
    for (std::size_t i = 0; i < made->size(); ++i) old.push_back(made->at(i));
  }
  std::size_t matched = 0;
  bool same = true;
  eachWantedLine(services, scene, settings, mode, [&](ecs::Entity page, const scene::LineGizmo& line) {
    if (!same) return;
    const ecs::Entity e = matched < old.size() ? old[matched] : ecs::nullEntity;
    const auto* made = e != ecs::nullEntity ? reading.tryGet<scene::LineGizmo>(e) : nullptr;
    const auto* parent = e != ecs::nullEntity ? reading.tryGet<scene::GizmoParent>(e) : nullptr;
    same = made != nullptr && parent != nullptr && parent->entity == page && sameLine(*made, line);
    ++matched;
  });
  if (same && matched == old.size()) return;

  for (const ecs::Entity e : old) scene.getEntityDestroyedSignal().publish(entities::EntityDestroyedEvent{e});
  registry.destroyBatch(old);
  eachWantedLine(services, scene, settings, mode, [&registry](ecs::Entity page, const scene::LineGizmo& line) {
    const ecs::Entity e = registry.create();
    registry.emplace<GridGizmoTag>(e);
    registry.emplace<scene::LineGizmo>(e, line);
    registry.emplace<scene::GizmoParent>(e, scene::GizmoParent{page});
  });
}

}  // namespace qor::editor
