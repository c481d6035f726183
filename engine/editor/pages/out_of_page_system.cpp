#include "engine/editor/pages/out_of_page_system.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/ancestor_fold.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/ecs/view.h"
#include "engine/entities/connection_disposable.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/utils/flag_scope.h"

namespace qor::editor {

namespace db = designblocks;

// What decides a block's judgement besides its box, as it stood when one
// of the block's components went for the first time since the last pass.
struct BlockStanding {
  ecs::Entity block = ecs::nullEntity;
  std::optional<ecs::Entity> parent;
  std::optional<ecs::Entity> page;
  bool frame = false;
  bool group = false;
  bool generated = false;
  bool isPage = false;
  bool children = false;

  static BlockStanding of(const ecs::Registry& reg, ecs::Entity e) {
    BlockStanding s;
    s.block = e;
    if (const auto* parent = reg.tryGet<scene::Parent>(e)) s.parent = parent->value;
    if (const auto* page = reg.tryGet<db::PageRef>(e)) s.page = page->value;
    s.frame = reg.allOf<db::DesignBlockFrame>(e);
    s.group = reg.allOf<db::Group>(e);
    s.generated = reg.allOf<db::GeneratedDesignBlockTag>(e);
    s.isPage = reg.allOf<db::Page>(e);
    const auto* children = reg.tryGet<scene::Children>(e);
    s.children = children != nullptr && !children->value.empty();
    return s;
  }
  // The same place in the tree and on its page, judged the same way: the
  // children do not count (theirs is the parent link).
  bool standsAs(const BlockStanding& other) const {
    return parent == other.parent && page == other.page && frame == other.frame && group == other.group &&
           generated == other.generated && isPage == other.isPage;
  }
};

// What the system keeps between passes, filled by the scene registry's
// signals.
struct OutOfPageWatch {
  const ecs::Registry* registry = nullptr;
  // The next pass judges every block.
  bool whole = true;
  // Set while the system writes marks itself.
  bool marking = false;
  // Blocks whose world transform or frame changed since the last pass.
  std::vector<ecs::Entity> moved;
  // Blocks whose mark others added or removed since the last pass.
  std::vector<ecs::Entity> remarked;
  // Pages whose world transform or frame was written since the last pass:
  // the blocks on a page whose box is not the one judged are judged again.
  std::vector<ecs::Entity> movedPages;
  // The blocks that lost one of the components the judgement reads since
  // the last pass (a block destroyed, and one made again under its id, as
  // a restored step of history makes its blocks), as each stood before: the
  // pass compares them with what stands now. Their other changes of the
  // tree, their page or their marks wait for that comparison.
  std::vector<BlockStanding> gone;
  std::unordered_set<ecs::Entity> goneSet;
  // Per judged block (a block or the outermost group it stands for) whether
  // it touches its page.
  std::unordered_map<ecs::Entity, bool> touches;
  // The box of each page as the last judgement of every block found it.
  std::unordered_map<ecs::Entity, db::BoundingBox> pageBoxes;
  // Per block of a pass, its outermost group (null for none), each found once.
  db::AncestorFold<ecs::Entity> outermostGroups;
  // The judged blocks by the page their reference names, as the last
  // judgement of every block found them and with the blocks judged alone
  // since: a change of a reference judges every block again.
  std::unordered_map<ecs::Entity, std::vector<ecs::Entity>> blocksOfPages;
  std::unordered_set<ecs::Entity> listed;

  void list(ecs::Entity block, ecs::Entity page) {
    if (listed.insert(block).second) blocksOfPages[page].push_back(block);
  }

