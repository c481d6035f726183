#include "engine/scene/sorting_order_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/viewport_culling_service.h"
#include "engine/scene/sorting_order.h"
#include "engine/scene/sorting_order_change_tracker.h"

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
      {"a block put on top",
       [this](ecs::Entity) {
         reg().patch<designblocks::CommonDesignBlockProps>(names.at("a"), [](auto& p) { p.alwaysOnTop = true; });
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

// Seeded random edits, most of them within one page (blocks added,
// detached, destroyed, reordered, moved to another page, made always on
// top or bottom; now and then a new page), numbered pass after pass by the
// tracked system, which numbers again only the page a change is confined
// to: every few passes, the numbers of the scene's blocks equal those of a
// numbering of the whole scene.
TEST_F(SortingOrderSystemTest, SeededPageEditsNumberAsTheWholeScene) {
  auto& tracker = services.add(std::make_unique<SortingOrderChangeTracker>());
  const auto inTree = [this](ecs::Entity scene) {
    std::vector<ecs::Entity> all{scene};
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (const auto* c = reg().tryGet<Children>(all[i])) all.insert(all.end(), c->value.begin(), c->value.end());
    }
    return all;
  };
  const auto numbers = [this](const std::vector<ecs::Entity>& blocks) {
    std::vector<std::int32_t> out;
    for (const ecs::Entity e : blocks) {
      const auto* o = reg().tryGet<GlobalSortingOrder>(e);
      out.push_back(o != nullptr ? o->value : -1);
    }
    return out;
  };
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    reg().clear();
    names.clear();
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const ecs::Entity scene = makeScene();
    std::vector<ecs::Entity> pages;
    for (int p = 0; p < 5; ++p) {
      pages.push_back(add(scene, "P" + std::to_string(p)));
      for (int b = 0; b < 3; ++b) add(pages.back(), "b");
    }
    SortingOrderSystem().update(services);
    int name = 0;
    for (int step = 0; step < 60; ++step) {
      const ecs::Entity page = pages[pick(pages.size())];
      std::vector<ecs::Entity> blocks = inTree(page);
      const ecs::Entity block = blocks[pick(blocks.size())];
      const unsigned choice = random() % 20;
      if (choice < 6 || block == page) {
        const Flag flag = choice == 0 ? Flag::Top : (choice == 1 ? Flag::Bottom : Flag::None);
        add(block, "n" + std::to_string(name++), flag);
      } else if (choice < 8 || choice == 19) {
        const ecs::Entity parent = reg().get<Parent>(block).value;
        reg().patch<Children>(parent, [&](Children& c) { std::erase(c.value, block); });
        if (choice == 19) {
          for (const ecs::Entity e : inTree(block)) reg().destroy(e);
        } else {
          reg().remove<Parent>(block);
        }
      } else if (choice < 11) {
        const ecs::Entity parent = reg().get<Parent>(block).value;
        reg().patch<Children>(parent, [&](Children& c) {
          std::rotate(c.value.begin(), c.value.begin() + static_cast<std::ptrdiff_t>(pick(c.value.size())),
                      c.value.end());
        });
      } else if (choice < 13) {
        const ecs::Entity other = pages[pick(pages.size())];
        const std::vector<ecs::Entity> own = inTree(block);
        if (std::find(own.begin(), own.end(), other) != own.end()) continue;
        const ecs::Entity parent = reg().get<Parent>(block).value;
        reg().patch<Children>(parent, [&](Children& c) { std::erase(c.value, block); });
        reg().getOrEmplace<Children>(other);
        reg().patch<Children>(other, [&](Children& c) { c.value.push_back(block); });
        reg().replace<Parent>(block, Parent{other});
      } else if (choice < 17) {
        reg().patch<designblocks::CommonDesignBlockProps>(block, [&](designblocks::CommonDesignBlockProps& p) {
          p.alwaysOnTop = pick(6) == 0;
          p.alwaysOnBottom = !p.alwaysOnTop && pick(3) == 0;
        });
      } else if (choice == 17) {
        pages.push_back(add(scene, "P" + std::to_string(name++)));
      } else {
        continue;
      }
      if (pick(3) == 0) continue;
      SortingOrderSystem().update(services);
      if (pick(4) != 0) continue;
      const std::vector<ecs::Entity> tree = inTree(scene);
      const std::vector<std::int32_t> tracked = numbers(tree);
      tracker.changed = true;
      SortingOrderSystem().update(services);
      ASSERT_EQ(tracked, numbers(tree)) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace qor::scene
