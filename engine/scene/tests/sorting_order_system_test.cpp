#include "engine/scene/sorting_order_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/sorting_order.h"
#include "engine/scene/sorting_order_change_tracker.h"
#include "engine/scene/sorting_order_scratch.h"

namespace qor::scene {
namespace {

enum class Flag { None, Top, Bottom };

class SortingOrderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entities = &services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
  }

  ecs::Registry& reg() { return entities->registry; }

  ecs::Entity makeScene() {
    const ecs::Entity scene = reg().create();
    reg().emplace<SceneTag>(scene);
    reg().emplace<Children>(scene);
    return scene;
  }

  ecs::Entity add(ecs::Entity parent, const std::string& name, Flag flag = Flag::None) {
    const ecs::Entity e = reg().create();
    designblocks::CommonDesignBlockProps props;
    props.alwaysOnTop = flag == Flag::Top;
    props.alwaysOnBottom = flag == Flag::Bottom;
    reg().emplace<designblocks::CommonDesignBlockProps>(e, props);
    reg().emplace<Parent>(e, Parent{parent});
    reg().getOrEmplace<Children>(parent);
    reg().get<Children>(parent).value.push_back(e);
    names[name] = e;
    return e;
  }

  std::int32_t order(const std::string& name) { return reg().get<GlobalSortingOrder>(names.at(name)).value; }

  core::ServiceRegistry services;
  entities::SceneEntitiesService* entities = nullptr;
  std::map<std::string, ecs::Entity> names;
};

TEST_F(SortingOrderSystemTest, NumbersParentsFirstWithBottomChildrenEarlyAndTopChildrenDeferred) {
  const ecs::Entity scene = makeScene();
  const ecs::Entity p = add(scene, "P");
  const ecs::Entity a = add(p, "A", Flag::Top);
  const ecs::Entity b = add(p, "B");
  const ecs::Entity c = add(p, "C");
  add(p, "D", Flag::Bottom);
  add(b, "B1", Flag::Bottom);
  add(b, "B2");
  add(a, "A1");
  add(c, "C1");
  add(c, "C2", Flag::Top);
  SortingOrderSystem().update(services);
  const std::vector<std::pair<std::string, int>> expected = {
      {"P", 0}, {"D", 1}, {"B", 2}, {"B1", 3}, {"B2", 4}, {"C", 5}, {"C1", 6}, {"A", 7}, {"A1", 8}, {"C2", 9}};
  for (const auto& [name, value] : expected) EXPECT_EQ(order(name), value) << name;

  // A change of the hierarchy renumbers everything in the next pass.
  auto& children = reg().get<Children>(p).value;
  std::swap(children[1], children[2]);  // C before B
  SortingOrderSystem().update(services);
  EXPECT_EQ(order("C"), 2);
  EXPECT_EQ(order("B"), 4);
  EXPECT_EQ(order("C2"), 9);
}

TEST_F(SortingOrderSystemTest, EverySceneCountsFromZero) {
  const ecs::Entity first = makeScene();
  const ecs::Entity empty = makeScene();
  const ecs::Entity second = makeScene();
  add(first, "a");
  add(first, "b");
  add(second, "c");
  SortingOrderSystem().update(services);
  EXPECT_EQ(order("a"), 0);
  EXPECT_EQ(order("b"), 1);
  EXPECT_EQ(order("c"), 0);
  (void)empty;
}

