#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/editor/pages/out_of_page_system.h"
#include "engine/editor/pages/page_bounds.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {
namespace {

namespace db = designblocks;

// A 100 x 100 page at (0, 0) and blocks placed by their world box.
struct PageScene {
  PageScene() {
    services.add(std::make_unique<entities::SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    page = placed(ecs::nullEntity, {0, 0}, {100, 100});
    reg().emplace<db::Page>(page);
  }
  ecs::Registry& reg() { return services.get<entities::SceneEntitiesService>().registry; }
  const entities::SceneEntitiesService& entities() { return services.get<entities::SceneEntitiesService>(); }
  ecs::Entity placed(ecs::Entity parent, glm::vec2 at, glm::vec2 size) {
    const ecs::Entity e = reg().create();
    if (parent != ecs::nullEntity) reg().emplace<scene::Parent>(e, scene::Parent{parent});
    reg().emplace<db::DesignBlockFrame>(e, db::DesignBlockFrame{{0, 0, 0}, {size.x, size.y, 0}});
    reg().emplace<scene::LocalToWorld>(e, glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f)));
    return e;
  }
  ecs::Entity onPage(ecs::Entity parent, glm::vec2 at, glm::vec2 size) {
    const ecs::Entity e = placed(parent, at, size);
    reg().emplace<db::PageRef>(e, db::PageRef{page});
    return e;
  }
  bool tagged(ecs::Entity e) { return reg().allOf<db::OutOfPageTag>(e); }
  void run() { OutOfPageSystem().update(services); }

  core::ServiceRegistry services;
  ecs::Entity page = ecs::nullEntity;
};

class OutOfPage : public ::testing::Test, protected PageScene {};

TEST_F(OutOfPage, BlocksOffTheirPageAreMarkedAnewInEveryPass) {
  struct Case {
    const char* what;
    glm::vec2 at;
    bool tagged;
  };
  for (const Case c : {Case{"inside", {10, 10}, false}, Case{"over the edge", {90, 10}, false},
                       Case{"right edge on the page's left edge", {-20, 10}, false},
                       Case{"right of the page", {101, 10}, true}, Case{"below the page", {10, 100.5f}, true}}) {
    const ecs::Entity b = onPage(page, c.at, {20, 20});
    run();
    EXPECT_EQ(tagged(b), c.tagged) << c.what;
    reg().destroy(b);
  }
  // A mark goes once the block is back; one added by others goes too.
  const ecs::Entity b = onPage(page, {200, 10}, {20, 20});
  run();
  ASSERT_TRUE(tagged(b));
  reg().replace<scene::LocalToWorld>(b, scene::LocalToWorld{glm::mat4(1.0f)});
  const ecs::Entity other = onPage(page, {5, 5}, {5, 5});
  reg().emplace<db::OutOfPageTag>(other);
  run();
  EXPECT_FALSE(tagged(b));
  EXPECT_FALSE(tagged(other));
  // Pages, generated blocks and blocks without a page are never marked.
  reg().emplace<db::PageRef>(page, db::PageRef{page});
  reg().replace<scene::LocalToWorld>(page, scene::LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(500, 0, 0))});
  const ecs::Entity generated = onPage(page, {-300, 0}, {5, 5});
  reg().emplace<db::GeneratedDesignBlockTag>(generated);
  const ecs::Entity loose = placed(ecs::nullEntity, {-300, 0}, {5, 5});
  run();
  EXPECT_FALSE(tagged(page));
  EXPECT_FALSE(tagged(generated));
  EXPECT_FALSE(tagged(loose));
}

// Grouped blocks are judged by their outermost group, which alone is marked.
TEST_F(OutOfPage, AGroupStandsForItsMembers) {
  const ecs::Entity outer = onPage(page, {300, 0}, {50, 50});
  reg().emplace<db::Group>(outer);
  const ecs::Entity inner = onPage(outer, {300, 0}, {50, 50});
  reg().emplace<db::Group>(inner);
  const ecs::Entity member = onPage(inner, {300, 0}, {10, 10});
  run();
  EXPECT_TRUE(tagged(outer));
  EXPECT_FALSE(tagged(inner));
  EXPECT_FALSE(tagged(member));
  // The group on the page, one member off it: nothing is marked.
  reg().replace<scene::LocalToWorld>(outer, scene::LocalToWorld{glm::mat4(1.0f)});
  run();
  EXPECT_FALSE(tagged(outer));
  EXPECT_FALSE(tagged(member));
}

