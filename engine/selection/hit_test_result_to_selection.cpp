/*
 * Turns the blocks marked by the hit test into a change of the selection, the hover or the click
 * marks. update serves the first request it finds through the hits, or treats the requests as
 * missed if there is none. The hits are filtered and then sorted, because choosePrimaryHit starts
 * from the front candidate as the one on top. applyMode finally acts on the chosen block or on the
 * whole list, depending on the request's mode.
 */
#include "engine/selection/hit_test_result_to_selection.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/sorting_order.h"
#include "engine/selection/input_queries.h"
#include "engine/selection/selection_application.h"

namespace qor::selection {

namespace {

namespace db = designblocks;
using ecs::Entity;
using hittest::HitTestResult;
using hittest::HitTestResultWithLowPriorityTag;

bool inList(const std::vector<Entity>& list, Entity e) { return std::find(list.begin(), list.end(), e) != list.end(); }

// Blocks with a result that may be selected, newest result first.
std::vector<Entity> hitView(ecs::Registry& reg) {
  std::vector<Entity> view;
  reg.view<HitTestResult>(ecs::exclude<db::DisableSelectionTag, db::HiddenTag, db::ExcludedInCurrentPlaybackFrameTag>)
      .each([&view](Entity e, HitTestResult&) { view.push_back(e); });
  return view;
}

std::vector<Entity> candidatesOf(core::ServiceRegistry& services, const std::vector<Entity>& view,
                                 const SelectionModeComponent& mode) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  std::vector<Entity> candidates;
  for (const Entity b : view) {
    if (!db::isAllowedByScope(entities, settings, "editor/select", b)) continue;
    if (mode.skipPages && reg.allOf<db::PageTag>(b)) continue;
    if (mode.skipGroups && reg.allOf<db::Group>(b)) continue;
    candidates.push_back(b);
  }
  // Weak hits are dropped only for requests that skip pages. Other requests keep them, and
  // orderCandidates moves them behind the strong ones.
  if (mode.skipPages) std::erase_if(candidates, [&](Entity b) { return reg.allOf<HitTestResultWithLowPriorityTag>(b); });
  return candidates;
}

// The pages of the candidates, when the marquee modifier asks for them.
std::optional<std::vector<Entity>> redirectedToPages(const ecs::Registry& reg, const std::vector<Entity>& candidates) {
  std::vector<Entity> pages;
  for (const Entity c : candidates) {
    Entity page = ecs::nullEntity;
    if (reg.allOf<db::PageTag>(c)) {
      page = c;
    } else if (const auto* ref = reg.tryGet<db::PageRef>(c)) {
      page = ref->value;
    }
    if (page != ecs::nullEntity && reg.valid(page) && !inList(pages, page)) pages.push_back(page);
  }
  // Finding no page is reported as nullopt rather than as an empty list, so that update keeps the
  // candidates it had.
  if (pages.empty()) return std::nullopt;
  return pages;
}

// A block without a sorting order counts as 0. Strong hits with orders 3 and 5 and a weak one with
// 9 end up as 5, 3, 9. Ties have no fixed order, as std::sort is not stable.
void orderCandidates(const ecs::Registry& reg, std::vector<Entity>& candidates) {
  const auto order = [&reg](Entity e) {
    const auto* s = reg.tryGet<scene::GlobalSortingOrder>(e);
    return s != nullptr ? s->value : 0;
  };
  std::sort(candidates.begin(), candidates.end(), [&](Entity a, Entity b) {
    const bool weakA = reg.allOf<HitTestResultWithLowPriorityTag>(a);
    const bool weakB = reg.allOf<HitTestResultWithLowPriorityTag>(b);
    if (weakA != weakB) return !weakA;
    return order(a) > order(b);
  });
}

// With exactly one page hit, the blocks of that page come first.
void groupByHitPage(const entities::SceneEntitiesService& entities, std::vector<Entity>& candidates) {
  const auto& reg = entities.registry;
  const Entity root = scene::findRootScene(entities);
  if (reg.valid(root)) {
    const auto* props = reg.tryGet<db::SceneProps>(root);
    if (props != nullptr && props->layout == types::SceneLayout::DepthStack) return;
  }
  std::vector<Entity> pages;
  const_cast<ecs::Registry&>(reg).view<HitTestResult, db::PageTag>().each(
      [&pages](Entity e, HitTestResult&) { pages.push_back(e); });
  // The pages come from the raw hits, so a page counts here even if the request skips pages. With
  // no page hit, or several, the order stays as it is.
  if (pages.size() != 1 || candidates.empty()) return;
  const Entity page = pages.front();
  const auto onPage = [&](Entity c) {
    const auto* ref = reg.tryGet<db::PageRef>(c);
    return ref != nullptr && ref->value == page;
  };
  if (std::all_of(candidates.begin(), candidates.end(), onPage)) return;
  // The partition is stable, so both halves keep the order that orderCandidates gave them. onPage
  // looks at PageRef alone, so a page without one goes behind its own blocks.
  std::stable_partition(candidates.begin(), candidates.end(), onPage);
}

void applyMode(core::ServiceRegistry& services, const SelectionModeComponent& mode,
               const std::vector<Entity>& candidates) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main);
  const inputs::InputState& input = getSingletonComponent<inputs::InputState>(main);
  // The range test relies on kSelectTopmost being the lowest mode value and kHoverTopmost the
  // highest. A mode outside it changes nothing.
  if (mode.mode < kSelectTopmost || mode.mode > kHoverTopmost) return;
  if (mode.mode == kHoverTopmost) {
    // Clearing first leaves at most one hovered block. Over a resize or rotation handle none is
    // set, so the hover goes out there.
    reg.clear<HoveringTag>();
    if (!candidates.empty() && !input.pointerOverResizeHandle && !input.pointerOverRotationHandle) {
      reg.emplace<HoveringTag>(choosePrimaryHit(candidates, entities, settings, input));
    }
    return;
  }
  // A request was served, but the filters left nothing. kAddAll passes the same flags as it does
  // with hits; the other modes hand on the request's skip settings. The click marks end up empty
  // either way, since resetClickedTags without blocks only clears.
  if (candidates.empty()) {
    if (mode.mode == kAddAll) {
      applySelection(services, {}, SelectionFlags{true, true, true, false, false});
      resetClickedTags(entities, {}, mode.markClicked);
      return;
    }
    applySelection(services, {}, SelectionFlags{false, false, false, mode.skipPages, mode.skipGroups});
    reg.clear<ClickedTag>();
    return;
  }
  const Entity primary = choosePrimaryHit(candidates, entities, settings, input);
  switch (mode.mode) {
    case kSelectTopmost:
      applySelection(services, {primary}, SelectionFlags{});
      resetClickedTags(entities, {primary}, mode.markClicked);
      break;
    case kSelectAll:
      applySelection(services, candidates, SelectionFlags{true, true, false, false, false});
      resetClickedTags(entities, candidates, mode.markClicked);
      break;
    case kToggleTopmost:
      if (!reg.allOf<SelectedTag>(primary)) {
        applySelection(services, {primary}, SelectionFlags{true, true, true, false, false});
      } else {
        // Toggling off selects what remains: with three blocks selected and the second one hit,
        // the first and third are passed on. The block taken out is still marked as clicked below
        // when the mode asks for it.
        std::vector<Entity> rest = selectedBlocks(reg);
        std::erase(rest, primary);
        runSelectAction(services, rest);
      }
      resetClickedTags(entities, {primary}, mode.markClicked);
      break;
    default:
      applySelection(services, candidates, SelectionFlags{true, true, true, false, false});
      resetClickedTags(entities, candidates, mode.markClicked);
      break;
  }
}