// With the tracker, a pass numbers again only after a change the order
// depends on; a spoiled number shows whether it did.
TEST_F(SortingOrderSystemTest, WithTheTrackerOnlyAChangedOrderIsNumberedAgain) {
  services.add(std::make_unique<SortingOrderChangeTracker>());
  struct Case {
    const char* what;
    std::function<void(ecs::Entity scene)> change;
  };
  const Case cases[] = {
      {"a block added", [this](ecs::Entity scene) { add(scene, "new"); }},
      // The numbering again reaches the changed block's page (here the
      // block itself) alone.
      {"a block put on top",
       [this](ecs::Entity) {
         reg().patch<designblocks::CommonDesignBlockProps>(names.at("b"), [](auto& p) { p.alwaysOnTop = true; });
       }},
      {"children reordered",
       [this](ecs::Entity scene) {
         reg().patch<Children>(scene, [](Children& c) { std::reverse(c.value.begin(), c.value.end()); });
       }},
      // Taken out of the list in place, as the per-frame block system does
      // with generated blocks: the parent's signal tells.
      {"a block detached",
       [this](ecs::Entity scene) {
         std::erase(reg().get<Children>(scene).value, names.at("a"));
         reg().remove<Parent>(names.at("a"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg().clear();
    names.clear();
    const ecs::Entity scene = makeScene();
    add(scene, "a");
    add(scene, "b");
    SortingOrderSystem().update(services);
    ASSERT_EQ(order("b"), 1);

    reg().get<GlobalSortingOrder>(names.at("b")).value = 99;
    SortingOrderSystem().update(services);
    EXPECT_EQ(order("b"), 99) << "nothing changed: nothing numbered";

    c.change(scene);
    SortingOrderSystem().update(services);
    EXPECT_NE(order("b"), 99);
  }
}

// With culling on, a page out of view gets its number but its blocks are not
// visited: they keep what they had (or get none), and the next page follows
// right after the culled one. A change of the pages in view renumbers even
// when the hierarchy did not change.
TEST_F(SortingOrderSystemTest, CulledPagesAreNumberedWithoutTheirBlocks) {
  services.add(std::make_unique<SortingOrderChangeTracker>());
  auto& culling = services.add(std::make_unique<viewport::ViewportCullingService>());
  const ecs::Entity scene = makeScene();
  const ecs::Entity p1 = add(scene, "P1");
  const ecs::Entity p2 = add(scene, "P2");
  reg().emplace<designblocks::PageTag>(p1);
  reg().emplace<designblocks::PageTag>(p2);
  add(p1, "a");
  add(p2, "b");
  SortingOrderSystem().update(services);
  ASSERT_EQ(order("a"), 1);
  const ecs::Entity late = add(p1, "late");  // not numbered yet

  culling.allVisible = false;
  culling.visibleEntities = {p2};
  SortingOrderSystem().update(services);
  EXPECT_EQ(order("P1"), 0);
  EXPECT_EQ(order("a"), 1) << "kept from the pass before";
  EXPECT_FALSE(reg().allOf<GlobalSortingOrder>(late)) << "never visited";
  EXPECT_EQ(order("P2"), 1) << "right after the culled page";
  EXPECT_EQ(order("b"), 2);

  // P1 comes into view: its blocks are numbered again, with no change to
  // the hierarchy.
  culling.visibleEntities = {p1, p2};
  std::sort(culling.visibleEntities.begin(), culling.visibleEntities.end());
  SortingOrderSystem().update(services);
  EXPECT_EQ(order("a"), 1);
  EXPECT_EQ(order("late"), 2);
  EXPECT_EQ(order("P2"), 3);

  // Culling switched off numbers every page's blocks.
  culling.visibleEntities = {p2};
  culling.allVisible = true;
  SortingOrderSystem().update(services);
  EXPECT_EQ(order("late"), 2);
  EXPECT_EQ(order("b"), 4);
}

// The pass marks the scene's entities as rewritten by a system while it
// numbers, and not afterwards.
TEST_F(SortingOrderSystemTest, ThePassSetsSystemUpdateActiveWhileItNumbers) {
  const ecs::Entity scene = makeScene();
  add(scene, "a");
  struct Probe {
    entities::SceneEntitiesService* entities;
    std::vector<bool> seen;
    void onConstruct(ecs::Registry&, ecs::Entity) { seen.push_back(entities->systemUpdateActive); }
  } probe{entities, {}};
  reg().onConstruct<GlobalSortingOrder>().connect<&Probe::onConstruct>(probe);
  EXPECT_FALSE(entities->systemUpdateActive);
  SortingOrderSystem().update(services);
  reg().onConstruct<GlobalSortingOrder>().disconnect<&Probe::onConstruct>(probe);
  EXPECT_EQ(probe.seen, std::vector<bool>{true});
  EXPECT_FALSE(entities->systemUpdateActive);
}

// The blocks of the tree below `root` (itself first).
std::vector<ecs::Entity> treeOf(const ecs::Registry& registry, ecs::Entity root) {
  std::vector<ecs::Entity> all{root};
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (const auto* c = registry.tryGet<Children>(all[i])) all.insert(all.end(), c->value.begin(), c->value.end());
  }
  return all;
}

// The numbers of every holder of one, by entity.
std::map<ecs::Entity, std::int32_t> numbersHeld(const ecs::Registry& registry) {
  std::map<ecs::Entity, std::int32_t> out;
  if (const auto* orders = registry.findStorage<GlobalSortingOrder>()) {
    for (const ecs::Entity e : *orders) out[e] = registry.get<GlobalSortingOrder>(e).value;
  }
  return out;
}

// What the readers of the order see of a scene: the blocks of its tree (but
// the scene) in the order of their numbers, and the holders of a number out
// of the tree with theirs. A block of the tree without a number, or two
// with one number (which no reader could order), fail the test.
struct SeenOrder {
  std::vector<ecs::Entity> tree;
  std::map<ecs::Entity, std::int32_t> outside;
};

SeenOrder seenOrderOf(const ecs::Registry& registry, ecs::Entity scene) {
  SeenOrder seen;
  const std::vector<ecs::Entity> blocks = treeOf(registry, scene);
  const std::set<ecs::Entity> tree(blocks.begin(), blocks.end());
  std::vector<std::pair<std::int32_t, ecs::Entity>> numbered;
  for (const ecs::Entity e : blocks) {
    if (e == scene) continue;
    const auto* order = registry.tryGet<GlobalSortingOrder>(e);
    EXPECT_NE(order, nullptr) << "a block of the tree without a number";
    numbered.emplace_back(order != nullptr ? order->value : -1, e);
  }
  std::sort(numbered.begin(), numbered.end());
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    if (i > 0) {
      EXPECT_NE(numbered[i - 1].first, numbered[i].first) << "two blocks of the tree with one number";
    }
    seen.tree.push_back(numbered[i].second);
  }
  for (const auto& [e, value] : numbersHeld(registry)) {
    if (!tree.contains(e)) seen.outside[e] = value;
  }
  return seen;
}

// The holders out of the tree after a pass that held a number before it
// and hold another now.
std::vector<ecs::Entity> movedOutside(const std::map<ecs::Entity, std::int32_t>& before, const SeenOrder& after) {
  std::vector<ecs::Entity> moved;
  for (const auto& [e, value] : after.outside) {
    if (const auto at = before.find(e); at != before.end() && at->second != value) moved.push_back(e);
  }
  return moved;
}

// The entities of a map of numbers.
std::vector<ecs::Entity> keysOf(const std::map<ecs::Entity, std::int32_t>& numbers) {
  std::vector<ecs::Entity> keys;
  for (const auto& [e, value] : numbers) keys.push_back(e);
  return keys;
}

// Destroys the blocks and makes them again under their ids with what they
// held (parent, children, props), as taking an undo step back reads the
// changed blocks: the lists of children that name them are not told.
void makeAgain(ecs::Registry& registry, std::vector<ecs::Entity> blocks) {
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  struct Held {
    ecs::Entity e;
    std::optional<Parent> parent;
    std::optional<Children> children;
    std::optional<designblocks::CommonDesignBlockProps> props;
  };
  std::vector<Held> held;
  for (const ecs::Entity e : blocks) {
    Held h{e, {}, {}, {}};
    if (const auto* p = registry.tryGet<Parent>(e)) h.parent = *p;
    if (const auto* c = registry.tryGet<Children>(e)) h.children = *c;
    if (const auto* p = registry.tryGet<designblocks::CommonDesignBlockProps>(e)) h.props = *p;
    held.push_back(std::move(h));
  }
  registry.destroyBatch(blocks);
  for (const Held& h : held) {
    ASSERT_EQ(registry.create(h.e), h.e);
    if (h.parent) registry.emplace<Parent>(h.e, *h.parent);
    if (h.children) registry.emplace<Children>(h.e, *h.children);
    if (h.props) registry.emplace<designblocks::CommonDesignBlockProps>(h.e, *h.props);
  }
}

// Moves the first two children of `block` into a new group at their place.
void group(ecs::Registry& registry, ecs::Entity block) {
  auto& children = registry.get<Children>(block).value;
  const std::vector<ecs::Entity> moved(children.begin(), children.begin() + 2);
  const ecs::Entity g = registry.create();
  registry.emplace<designblocks::CommonDesignBlockProps>(g);
  registry.emplace<Parent>(g, Parent{block});
  registry.emplace<Children>(g, Children{moved});
  for (const ecs::Entity e : moved) registry.replace<Parent>(e, Parent{g});
  registry.patch<Children>(block, [&](Children& c) {
    c.value.erase(c.value.begin(), c.value.begin() + 2);
    c.value.insert(c.value.begin(), g);
  });
}

// Puts the children of `block` at its place in its parent and destroys it.
void ungroup(ecs::Registry& registry, ecs::Entity block) {
  const ecs::Entity parent = registry.get<Parent>(block).value;
  const std::vector<ecs::Entity> moved = registry.get<Children>(block).value;
  for (const ecs::Entity e : moved) registry.replace<Parent>(e, Parent{parent});
  registry.patch<Children>(parent, [&](Children& c) {
    const auto at = std::find(c.value.begin(), c.value.end(), block);
    c.value.insert(c.value.erase(at), moved.begin(), moved.end());
  });
  registry.destroy(block);
}

// A scene registry numbered by the system with the change tracker, or
// without it: then every pass numbers the whole scene.
struct Numbered {
  explicit Numbered(bool tracked) {
    entities = &services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    if (tracked) services.add(std::make_unique<SortingOrderChangeTracker>());
  }
  ecs::Registry& reg() { return entities->registry; }
  void update() { SortingOrderSystem().update(services); }
  core::ServiceRegistry services;
  entities::SceneEntitiesService* entities = nullptr;
};

ecs::Entity addTo(ecs::Registry& registry, ecs::Entity parent, Flag flag = Flag::None) {
  const ecs::Entity e = registry.create();
  designblocks::CommonDesignBlockProps props;
  props.alwaysOnTop = flag == Flag::Top;
  props.alwaysOnBottom = flag == Flag::Bottom;
  registry.emplace<designblocks::CommonDesignBlockProps>(e, props);
  registry.emplace<Parent>(e, Parent{parent});
  registry.getOrEmplace<Children>(parent);
  registry.get<Children>(parent).value.push_back(e);
  return e;
}

void detach(ecs::Registry& registry, ecs::Entity block) {
  registry.patch<Children>(registry.get<Parent>(block).value, [&](Children& c) { std::erase(c.value, block); });
  registry.remove<Parent>(block);
}

void moveTo(ecs::Registry& registry, ecs::Entity block, ecs::Entity to) {
  registry.patch<Children>(registry.get<Parent>(block).value, [&](Children& c) { std::erase(c.value, block); });
  registry.getOrEmplace<Children>(to);
  registry.patch<Children>(to, [&](Children& c) { c.value.push_back(block); });
  registry.replace<Parent>(block, Parent{to});
}

// A scene of five pages of three blocks each, and with `strays`, more
// blocks out of the tree holding numbers than the system keeps track of
// (it then moves numbers block by block).
struct EditedScene {
  ecs::Entity scene = ecs::nullEntity;
  std::vector<ecs::Entity> pages;
  std::vector<ecs::Entity> detached;
};

EditedScene buildScene(Numbered& numbered, bool strays) {
  auto& registry = numbered.reg();
  EditedScene s;
  s.scene = registry.create();
  registry.emplace<SceneTag>(s.scene);
  registry.emplace<Children>(s.scene);
  for (int p = 0; p < 5; ++p) {
    s.pages.push_back(addTo(registry, s.scene));
    for (int b = 0; b < 3; ++b) addTo(registry, s.pages.back());
  }
  if (strays) {
    const ecs::Entity gone = addTo(registry, s.scene);
    for (std::size_t b = 0; b <= SortingOrderScratch::kMostStrays; ++b) addTo(registry, gone);
    numbered.update();
    detach(registry, gone);
  }
  numbered.update();
  return s;
}

// One random edit, most of them within one page: blocks added, detached,
// attached again, destroyed, made again under their ids, reordered,
// grouped, ungrouped, moved to another page, made always on top or bottom;
// now and then a new page or a block out of the tree holding a number.
// False when it made none.
bool randomEdit(ecs::Registry& reg, EditedScene& s, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const ecs::Entity page = s.pages[pick(s.pages.size())];
  const std::vector<ecs::Entity> blocks = treeOf(reg, page);
  const ecs::Entity block = blocks[pick(blocks.size())];
  const unsigned choice = random() % 27;
  const auto* children = reg.tryGet<Children>(block);
  if (choice < 6 || block == page) {
    addTo(reg, block, choice == 0 ? Flag::Top : (choice == 1 ? Flag::Bottom : Flag::None));
  } else if (choice < 8) {
    detach(reg, block);
    s.detached.push_back(block);
  } else if (choice == 19) {
    const ecs::Entity parent = reg.get<Parent>(block).value;
    reg.patch<Children>(parent, [&](Children& c) { std::erase(c.value, block); });
    for (const ecs::Entity e : treeOf(reg, block)) reg.destroy(e);
  } else if (choice < 11) {
    reg.patch<Children>(reg.get<Parent>(block).value, [&](Children& c) {
      std::rotate(c.value.begin(), c.value.begin() + static_cast<std::ptrdiff_t>(pick(c.value.size())), c.value.end());
    });
  } else if (choice < 13) {
    const ecs::Entity other = s.pages[pick(s.pages.size())];
    const std::vector<ecs::Entity> own = treeOf(reg, block);
    if (std::find(own.begin(), own.end(), other) != own.end()) return false;
    moveTo(reg, block, other);
  } else if (choice < 17) {
    reg.patch<designblocks::CommonDesignBlockProps>(block, [&](designblocks::CommonDesignBlockProps& p) {
      p.alwaysOnTop = pick(6) == 0;
      p.alwaysOnBottom = !p.alwaysOnTop && pick(3) == 0;
    });
  } else if (choice == 17) {
    s.pages.push_back(addTo(reg, s.scene));
  } else if (choice < 22) {
    // The block, now and then its page and a block of another page.
    std::vector<ecs::Entity> again{block};
    if (pick(3) == 0) again.push_back(page);
    const std::vector<ecs::Entity> others = treeOf(reg, s.pages[pick(s.pages.size())]);
    if (pick(2) == 0) again.push_back(others[pick(others.size())]);
    makeAgain(reg, again);
  } else if (choice == 22) {
    std::erase_if(s.detached, [&](ecs::Entity e) { return !reg.valid(e) || reg.allOf<Parent>(e); });
    if (s.detached.empty()) return false;
    const ecs::Entity back = s.detached[pick(s.detached.size())];
    reg.emplace<Parent>(back, Parent{block});
    reg.getOrEmplace<Children>(block);
    reg.patch<Children>(block, [&](Children& c) { c.value.push_back(back); });
  } else if (choice == 26) {
    // Out of the tree with a number of its own (as a copy of a block
    // carries its block's), to be attached now and then.
    const ecs::Entity copy = reg.create();
    reg.emplace<designblocks::CommonDesignBlockProps>(copy);
    reg.emplace<GlobalSortingOrder>(copy, GlobalSortingOrder{static_cast<std::int32_t>(pick(40))});
    s.detached.push_back(copy);
  } else if (choice < 25 && children != nullptr && children->value.size() >= 2) {
    group(reg, block);
  } else if (children != nullptr && !children->value.empty()) {
    ungroup(reg, block);
  } else {
    return false;
  }
  return true;
}

// Seeded random edits (with few or many blocks out of the tree holding
// numbers), numbered pass after pass by the tracked system, which numbers
// again only the pages a change reaches (now and then the edits of a few
// passes before one numbering), and by the system numbering the whole
// scene every pass, the same edits on a registry of its own: after every
// pass, the scene's blocks are in the same order, the same blocks out of
// it hold numbers, and those kept theirs through the pass.
TEST(SortingOrderSystemSeededTest, PageEditsNumberAsTheWholeScene) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Numbered tracked(true);
    Numbered whole(false);
    EditedScene st = buildScene(tracked, seed % 2 == 0);
    EditedScene sw = buildScene(whole, seed % 2 == 0);
    std::mt19937 random(seed);
    for (int step = 0; step < 80; ++step) {
      std::mt19937 same = random;
      const bool edited = randomEdit(tracked.reg(), st, random);
      ASSERT_EQ(edited, randomEdit(whole.reg(), sw, same));
      if (!edited || random() % 3 == 0) continue;
      const auto trackedBefore = numbersHeld(tracked.reg());
      const auto wholeBefore = numbersHeld(whole.reg());
      tracked.update();
      whole.update();
      const SeenOrder t = seenOrderOf(tracked.reg(), st.scene);
      const SeenOrder w = seenOrderOf(whole.reg(), sw.scene);
      ASSERT_EQ(t.tree, w.tree) << "step " << step;
      ASSERT_EQ(keysOf(t.outside), keysOf(w.outside)) << "step " << step;
      ASSERT_EQ(movedOutside(trackedBefore, t), std::vector<ecs::Entity>{}) << "step " << step;
      ASSERT_EQ(movedOutside(wholeBefore, w), std::vector<ecs::Entity>{}) << "step " << step;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// An edit of a scene of pages, for the tables of edits below.
struct PageEdit {
  const char* what;
  std::function<void(ecs::Registry& reg, const std::vector<ecs::Entity>& pages)> edit;
};

ecs::Entity blockOf(ecs::Registry& reg, ecs::Entity page, std::size_t i) { return reg.get<Children>(page).value.at(i); }

// The common edits number again only the pages they reach: a number
// spoiled on a page before them stays, and the other blocks are in the
// order of a numbering of the whole scene.
TEST(SortingOrderSystemSeededTest, EditsNumberOnlyThePagesTheyReach) {
  const PageEdit cases[] = {
      {"a block added", [&](auto& reg, const auto& pages) { addTo(reg, pages[2]); }},
      {"a block destroyed",
       [&](auto& reg, const auto& pages) {
         const ecs::Entity b = blockOf(reg, pages[2], 0);
         reg.template patch<Children>(pages[2], [&](Children& c) { std::erase(c.value, b); });
         reg.destroy(treeOf(reg, b).back());
         reg.destroy(b);
       }},
      {"a block detached", [&](auto& reg, const auto& pages) { detach(reg, blockOf(reg, pages[2], 0)); }},
      {"a block moved to a later page",
       [&](auto& reg, const auto& pages) { moveTo(reg, blockOf(reg, pages[1], 0), pages[3]); }},
      {"a block moved to an earlier page",
       [&](auto& reg, const auto& pages) { moveTo(reg, blockOf(reg, pages[3], 1), pages[1]); }},
      {"blocks of two pages made again",
       [&](auto& reg, const auto& pages) {
         makeAgain(reg, {blockOf(reg, pages[2], 0), pages[2], blockOf(reg, pages[4], 1)});
       }},
      {"blocks grouped", [&](auto& reg, const auto& pages) { group(reg, pages[3]); }},
      {"a group ungrouped", [&](auto& reg, const auto& pages) { ungroup(reg, blockOf(reg, pages[2], 0)); }},
      {"blocks added on two pages",
       [&](auto& reg, const auto& pages) {
         addTo(reg, pages[1]);
         addTo(reg, blockOf(reg, pages[3], 0));
       }},
  };
  for (const PageEdit& c : cases) {
    SCOPED_TRACE(c.what);
    Numbered tracked(true);
    Numbered whole(false);
    std::vector<ecs::Entity> pages;
    ecs::Entity spoiled = ecs::nullEntity;
    for (Numbered* n : {&tracked, &whole}) {
      auto& reg = n->reg();
      const ecs::Entity scene = reg.create();
      reg.emplace<SceneTag>(scene);
      reg.emplace<Children>(scene);
      pages.clear();
      for (int p = 0; p < 5; ++p) {
        pages.push_back(addTo(reg, scene));
        for (int b = 0; b < 3; ++b) addTo(reg, addTo(reg, pages.back()));
      }
      n->update();
      // A block detached before, out of the tree with its number.
      detach(reg, blockOf(reg, pages[4], 2));
      n->update();
      spoiled = blockOf(reg, pages[0], 1);
      if (n == &tracked) reg.get<GlobalSortingOrder>(spoiled).value = -7;
      c.edit(reg, pages);
      n->update();
    }
    EXPECT_EQ(tracked.reg().get<GlobalSortingOrder>(spoiled).value, -7) << "the first page was numbered again";
    SeenOrder numbers = seenOrderOf(tracked.reg(), tracked.reg().get<Parent>(pages.front()).value);
    SeenOrder expected = seenOrderOf(whole.reg(), whole.reg().get<Parent>(pages.front()).value);
    std::erase(numbers.tree, spoiled);
    std::erase(expected.tree, spoiled);
    EXPECT_EQ(numbers.tree, expected.tree);
    EXPECT_EQ(keysOf(numbers.outside), keysOf(expected.outside));
  }
}

// A page that grew once has room: the edits within it (and between two such
// pages) then move no number of another page, and the blocks are in the
// order of a numbering of the whole scene.
TEST(SortingOrderSystemSeededTest, EditsWithinAPagesRoomMoveNoOtherNumber) {
  const PageEdit cases[] = {
      {"blocks added",
       [&](auto& reg, const auto& pages) {
         addTo(reg, pages[1]);
         addTo(reg, pages[1]);
       }},
      {"a block added below a block", [&](auto& reg, const auto& pages) { addTo(reg, blockOf(reg, pages[3], 0)); }},
      {"a block destroyed",
       [&](auto& reg, const auto& pages) {
         const ecs::Entity b = blockOf(reg, pages[1], 2);
         reg.template patch<Children>(pages[1], [&](Children& c) { std::erase(c.value, b); });
         reg.destroy(b);
       }},
      {"a block detached", [&](auto& reg, const auto& pages) { detach(reg, blockOf(reg, pages[3], 1)); }},
      {"a block moved to a later page",
       [&](auto& reg, const auto& pages) { moveTo(reg, blockOf(reg, pages[1], 0), pages[3]); }},
      {"a block moved to an earlier page",
       [&](auto& reg, const auto& pages) { moveTo(reg, blockOf(reg, pages[3], 2), pages[1]); }},
  };
  for (const PageEdit& c : cases) {
    SCOPED_TRACE(c.what);
    Numbered tracked(true);
    Numbered whole(false);
    std::vector<ecs::Entity> pages;
    ecs::Entity scene = ecs::nullEntity;
    std::map<ecs::Entity, std::int32_t> others;  // the numbers of the blocks not on pages 1 and 3
    for (Numbered* n : {&tracked, &whole}) {
      auto& reg = n->reg();
      scene = reg.create();
      reg.emplace<SceneTag>(scene);
      reg.emplace<Children>(scene);
      pages.clear();
      for (int p = 0; p < 5; ++p) {
        pages.push_back(addTo(reg, scene));
        for (int b = 0; b < 3; ++b) addTo(reg, pages.back());
      }
      n->update();
      addTo(reg, pages[1]);
      addTo(reg, pages[3]);
      n->update();
      if (n == &tracked) {
        others = numbersHeld(reg);
        for (const std::size_t p : {1, 3}) {
          for (const ecs::Entity e : treeOf(reg, pages[p])) others.erase(e);
        }
      }
      c.edit(reg, pages);
      n->update();
    }
    auto after = numbersHeld(tracked.reg());
    std::erase_if(after, [&](const auto& held) { return !others.contains(held.first); });
    EXPECT_EQ(after, others);
    const SeenOrder t = seenOrderOf(tracked.reg(), scene);
    const SeenOrder w = seenOrderOf(whole.reg(), scene);
    EXPECT_EQ(t.tree, w.tree);
    EXPECT_EQ(keysOf(t.outside), keysOf(w.outside));
  }
}

}  // namespace
}  // namespace qor::scene