// One system over many passes judges again what changed since the last:
// moved blocks, moved pages, grouped members and marks others changed.
TEST_F(OutOfPage, MarksFollowChangesBetweenPasses) {
  OutOfPageSystem system;
  const ecs::Entity block = onPage(page, {10, 10}, {20, 20});
  const ecs::Entity group = onPage(page, {10, 10}, {50, 50});
  reg().emplace<db::Group>(group);
  const ecs::Entity member = onPage(group, {10, 10}, {10, 10});
  const auto moveTo = [&](ecs::Entity e, glm::vec2 at) {
    reg().replace<scene::LocalToWorld>(e, scene::LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f))});
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool block;
    bool group;
  };
  const Step steps[] = {
      {"all on the page", [] {}, false, false},
      {"the block moved off", [&] { moveTo(block, {300, 10}); }, true, false},
      {"its mark removed by others", [&] { reg().remove<db::OutOfPageTag>(block); }, true, false},
      {"the page moved over it", [&] { moveTo(page, {250, 0}); }, false, true},
      {"the page back", [&] { moveTo(page, {0, 0}); }, true, false},
      {"the block back, a mark put on the group", [&] {
         moveTo(block, {10, 10});
         reg().emplace<db::OutOfPageTag>(group);
       }, false, false},
      {"the group moved off", [&] { moveTo(group, {-100, 0}); }, false, true},
      {"the group back, its member off", [&] {
         moveTo(group, {10, 10});
         moveTo(member, {500, 0});
       }, false, false},
      {"the member leaves the group", [&] {
         reg().replace<scene::Parent>(member, scene::Parent{page});
       }, false, false},
  };
  for (const Step& step : steps) {
    step.change();
    system.update(services);
    EXPECT_EQ(tagged(block), step.block) << step.what;
    EXPECT_EQ(tagged(group), step.group) << step.what;
  }
  EXPECT_TRUE(tagged(member));
}

// A block that joins the page is judged alone, with the group it joins; a
// block moved behind the system's back (without a signal) shows what a
// pass left unjudged.
TEST_F(OutOfPage, ANewBlockIsJudgedWithoutTheOthers) {
  OutOfPageSystem system;
  const ecs::Entity still = onPage(page, {10, 10}, {20, 20});
  const ecs::Entity group = onPage(page, {10, 10}, {50, 50});
  reg().emplace<db::Group>(group);
  onPage(group, {10, 10}, {10, 10});
  system.update(services);
  const auto moveQuietly = [&](ecs::Entity e, glm::vec2 at) {
    reg().get<scene::LocalToWorld>(e).value = glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f));
  };
  moveQuietly(still, {300, 10});
  moveQuietly(group, {-300, 0});
  const ecs::Entity added = onPage(page, {200, 10}, {20, 20});
  system.update(services);
  EXPECT_TRUE(tagged(added));
  EXPECT_FALSE(tagged(still)) << "judged again although nothing said it moved";
  EXPECT_FALSE(tagged(group));
  // A member joining the group judges the group.
  onPage(group, {-300, 0}, {10, 10});
  system.update(services);
  EXPECT_TRUE(tagged(group));
  EXPECT_FALSE(tagged(still));
  // A block leaving judges every block.
  reg().remove<scene::Parent>(added);
  system.update(services);
  EXPECT_TRUE(tagged(still));
}