// No request hit anything it may select.
void handleMissedRequests(core::ServiceRegistry& services) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  // The modes are copied out first, so that changing the selection cannot disturb a view that is
  // being walked. Toggling and adding are not handled below, so a miss in those modes keeps the
  // selection.
  std::vector<std::int32_t> modes;
  reg.view<hittest::HitTestPoint2D, SelectionModeComponent>().each(
      [&modes](hittest::HitTestPoint2D&, SelectionModeComponent& m) { modes.push_back(m.mode); });
  reg.view<hittest::HitTestFrame2D, SelectionModeComponent>().each(
      [&modes](hittest::HitTestFrame2D&, SelectionModeComponent& m) { modes.push_back(m.mode); });
  for (const std::int32_t mode : modes) {
    if (mode == kSelectTopmost || mode == kSelectAll) applySelection(services, {}, SelectionFlags{});
    if (mode == kHoverTopmost) reg.clear<HoveringTag>();
  }
}

}  // namespace

// Direct mode acts on the front candidate itself. Otherwise clicks work through the group levels:
// with nothing selected, a single click on a grouped block takes the outermost group, and later
// clicks go inwards or stay on the level of the selection. The code reads the result of
// getAncestors as innermost group first. Only the first selected block steers the choice.
Entity choosePrimaryHit(const std::vector<Entity>& candidates, const entities::SceneEntitiesService& entities,
                        const settings::QORSettings& settings, const inputs::InputState& input) {
  const auto& reg = entities.registry;
  const Entity first = candidates.front();
  const bool direct = settings.doubleClickSelectionMode == settings::DoubleClickSelectionMode::Direct;
  if (reg.allOf<db::Group>(first)) {
    if (direct) return first;
    // A group on top gives way to the first candidate that is not a group. The loop may stop one
    // short, because the last candidate is returned in either case.
    for (std::size_t i = 0; i + 1 < candidates.size(); ++i) {
      if (!reg.allOf<db::Group>(candidates[i])) return candidates[i];
    }
    return candidates.back();
  }
  if (direct) return first;
  const std::vector<Entity> groups = db::DesignBlockUtils::getAncestors(first, entities);
  if (groups.empty()) return first;
  const std::vector<Entity> selected = selectedBlocks(reg);
  if (inputs::isDoubleClickRelease(input)) {
    if (selected.empty()) return first;
    // A double click goes one level in from the selected ancestor. With groups {inner, outer}, a
    // selected outer gives inner; a selected inner, or a selection outside the list, gives the
    // block itself.
    const auto at = std::find(groups.begin(), groups.end(), selected.front());
    if (at == groups.end() || at == groups.begin()) return first;
    return *(at - 1);
  }
  if (selected.empty()) return groups.back();
  const Entity last = selected.front();
  std::vector<Entity> groupChildren;
  // If the selection is already among the children of the innermost group, the click stays inside
  // that group and takes the block itself.
  db::DesignBlockUtils::collectChildren(groups.front(), entities, false, false, groupChildren);
  if (inList(groupChildren, last)) return first;
  std::vector<Entity> siblings;
  if (reg.allOf<scene::Parent>(last)) siblings = scene::getSiblings(entities, last);
  // Otherwise the ancestor that is a sibling of the selected block is taken, which keeps the click
  // on that level. Without such a group the outermost one is taken again.
  for (const Entity g : groups) {
    if (inList(siblings, g)) return g;
  }
  return groups.back();
}

