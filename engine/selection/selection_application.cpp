/*
 * Merges pointer hits into the current selection and passes the result on as an action.
 * applySelection first decides which selected blocks stay, then lets each hit in, drops it or lets
 * it displace its descendants; runSelectAction turns the list into JSON. The SelectedTag
 * components are only read here, so the selection itself changes through the action.
 */
#include "engine/selection/selection_application.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::selection {

namespace {

namespace db = designblocks;
using ecs::Entity;

// A block is not its own ancestor, as the walk starts at its parent. The guard ends the walk after
// 4096 steps even if the parents form a loop.
bool isAncestor(const ecs::Registry& reg, Entity ancestor, Entity block) {
  const auto* parent = reg.tryGet<scene::Parent>(block);
  for (int guard = 0; parent != nullptr && guard < 4096; ++guard) {
    if (parent->value == ancestor) return true;
    parent = reg.tryGet<scene::Parent>(parent->value);
  }
  return false;
}

bool listHolds(const std::vector<Entity>& list, Entity e) { return std::find(list.begin(), list.end(), e) != list.end(); }

// The front of the list is the block selected last. A block without a page reference is never on
// another page, and when the hit and the whole selection are pages they may be combined.
bool onOtherPage(const ecs::Registry& reg, const std::vector<Entity>& current, Entity hit) {
  if (current.empty()) return false;
  const auto* lastPage = reg.tryGet<db::PageRef>(current.front());
  const auto* hitPage = reg.tryGet<db::PageRef>(hit);
  if (lastPage == nullptr || hitPage == nullptr || lastPage->value == hitPage->value) return false;
  const bool pagesOnly = reg.allOf<db::PageTag>(hit) &&
                         std::all_of(current.begin(), current.end(), [&](Entity s) { return reg.allOf<db::PageTag>(s); });
  return !pagesOnly;
}

}  // namespace

std::vector<Entity> selectedBlocks(const ecs::Registry& registry) {
  const auto* tags = registry.findStorage<SelectedTag>();
  if (tags == nullptr) return {};
  return std::vector<Entity>(tags->begin(), tags->end());
}

void applySelection(core::ServiceRegistry& services, const std::vector<Entity>& hits, const SelectionFlags& flags) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  reg.clear<PreviouslySelectedTag>();
  const std::vector<Entity> current = selectedBlocks(reg);
  std::vector<Entity> keep;
  // Kept blocks stay in their order, including a selected block that is hit again.
  for (const Entity o : current) {
    if (flags.keepPrevious || listHolds(hits, o) || (flags.keepPages && reg.allOf<db::PageTag>(o)) ||
        (flags.keepGroups && reg.allOf<db::Group>(o))) {
      keep.push_back(o);
    }
  }
  for (const Entity m : hits) {
    if (flags.respectHierarchy) {
      // Tested against the whole old selection, kept or not: with a group selected, no keep flags
      // and only its child hit, the child is dropped and the resulting list is empty.
      const bool underSelected = std::any_of(current.begin(), current.end(), [&](Entity s) { return isAncestor(reg, s, m); });
      // The kept list grows with each hit, so this also catches hits under earlier hits: group
      // then child gives the group alone. For child then group it takes removeDescendants to drop
      // the child.
      const bool underKept = std::any_of(keep.begin(), keep.end(), [&](Entity k) { return isAncestor(reg, k, m); });
      if (underSelected || onOtherPage(reg, current, m) || underKept) continue;
    }
    if (!listHolds(keep, m)) keep.push_back(m);
    if (flags.removeDescendants) {
      std::erase_if(keep, [&](Entity k) { return k != m && isAncestor(reg, m, k); });
    }
  }
  runSelectAction(services, keep);
}

void runSelectAction(core::ServiceRegistry& services, const std::vector<Entity>& ids) {
  nlohmann::json list = nlohmann::json::array();
  for (const Entity id : ids) list.push_back(static_cast<std::uint32_t>(id));
  // The nested braces hold one pair that starts with a string, which nlohmann::json builds as an
  // object; no ids give an empty array under "ids".
  const nlohmann::json arguments = {{"ids", list}};
  auto* actions = services.getService<core::ActionRegistry>();
  if (actions != nullptr) actions->runAction("select", arguments.dump(), nullptr);
}

}  // namespace qor::selection