  void structureChanged(ecs::Registry& /*reg*/, ecs::Entity e) {
    if (!goneSet.contains(e)) wholeAgain();
  }
  // One of the block's components goes: the first time since the last
  // pass, the block's standing is kept.
  void going(ecs::Registry& reg, ecs::Entity e) {
    if (whole || goneSet.contains(e)) return;
    // A long list costs more than one whole pass.
    if (gone.size() > touches.size()) {
      wholeAgain();
      return;
    }
    goneSet.insert(e);
    gone.push_back(BlockStanding::of(reg, e));
  }
  void geometryChanged(ecs::Registry& reg, ecs::Entity e) {
    if (whole) return;
    // A page's box is compared with every block on it: the pass judges
    // the page's blocks again if the box is not where it was.
    if (reg.allOf<db::Page>(e)) {
      if (movedPages.empty() || movedPages.back() != e) movedPages.push_back(e);
      return;
    }
    if (!moved.empty() && moved.back() == e) return;
    // A long list costs more than one whole pass.
    if (moved.size() > touches.size()) {
      wholeAgain();
      return;
    }
    moved.push_back(e);
  }
  // A block joins the tree or its page. A leaf that was never judged is
  // judged alone (with the group it joins); anything else judges every
  // block again.
  void joined(ecs::Registry& reg, ecs::Entity e) {
    if (whole || goneSet.contains(e)) return;
    const auto* children = reg.tryGet<scene::Children>(e);
    if ((children != nullptr && !children->value.empty()) || touches.contains(e) ||
        reg.anyOf<db::Group, db::OutOfPageTag>(e)) {
      wholeAgain();
      return;
    }
    geometryChanged(reg, e);
  }
  void markChanged(ecs::Registry& /*reg*/, ecs::Entity e) {
    if (!marking && !whole) remarked.push_back(e);
  }
  void wholeAgain() {
    whole = true;
    clearChanges();
  }
  void clearChanges() {
    moved.clear();
    remarked.clear();
    movedPages.clear();
    gone.clear();
    goneSet.clear();
  }
};

namespace {

bool touching(const db::BoundingBox& block, const db::BoundingBox& page) {
  return !(page.max.x < block.min.x || page.max.y < block.min.y || block.max.x < page.min.x ||
           block.max.y < page.min.y);
}

bool judged(const ecs::Registry& reg, ecs::Entity e) {
  return reg.valid(e) && reg.allOf<db::DesignBlockFrame, db::PageRef>(e) &&
         !reg.anyOf<db::GeneratedDesignBlockTag, db::Page>(e);
}

// The block's outermost group, or the block itself. The groups above a
// break in the chain of parents do not count.
ecs::Entity judgedKey(const ecs::Registry& reg, OutOfPageWatch& watch, ecs::Entity e) {
  const ecs::Entity outermost = watch.outermostGroups.of(
      reg, e, [](ecs::Entity, bool) { return ecs::nullEntity; },
      [&reg](ecs::Entity above, ecs::Entity parent) {
        return above != ecs::nullEntity || !reg.allOf<db::Group>(parent) ? above : parent;
      });
  return outermost != ecs::nullEntity ? outermost : e;
}

db::BoundingBox pageBox(const entities::SceneEntitiesService& entities, ecs::Entity page) {
  return db::DesignBlockUtils::getGlobalBoundingBox(page, entities, false, true);
}

// The page `key` is judged against, for block `e`: the key's own page when
// it has one, else the block's.
ecs::Entity pageOf(const ecs::Registry& reg, ecs::Entity key, ecs::Entity e) {
  const auto* ref = reg.tryGet<db::PageRef>(key);
  return (ref != nullptr ? *ref : reg.get<db::PageRef>(e)).value;
}

// Whether `key`, judged for block `e`, touches its page.
bool touchesPage(const entities::SceneEntitiesService& entities, ecs::Entity key, ecs::Entity e) {
  return touching(db::DesignBlockUtils::getGlobalBoundingBox(key, entities, false, true),
                  pageBox(entities, pageOf(entities.registry, key, e)));
}

// The judged blocks of the pages `pages` (sorted), appended to `out` in the
// order of the blocks' frames, no box.
void addBlocksOf(ecs::Registry& reg, const OutOfPageWatch& watch, const std::vector<ecs::Entity>& pages,
                 std::vector<ecs::Entity>& out) {
  const std::size_t from = out.size();
  for (const ecs::Entity page : pages) {
    const auto listed = watch.blocksOfPages.find(page);
    if (listed == watch.blocksOfPages.end()) continue;
    for (const ecs::Entity e : listed->second) {
      if (judged(reg, e) && reg.get<db::PageRef>(e).value == page) out.push_back(e);
    }
  }
  // In the order a view of the judged blocks walks them.
  const ecs::StorageBase* const storages[] = {std::as_const(reg).findStorage<db::DesignBlockFrame>(),
                                              std::as_const(reg).findStorage<db::PageRef>()};
  const ecs::StorageBase* lead = ecs::detail::smallestStorage(storages, 2);
  if (lead == nullptr) return;
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
            [lead](ecs::Entity a, ecs::Entity b) { return lead->index(a) > lead->index(b); });
}

// The pages written since the last pass whose box is not the one judged
// against: the blocks on each are judged again, against its new box. False
// when such a page is gone (every block is judged again then).
bool rejudgeBlocksOfMovedPages(entities::SceneEntitiesService& entities, OutOfPageWatch& watch) {
  std::vector<ecs::Entity> moved;
  for (const ecs::Entity page : watch.movedPages) {
    if (!entities.registry.valid(page)) return false;
    const db::BoundingBox box = pageBox(entities, page);
    const auto judged = watch.pageBoxes.find(page);
    if (judged != watch.pageBoxes.end() && judged->second == box) continue;
    watch.pageBoxes[page] = box;
    moved.push_back(page);
  }
  if (moved.empty()) return true;
  std::sort(moved.begin(), moved.end());
  addBlocksOf(entities.registry, watch, moved, watch.moved);
  return true;
}

// The blocks that lost a component since the last pass, compared with how
// they stand now: one made again where it stood is judged again alone (a
// page: its blocks, if its box changed), a leaf that went takes its
// judgement with it (its group's frame, if it changes, judges the group).
// False for any other change (every block is judged again).
bool settleGone(const ecs::Registry& reg, OutOfPageWatch& watch) {
  for (const BlockStanding& then : watch.gone) {
    const ecs::Entity e = then.block;
    if (reg.valid(e)) {
      if (!BlockStanding::of(reg, e).standsAs(then)) return false;
      (then.isPage ? watch.movedPages : watch.moved).push_back(e);
      continue;
    }
    if (then.children || then.isPage) return false;
    watch.touches.erase(e);
    watch.listed.erase(e);
  }
  return true;
}

// Gives `key` the mark its judgement asks for; only judged blocks off
// their page keep one.
void applyMark(ecs::Registry& reg, const OutOfPageWatch& watch, ecs::Entity key) {
  if (!reg.valid(key)) return;
  const auto it = watch.touches.find(key);
  const bool off = it != watch.touches.end() && !it->second;
  const bool marked = reg.allOf<db::OutOfPageTag>(key);
  if (off && !marked) reg.emplace<db::OutOfPageTag>(key);
  if (!off && marked) reg.remove<db::OutOfPageTag>(key);
}

void judgeEveryBlock(entities::SceneEntitiesService& entities, OutOfPageWatch& watch) {
  auto& reg = entities.registry;
  watch.touches.clear();
  watch.pageBoxes.clear();
  watch.blocksOfPages.clear();
  watch.listed.clear();
  watch.outermostGroups.start();
  for (const ecs::Entity e :
       reg.view<db::DesignBlockFrame, db::PageRef>(ecs::exclude<db::GeneratedDesignBlockTag, db::Page>)) {
    watch.list(e, reg.get<db::PageRef>(e).value);
    const ecs::Entity key = judgedKey(reg, watch, e);
    if (watch.touches.contains(key)) continue;
    const ecs::Entity page = pageOf(reg, key, e);
    auto box = watch.pageBoxes.find(page);
    if (box == watch.pageBoxes.end()) box = watch.pageBoxes.emplace(page, pageBox(entities, page)).first;
    watch.touches.emplace(key, touching(db::DesignBlockUtils::getGlobalBoundingBox(key, entities, false, true),
                                        box->second));
  }
  std::vector<ecs::Entity> marked(reg.view<db::OutOfPageTag>().begin(), reg.view<db::OutOfPageTag>().end());
  for (const ecs::Entity e : marked) applyMark(reg, watch, e);
  for (const auto& [key, touches] : watch.touches) {
    if (!touches) applyMark(reg, watch, key);
  }
}

void judgeMovedBlocks(entities::SceneEntitiesService& entities, OutOfPageWatch& watch) {
  auto& reg = entities.registry;
  std::vector<ecs::Entity> keys;
  std::unordered_set<ecs::Entity> seen;
  watch.outermostGroups.start();
  for (const ecs::Entity e : watch.moved) {
    if (!judged(reg, e)) continue;
    watch.list(e, reg.get<db::PageRef>(e).value);
    const ecs::Entity key = judgedKey(reg, watch, e);
    if (!seen.insert(key).second) continue;
    keys.push_back(key);
    watch.touches[key] = touchesPage(entities, key, e);
  }
  keys.insert(keys.end(), watch.remarked.begin(), watch.remarked.end());
  for (const ecs::Entity key : keys) applyMark(reg, watch, key);
}

}  // namespace

