#include "engine/scene/sorting_order_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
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

}  // namespace
}  // namespace qor::scene
