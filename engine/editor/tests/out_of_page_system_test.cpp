#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <type_traits>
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
    if (parent != ecs::nullEntity) {
      reg().emplace<scene::Parent>(e, scene::Parent{parent});
      reg().getOrEmplace<scene::Children>(parent).value.push_back(e);
    }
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
  void putAt(ecs::Entity e, glm::vec2 at) {
    reg().replace<scene::LocalToWorld>(e, scene::LocalToWorld{glm::translate(glm::mat4(1.0f), glm::vec3(at, 0.0f))});
  }
  // What a block holds that the judgement reads, to make it again with.
  struct Held {
    ecs::Entity block = ecs::nullEntity;
    std::optional<scene::Parent> parent;
    std::optional<db::PageRef> pageRef;
    std::optional<db::DesignBlockFrame> frame;
    std::optional<scene::LocalToWorld> world;
    std::optional<scene::Children> children;
    bool group = false;
    bool isPage = false;
    bool mark = false;
  };
  Held hold(ecs::Entity e) {
    auto& r = reg();
    const auto held = [&r, e](auto type) {
      using T = typename decltype(type)::type;
      const T* value = r.tryGet<T>(e);
      return value != nullptr ? std::optional<T>(*value) : std::nullopt;
    };
    return Held{e,
                held(std::type_identity<scene::Parent>{}),
                held(std::type_identity<db::PageRef>{}),
                held(std::type_identity<db::DesignBlockFrame>{}),
                held(std::type_identity<scene::LocalToWorld>{}),
                held(std::type_identity<scene::Children>{}),
                r.allOf<db::Group>(e),
                r.allOf<db::Page>(e),
                tagged(e)};
  }
  // Makes the block again under its id with what it held, as a restored
  // step of history does (its mark too with `keepMark`); `change` alters
  // the block made again. False when another block holds the id's index.
  bool put(const Held& held, const std::function<void(ecs::Entity)>& change, bool keepMark) {
    auto& r = reg();
    const ecs::Entity e = held.block;
    if (const ecs::Entity made = r.create(e); made != e) {
      r.destroy(made);
      return false;
    }
    if (held.frame) r.emplace<db::DesignBlockFrame>(e, *held.frame);
    if (held.world) r.emplace<scene::LocalToWorld>(e, *held.world);
    if (held.pageRef) r.emplace<db::PageRef>(e, *held.pageRef);
    if (held.group) r.emplace<db::Group>(e);
    if (held.isPage) r.emplace<db::Page>(e);
    if (held.mark && keepMark) r.emplace<db::OutOfPageTag>(e);
    if (held.children) r.emplace<scene::Children>(e, *held.children);
    if (held.parent) r.emplace<scene::Parent>(e, *held.parent);
    if (change) change(e);
    return true;
  }
  // Destroys the block and makes it again.
  void remake(ecs::Entity e, const std::function<void(ecs::Entity)>& change = {}, bool keepMark = false) {
    const Held held = hold(e);
    reg().destroy(e);
    ASSERT_TRUE(put(held, change, keepMark));
  }
  // Destroys a block for good, out of its parent's list of children.
  void destroy(ecs::Entity e) {
    if (const auto* parent = reg().tryGet<scene::Parent>(e); parent != nullptr && reg().valid(parent->value)) {
      std::erase(reg().getOrEmplace<scene::Children>(parent->value).value, e);
    }
    reg().destroy(e);
  }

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