// update drops a page when this returns true, so the doubtful cases (no frame, no camera, no
// usable zoom) return false and leave the page selectable.
bool isInsidePageBody(const entities::SceneEntitiesService& entities, const glm::vec2& point, Entity block) {
  const auto& reg = entities.registry;
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(block);
  if (!reg.allOf<db::PageTag>(block) || world == nullptr || frame == nullptr) return false;
  Entity sceneEntity = block;
  // The walk climbs through Parent until it meets the scene or a SceneRef that names it. The bound
  // ends it even if the parent links form a cycle.
  for (int guard = 0; guard < 4096 && !reg.allOf<scene::SceneTag>(sceneEntity); ++guard) {
    if (const auto* ref = reg.tryGet<scene::SceneRef>(sceneEntity)) {
      sceneEntity = ref->value;
      break;
    }
    const auto* parent = reg.tryGet<scene::Parent>(sceneEntity);
    if (parent == nullptr) return false;
    sceneEntity = parent->value;
  }
  if (!reg.valid(sceneEntity)) return false;
  const Entity camera = scene::findCameraOfScene(entities, sceneEntity);
  const auto* props = reg.valid(camera) ? reg.tryGet<db::Camera>(camera) : nullptr;
  if (props == nullptr) return false;
  // k2 is the squared scale along the page's local x axis. At zero the matrix has no inverse, so
  // the check has to come before invertTransform. The negated zoom test turns away NaN too.
  const float k2 = world->value[0][0] * world->value[0][0] + world->value[0][1] * world->value[0][1];
  if (k2 == 0.0f || !(props->zoomLevel > 0.0f)) return false;
  const glm::vec4 local = types::invertTransform(world->value) * glm::vec4(point, 0.0f, 1.0f);
  const float w = frame->dimensions.x;
  const float h = frame->dimensions.y;
  if (!(local.x >= 0.0f && local.x <= w && local.y >= 0.0f && local.y <= h)) return false;
  const float d = std::min({w - local.x, local.x, local.y, h - local.y});
  // The 8 pixels are converted into the page's local units. With pixelRatio 2, scale 1 and zoom
  // 0.5 the border is 16 / 0.5 = 32 units deep, so a point 20 units from the nearest edge still
  // counts as border.
  return d > 8.0f * props->pixelRatio / (std::sqrt(k2) * props->zoomLevel);
}