// A page whose frame or world transform is written again where it stood
// (a layout pass over it does that) judges no block again; a page that
// moves judges its blocks again. Blocks moved without a signal show which
// passes judged them.
TEST_F(OutOfPage, APageWrittenWhereItStoodJudgesNoBlockAgain) {
  OutOfPageSystem system;
  const ecs::Entity still = onPage(page, {10, 10}, {20, 20});
  system.update(services);
  reg().get<scene::LocalToWorld>(still).value = glm::translate(glm::mat4(1.0f), glm::vec3(300, 10, 0));
  const auto& frame = reg().get<db::DesignBlockFrame>(page);
  const auto& world = reg().get<scene::LocalToWorld>(page);
  struct Write {
    const char* what;
    std::function<void()> write;
  };
  const Write writes[] = {
      {"the same frame", [&] { reg().replace<db::DesignBlockFrame>(page, db::DesignBlockFrame{frame}); }},
      {"the same world transform", [&] { reg().replace<scene::LocalToWorld>(page, scene::LocalToWorld{world}); }},
      {"both, twice", [&] {
         for (int i = 0; i < 2; ++i) {
           reg().replace<db::DesignBlockFrame>(page, db::DesignBlockFrame{frame});
           reg().replace<scene::LocalToWorld>(page, scene::LocalToWorld{world});
         }
       }},
  };
  for (const Write& w : writes) {
    w.write();
    system.update(services);
    EXPECT_FALSE(tagged(still)) << w.what;
  }
  // A frame of another size is a change: the page's blocks are judged again.
  reg().replace<db::DesignBlockFrame>(page, db::DesignBlockFrame{{0, 0, 0}, {101, 100, 0}});
  system.update(services);
  EXPECT_TRUE(tagged(still));
  // Back where it stood: the quietly moved block keeps its mark until a
  // whole judgement, the page's move back being one.
  reg().get<scene::LocalToWorld>(still).value = glm::translate(glm::mat4(1.0f), glm::vec3(10, 10, 0));
  reg().replace<db::DesignBlockFrame>(page, db::DesignBlockFrame{{0, 0, 0}, {100, 100, 0}});
  system.update(services);
  EXPECT_FALSE(tagged(still));
}

// The marks one system keeps from pass to pass are the marks a new system,
// judging every block, gives: over seeded random steps that move blocks,
// groups and pages, write pages where they stand, resize them and add
// blocks to them.
// A page whose box changed has its own blocks judged again, not those of
// the other pages: a block moved off the second page without a signal
// keeps no mark after the first page grows, and gets one when its own page
// grows.
TEST_F(OutOfPage, APageThatChangedJudgesOnlyItsOwnBlocksAgain) {
  const ecs::Entity second = placed(ecs::nullEntity, {200, 0}, {100, 100});
  reg().emplace<db::Page>(second);
  const ecs::Entity mine = onPage(page, {10, 10}, {20, 20});
  const ecs::Entity theirs = placed(second, {210, 10}, {20, 20});
  reg().emplace<db::PageRef>(theirs, db::PageRef{second});
  OutOfPageSystem system;
  system.update(services);
  ASSERT_FALSE(tagged(mine));
  ASSERT_FALSE(tagged(theirs));
  reg().get<scene::LocalToWorld>(theirs).value = glm::translate(glm::mat4(1.0f), glm::vec3(600, 10, 0));
  reg().get<scene::LocalToWorld>(mine).value = glm::translate(glm::mat4(1.0f), glm::vec3(600, 10, 0));
  reg().replace<db::DesignBlockFrame>(page, db::DesignBlockFrame{{0, 0, 0}, {101, 100, 0}});
  system.update(services);
  EXPECT_TRUE(tagged(mine));
  EXPECT_FALSE(tagged(theirs));
  reg().replace<db::DesignBlockFrame>(second, db::DesignBlockFrame{{0, 0, 0}, {101, 100, 0}});
  system.update(services);
  EXPECT_TRUE(tagged(theirs));
}