// A block destroyed and made again under its id (a restored step of
// history does that) with the same parent, page and marks of a group, a
// page or a generated block is judged again alone, its group with it; a
// leaf that goes for good leaves only its own judgement. Anything else
// judges every block: a block moved without a signal shows which passes
// judged it.
TEST_F(OutOfPage, ABlockMadeAgainWhereItStoodIsJudgedAlone) {
  ecs::Entity second = ecs::nullEntity;
  struct Case {
    const char* what;
    // Changes the scene of `block`, in `group` with `member`; returns the
    // block that must now be marked.
    std::function<ecs::Entity(ecs::Entity block, ecs::Entity group, ecs::Entity member)> change;
    bool judgesEveryBlock;
  };
  const Case cases[] = {
      {"made again where it stood", [&](ecs::Entity block, ecs::Entity, ecs::Entity) {
         remake(block);
         return ecs::nullEntity;
       }, false},
      {"made again off its page", [&](ecs::Entity block, ecs::Entity, ecs::Entity) {
         remake(block, [&](ecs::Entity e) { putAt(e, {400, 0}); });
         return block;
       }, false},
      {"made again with a mark", [&](ecs::Entity block, ecs::Entity, ecs::Entity) {
         remake(block, [&](ecs::Entity e) { reg().emplace<db::OutOfPageTag>(e); });
         return ecs::nullEntity;
       }, false},
      {"the page made again where it stood", [&](ecs::Entity, ecs::Entity, ecs::Entity) {
         remake(page);
         return ecs::nullEntity;
       }, false},
      {"a member made again off the page, its group grown over there",
       [&](ecs::Entity, ecs::Entity group, ecs::Entity member) {
         remake(member, [&](ecs::Entity e) { putAt(e, {400, 0}); });
         remake(group, [&](ecs::Entity e) { putAt(e, {400, 0}); });
         return group;
       }, false},
      {"a leaf gone", [&](ecs::Entity block, ecs::Entity, ecs::Entity) {
         destroy(block);
         return ecs::nullEntity;
       }, false},
      {"a member gone", [&](ecs::Entity, ecs::Entity, ecs::Entity member) {
         destroy(member);
         return ecs::nullEntity;
       }, false},
      {"made and gone within the pass", [&](ecs::Entity, ecs::Entity, ecs::Entity) {
         destroy(onPage(page, {400, 0}, {5, 5}));
         return ecs::nullEntity;
       }, false},
      {"made again on the other page", [&](ecs::Entity block, ecs::Entity, ecs::Entity) {
         remake(block, [&](ecs::Entity e) { reg().replace<db::PageRef>(e, db::PageRef{second}); });
         return block;
       }, true},
      {"made again a group", [&](ecs::Entity block, ecs::Entity, ecs::Entity) {
         remake(block, [&](ecs::Entity e) { reg().emplace<db::Group>(e); });
         return ecs::nullEntity;
       }, true},
      {"made again below the group", [&](ecs::Entity block, ecs::Entity group, ecs::Entity) {
         remake(block, [&](ecs::Entity e) { reg().replace<scene::Parent>(e, scene::Parent{group}); });
         return ecs::nullEntity;
       }, true},
      {"made again no group", [&](ecs::Entity, ecs::Entity group, ecs::Entity) {
         remake(group, [&](ecs::Entity e) { reg().remove<db::Group>(e); });
         return ecs::nullEntity;
       }, true},
      {"a group gone", [&](ecs::Entity, ecs::Entity group, ecs::Entity) {
         destroy(group);
         return ecs::nullEntity;
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reg().clear();
    page = placed(ecs::nullEntity, {0, 0}, {100, 100});
    reg().emplace<db::Page>(page);
    second = placed(ecs::nullEntity, {200, 0}, {100, 100});
    reg().emplace<db::Page>(second);
    const ecs::Entity block = onPage(page, {10, 10}, {20, 20});
    const ecs::Entity group = onPage(page, {10, 10}, {50, 50});
    reg().emplace<db::Group>(group);
    const ecs::Entity member = onPage(group, {10, 10}, {10, 10});
    const ecs::Entity still = onPage(page, {10, 10}, {20, 20});
    OutOfPageSystem system;
    system.update(services);
    reg().get<scene::LocalToWorld>(still).value = glm::translate(glm::mat4(1.0f), glm::vec3(300, 10, 0));
    const ecs::Entity off = c.change(block, group, member);
    system.update(services);
    EXPECT_EQ(tagged(still), c.judgesEveryBlock);
    for (const ecs::Entity e : {block, group, member}) {
      if (reg().valid(e)) {
        EXPECT_EQ(tagged(e), e == off) << "block " << ecs::toIntegral(e);
      }
    }
  }
}

// A block that went and comes back under its id on another page (a step
// of history redone) is judged with that page's blocks when the page
// changes.
TEST_F(OutOfPage, ABlockBackUnderItsIdOnAnotherPageFollowsThatPage) {
  const ecs::Entity second = placed(ecs::nullEntity, {200, 0}, {100, 100});
  reg().emplace<db::Page>(second);
  const ecs::Entity block = onPage(page, {210, 10}, {20, 20});
  OutOfPageSystem system;
  system.update(services);
  ASSERT_TRUE(tagged(block));
  Held held = hold(block);
  destroy(block);
  system.update(services);
  held.pageRef = db::PageRef{second};
  ASSERT_TRUE(put(held, {}, false));
  system.update(services);
  ASSERT_FALSE(tagged(block));
  reg().replace<db::DesignBlockFrame>(second, db::DesignBlockFrame{{0, 0, 0}, {5, 5, 0}});
  system.update(services);
  EXPECT_TRUE(tagged(block));
}

// The marks one system keeps from pass to pass are the marks a new system,
// judging every block, gives: over seeded random steps that move blocks,
// groups and pages, write pages where they stand, resize them, add blocks
// to them, make blocks and pages again under their ids (where they stood,
// moved, on another page, below another parent, a group no more or one
// now) and destroy blocks.
TEST_F(OutOfPage, KeptMarksEqualAWholeJudgementOverRandomSteps) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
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
    std::vector<PageScene::Held> gone;
    OutOfPageSystem system;
    for (int step = 0; step < 60; ++step) {
      const std::size_t at = random() % movable.size();
      const ecs::Entity e = movable[at];
      const glm::vec2 to{coordinate(), coordinate()};
      switch (random() % 8) {
        case 7: {
          // A block that went comes back under its id (the step of history
          // before its going, restored), on its page or the other.
          if (gone.empty()) break;
          PageScene::Held held = gone.back();
          gone.pop_back();
          const ecs::Entity otherPage = random() % 2 ? fixture.page : second;
          if (!held.parent || !r.valid(held.parent->value)) held.parent = scene::Parent{otherPage};
          if (random() % 2) held.pageRef = db::PageRef{otherPage};
          const ecs::Entity parent = held.parent->value;
          const bool put = fixture.put(held, [&](ecs::Entity again) {
            r.getOrEmplace<scene::Children>(parent).value.push_back(again);
          }, random() % 2 != 0);
          if (put) movable.push_back(held.block);
          break;
        }
        case 4:
          // The step of history before a move, restored.
          fixture.remake(e, [&](ecs::Entity again) { fixture.putAt(again, to); }, random() % 2 != 0);
          break;
        case 5: {
          // Made again otherwise.
          const ecs::Entity otherPage = random() % 2 ? fixture.page : second;
          const unsigned how = random() % 4;
          fixture.remake(e, [&](ecs::Entity again) {
            if (how == 0) r.emplaceOrReplace<db::PageRef>(again, db::PageRef{otherPage});
            if (how == 1 && r.allOf<db::Group>(again)) r.remove<db::Group>(again);
            if (how == 1 && !r.anyOf<db::Group, db::Page>(again)) r.emplace<db::Group>(again);
            if (how == 2 && !r.allOf<db::Page>(again)) r.emplaceOrReplace<scene::Parent>(again, scene::Parent{otherPage});
          }, how == 3);
          break;
        }
        case 6: {
          // A leaf goes for good; else a block is made and goes within
          // the pass.
          const auto* children = r.tryGet<scene::Children>(e);
          if (!r.allOf<db::Page>(e) && (children == nullptr || children->value.empty())) {
            gone.push_back(fixture.hold(e));
            fixture.destroy(e);
            movable.erase(movable.begin() + static_cast<std::ptrdiff_t>(at));
          } else {
            fixture.destroy(fixture.onPage(random() % 2 ? fixture.page : second, to, {20, 20}));
          }
          break;
        }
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