void resetClickedTags(entities::SceneEntitiesService& entities, const std::vector<Entity>& blocks, bool mark) {
  auto& reg = entities.registry;
  reg.clear<ClickedTag>();
  if (!mark) return;
  for (const Entity b : blocks) {
    // emplace needs a live entity without the tag, so a block that is gone by now or is listed
    // twice is passed over.
    if (reg.valid(b) && !reg.allOf<ClickedTag>(b)) reg.emplace<ClickedTag>(b);
  }
}

void HitTestResultToSelectionSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(registry.get<entities::MainEntitiesService>().registry);
  const std::vector<Entity> view = hitView(reg);
  std::optional<Entity> served;
  for (const Entity b : view) {
    const Entity request = reg.get<HitTestResult>(b).request;
    if (reg.valid(request) && reg.allOf<SelectionModeComponent>(request)) {
      served = request;
      break;
    }
  }
  if (!served) {
    handleMissedRequests(registry);
    return;
  }
  const SelectionModeComponent mode = reg.get<SelectionModeComponent>(*served);
  std::vector<Entity> candidates = candidatesOf(registry, view, mode);
  const inputs::InputState& input =
      getSingletonComponent<inputs::InputState>(registry.get<entities::MainEntitiesService>().registry);
  // While the override is active, a page stays a candidate even if the point lies in its body,
  // since the restriction sits in the other branch.
  if (inputs::isMarqueeMoveOverrideActive(settings, input)) {
    if (auto pages = redirectedToPages(reg, candidates)) candidates = std::move(*pages);
  } else if (settings.page.restrictPageSelectionToBorderAndTitle && !candidates.empty()) {
    // Frame requests carry no point, so the restriction does not apply to them.
    if (const auto* point = reg.tryGet<hittest::HitTestPoint2D>(*served)) {
      std::erase_if(candidates, [&](Entity b) { return isInsidePageBody(entities, {point->x, point->y}, b); });
    }
  }
  orderCandidates(reg, candidates);
  groupByHitPage(entities, candidates);
  applyMode(registry, mode, candidates);
}

}  // namespace qor::selection