TEST_F(OutOfPage, KeptMarksEqualAWholeJudgementOverRandomSteps) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    PageScene fixture;
    auto& r = fixture.reg();
    const ecs::Entity second = fixture.placed(ecs::nullEntity, {200, 0}, {100, 100});
    r.emplace<db::Page>(second);
    std::mt19937 random(seed);
    const auto coordinate = [&] { return std::uniform_real_distribution<float>(-150.0f, 350.0f)(random); };
    std::vector<ecs::Entity> movable{fixture.page, second};
    for (int i = 0; i < 12; ++i) {
      const ecs::Entity parent = i % 4 == 3 ? movable[2 + (random() % (movable.size() - 2))] : fixture.page;
      const ecs::Entity e = fixture.onPage(parent, {coordinate(), coordinate()}, {20, 20});
      if (i % 4 == 0) r.emplace<db::Group>(e);
      if (i % 3 == 1) r.replace<db::PageRef>(e, db::PageRef{second});
      movable.push_back(e);
    }
    OutOfPageSystem system;
    for (int step = 0; step < 60; ++step) {
      const ecs::Entity e = movable[random() % movable.size()];
      switch (random() % 4) {
        case 3: {
          // A new block joins a page, judged alone; the resizes of its page
          // later judge it again.
          const ecs::Entity added = fixture.onPage(random() % 2 ? fixture.page : second, {coordinate(), coordinate()},
                                                   {20, 20});
          if (random() % 2) r.replace<db::PageRef>(added, db::PageRef{second});
          movable.push_back(added);
          break;
        }
        case 0:
          r.replace<scene::LocalToWorld>(
              e, scene::LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(coordinate(), coordinate(), 0.0f))});
          break;
        case 1:
          r.replace<scene::LocalToWorld>(e, scene::LocalToWorld{scene::LocalToWorld{r.get<scene::LocalToWorld>(e)}});
          r.replace<db::DesignBlockFrame>(e, db::DesignBlockFrame{r.get<db::DesignBlockFrame>(e)});
          break;
        default: {
          const float side = std::uniform_real_distribution<float>(5.0f, 150.0f)(random);
          r.replace<db::DesignBlockFrame>(e, db::DesignBlockFrame{{0, 0, 0}, {side, side, 0}});
        }
      }
      system.update(fixture.services);
      std::vector<bool> kept;
      for (const ecs::Entity m : movable) kept.push_back(fixture.tagged(m));
      OutOfPageSystem().update(fixture.services);
      for (std::size_t m = 0; m < movable.size(); ++m) {
        ASSERT_EQ(kept[m], fixture.tagged(movable[m])) << "seed " << seed << ", step " << step << ", entity " << m;
      }
    }
  }
}

TEST(PageOverlap, TouchingOverlapsButOnlyAreaWins) {
  const std::vector<PageBounds> pages{{ecs::Entity(1), 0, 0, 100, 100}, {ecs::Entity(2), 100, 0, 200, 100},
                                      {ecs::Entity(3), 150, 0, 250, 100}};
  struct Case {
    const char* what;
    glm::vec2 min;
    glm::vec2 max;
    bool any;
    ecs::Entity first;
    ecs::Entity largest;
  };
  const Case cases[] = {
      {"on one page", {10, 10}, {20, 20}, true, ecs::Entity(1), ecs::Entity(1)},
      {"touching the first page's right edge only", {-50, 10}, {0, 20}, true, ecs::Entity(1), ecs::nullEntity},
      {"mostly over the second", {90, 10}, {140, 20}, true, ecs::Entity(1), ecs::Entity(2)},
      {"equally over the second and third", {150, 10}, {200, 20}, true, ecs::Entity(2), ecs::Entity(2)},
      {"over none", {300, 10}, {320, 20}, false, ecs::nullEntity, ecs::nullEntity},
  };
  for (const Case& c : cases) {
    db::BoundingBox box;
    box.min = c.min;
    box.max = c.max;
    EXPECT_EQ(overlapsAnyPage(box, pages), c.any) << c.what;
    EXPECT_EQ(findFirstOverlappedPage(box, pages), c.first) << c.what;
    EXPECT_EQ(findPageWithLargestOverlap(box, pages), c.largest) << c.what;
  }
}

}  // namespace
}  // namespace qor::editor