OutOfPageSystem::OutOfPageSystem() : watch_(std::make_shared<OutOfPageWatch>()) {}

OutOfPageSystem::~OutOfPageSystem() = default;

void OutOfPageSystem::watch(ecs::Registry& reg) const {
  if (watch_->registry == &reg) return;
  watch_->registry = &reg;
  watch_->wholeAgain();
  std::vector<ecs::Connection> connections;
  const auto listen = [&](ecs::Registry::SinkType sink, auto candidate) {
    connections.push_back(sink.connectOwned<decltype(candidate)::value>(watch_));
  };
  using Structure = std::integral_constant<decltype(&OutOfPageWatch::structureChanged),
                                           &OutOfPageWatch::structureChanged>;
  using Geometry =
      std::integral_constant<decltype(&OutOfPageWatch::geometryChanged), &OutOfPageWatch::geometryChanged>;
  using Mark = std::integral_constant<decltype(&OutOfPageWatch::markChanged), &OutOfPageWatch::markChanged>;
  // A block's world transform and frame: it alone is judged again, unless
  // it goes.
  for (auto sink : {reg.onConstruct<scene::LocalToWorld>(), reg.onUpdate<scene::LocalToWorld>(),
                    reg.onConstruct<db::DesignBlockFrame>(), reg.onUpdate<db::DesignBlockFrame>()}) {
    listen(sink, Geometry{});
  }
  using Going = std::integral_constant<decltype(&OutOfPageWatch::going), &OutOfPageWatch::going>;
  using Joined = std::integral_constant<decltype(&OutOfPageWatch::joined), &OutOfPageWatch::joined>;
  for (auto sink : {reg.onConstruct<scene::Parent>(), reg.onConstruct<db::PageRef>()}) listen(sink, Joined{});
  for (auto sink : {reg.onUpdate<scene::Parent>(), reg.onUpdate<db::PageRef>()}) listen(sink, Structure{});
  const auto constructedOrUpdated = [&](auto type) {
    using T = typename decltype(type)::type;
    listen(reg.onConstruct<T>(), Structure{});
    listen(reg.onUpdate<T>(), Structure{});
  };
  constructedOrUpdated(std::type_identity<db::Page>{});
  constructedOrUpdated(std::type_identity<db::Group>{});
  constructedOrUpdated(std::type_identity<db::GeneratedDesignBlockTag>{});
  // A block's going, or one of these components', is compared with what
  // stands in their place at the next pass.
  for (auto sink : {reg.onDestroy<scene::LocalToWorld>(), reg.onDestroy<db::DesignBlockFrame>(),
                    reg.onDestroy<scene::Parent>(), reg.onDestroy<db::PageRef>(), reg.onDestroy<db::Page>(),
                    reg.onDestroy<db::Group>(), reg.onDestroy<db::GeneratedDesignBlockTag>()}) {
    listen(sink, Going{});
  }
  listen(reg.onConstruct<db::OutOfPageTag>(), Mark{});
  listen(reg.onDestroy<db::OutOfPageTag>(), Mark{});
  const_cast<utils::LifeTime&>(lifeTime).add(std::make_unique<entities::ConnectionDisposable>(std::move(connections)));
}

void OutOfPageSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  watch(entities.registry);
  OutOfPageWatch& watch = *watch_;
  const utils::FlagScope marking(watch.marking);
  if (!watch.whole && !settleGone(entities.registry, watch)) watch.wholeAgain();
  if (!watch.whole && !rejudgeBlocksOfMovedPages(entities, watch)) watch.wholeAgain();
  if (watch.whole) {
    judgeEveryBlock(entities, watch);
  } else {
    judgeMovedBlocks(entities, watch);
  }
  watch.whole = false;
  watch.clearChanges();
}

}  // namespace qor::editor
