// Layout passes lay out again only what changed: after every kind of change
// the frames equal those of a layout of the whole scene from scratch.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>
#include <yoga/Yoga.h>

#include "engine/layout/layout_change_tracker.h"
#include "engine/layout/tests/layout_fixture.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::layout::testing {
namespace {

// scene -> page (800 x 600) with
//   a: absolute (10, 20) 100 x 50
//   r: absolute by its right edge, with margins
//   pct: percent width and left edge
//   stack: absolute, sized by its content, a row of s1 and s2 (s2 with a
//          left margin) holding inner (a block with a child of its own)
//   group (transparent, not laid out) holding g1
//   measured: absolute (50, 60), 80 wide, as high as its content
// scene -> page2 (400 x 300) with p2a.
class IncrementalLayout : public LayoutFixture {
 public:
  using LayoutFixture::attach;
  using LayoutFixture::block;
  using LayoutFixture::child;
  using LayoutFixture::reg;

  IncrementalLayout() {
    sceneBlock = block();
    page = child(sceneBlock);
    reg().emplace<designblocks::PageTag>(page);
    reg().emplace<Size>(page, 800.0f, 600.0f);
    reg().emplace<Position>(page, 0.0f, 0.0f);
    page2 = child(sceneBlock);
    reg().emplace<designblocks::PageTag>(page2);
    reg().emplace<Size>(page2, 400.0f, 300.0f);
    reg().emplace<Position>(page2, 0.0f, 700.0f);
    a = placed(page, 10, 20, 100, 50);
    r = placed(page, 0, 40, 20, 20);
    reg().patch<Position>(r, [](Position& p) {
      p.left = LayoutValue::undefined();
      p.right = LayoutValue::designUnits(30.0f);
    });
    reg().emplace<Margin>(r, Margin{1.0f, 2.0f, 3.0f, 4.0f});
    pct = child(page);
    reg().emplace<Position>(pct, Position());
    reg().patch<Position>(pct, [](Position& p) { p.left = LayoutValue::percent(0.25f); });
    reg().emplace<Size>(pct, LayoutValue::percent(0.5f), LayoutValue::designUnits(10.0f));
    stack = placed(page, 100, 300, 0, 0);
    reg().emplaceOrReplace<Size>(stack, Size());
    reg().emplace<FlexDirection>(stack, FlexDirection::Row);
    s1 = inFlow(stack, 40, 10);
    s2 = inFlow(stack, 60, 10);
    reg().emplace<Margin>(s2, Margin{5.0f, 0.0f, 0.0f, 0.0f});
    inner = inFlow(stack, 30, 30);
    innerChild = placed(inner, 3, 4, 5, 6);
    group = child(page);
    reg().emplace<designblocks::Group>(group);
    reg().emplace<DoNotLayoutTag>(group);
    g1 = placed(group, 5, 6, 20, 30);
    p2a = placed(page2, 7, 8, 9, 10);
    measured = placed(page, 50, 60, 80, 0);
    reg().emplaceOrReplace<Size>(measured, LayoutValue::designUnits(80.0f), LayoutValue::autoValue());
    reg().emplace<designblocks::CanMeasureTag>(measured);
    runAll();
  }

  Entity placed(Entity parent, float x, float y, float w, float h) {
    const Entity e = child(parent);
    reg().emplace<Position>(e, x, y);
    reg().emplace<Size>(e, w, h);
    return e;
  }
  Entity inFlow(Entity parent, float w, float h) {
    const Entity e = child(parent);
    Position position;
    position.type = PositionType::Relative;
    reg().emplace<Position>(e, position);
    reg().emplace<Size>(e, w, h);
    return e;
  }
  // Replaces a flow item by a new block of the given width, with the same
  // margins, at the same place in the list (as blocks generated anew in
  // every pass are).
  void regenerate(Entity old, float width) {
    const Entity parent = reg().get<scene::Parent>(old).value;
    const Margin margin = reg().get<Margin>(old);
    reg().destroy(old);
    const Entity e = reg().create();
    Position position;
    position.type = PositionType::Relative;
    reg().emplace<Position>(e, position);
    reg().emplace<Size>(e, width, 10.0f);
    reg().emplace<Margin>(e, margin);
    reg().emplace<scene::Parent>(e, scene::Parent{parent});
    reg().patch<scene::Children>(parent, [&](scene::Children& c) { std::replace(c.value.begin(), c.value.end(), old, e); });
  }
  void detach(Entity e) {
    const Entity parent = reg().get<scene::Parent>(e).value;
    reg().patch<scene::Children>(parent, [e](scene::Children& c) { std::erase(c.value, e); });
    reg().remove<scene::Parent>(e);
  }

  std::map<std::uint32_t, DesignBlockFrame> frames() {
    std::map<std::uint32_t, DesignBlockFrame> out;
    for (const Entity e : reg().view<DesignBlockFrame>()) out[ecs::toIntegral(e)] = reg().get<DesignBlockFrame>(e);
    return out;
  }
  // The frames of the passes so far against a layout of everything.
  void expectSameAsFromScratch() {
    const auto incremental = frames();
    services.get<FlexboxLayoutService>().changes().everything = true;
    runAll();
    const auto scratch = frames();
    ASSERT_EQ(incremental.size(), scratch.size());
    for (const auto& [id, frame] : scratch) {
      const DesignBlockFrame& seen = incremental.at(id);
      EXPECT_EQ(seen.origin, frame.origin) << "block " << id;
      EXPECT_EQ(seen.dimensions, frame.dimensions) << "block " << id;
    }
  }

  Entity sceneBlock = ecs::nullEntity, page = ecs::nullEntity, page2 = ecs::nullEntity;
  Entity a = ecs::nullEntity, r = ecs::nullEntity, pct = ecs::nullEntity, stack = ecs::nullEntity;
  Entity s1 = ecs::nullEntity, s2 = ecs::nullEntity, inner = ecs::nullEntity, innerChild = ecs::nullEntity;
  Entity group = ecs::nullEntity, g1 = ecs::nullEntity, p2a = ecs::nullEntity;
  // Measures its content (its type is not registered: it measures 0 x 0).
  Entity measured = ecs::nullEntity;
};

struct Change {
  const char* name;
  void (*apply)(IncrementalLayout&);
  // False for changes that take away blocks later changes of the table use.
  bool inSequence = true;
};

class IncrementalChanges : public IncrementalLayout, public ::testing::WithParamInterface<Change> {};

const Change kChanges[] = {
    {"MoveAbsolute", [](IncrementalLayout& t) { t.reg().patch<Position>(t.a, [](Position& p) { p.left.value = 77; }); }},
    {"MoveWhileItsListIsBuiltAgain",
     [](IncrementalLayout& t) {
       t.reg().patch<Position>(t.a, [](Position& p) { p.left.value = 66; });
       t.reg().patch<Position>(t.s1, [](Position& p) { p.left = LayoutValue::designUnits(4.0f); });
       t.reg().patch<scene::Children>(t.page);
       t.reg().patch<scene::Children>(t.stack);
     }},
    {"ResizeAbsolute", [](IncrementalLayout& t) { t.reg().emplaceOrReplace<Size>(t.a, 5.0f, 7.0f); }},
    {"RemeasureContent", [](IncrementalLayout& t) { t.reg().emplaceOrReplace<NeedsLayoutTag>(t.measured); }},
    {"MoveMeasured",
     [](IncrementalLayout& t) {
       t.reg().patch<Position>(t.measured, [](Position& p) { p.left.value = 120; });
       t.reg().emplaceOrReplace<NeedsLayoutTag>(t.measured);
     }},
    {"WidenMeasured",
     [](IncrementalLayout& t) {
       t.reg().patch<Size>(t.measured, [](Size& s) { s.width = LayoutValue::designUnits(95.0f); });
     }},
    {"RightEdgeAndMargins",
     [](IncrementalLayout& t) {
       t.reg().patch<Position>(t.r, [](Position& p) { p.right.value = 5; });
       t.reg().patch<Margin>(t.r, [](Margin& m) { m.right = 11; });
     }},
    {"AbsoluteToPercent",
     [](IncrementalLayout& t) {
       t.reg().patch<Size>(t.a, [](Size& s) { s.width = LayoutValue::percent(0.1f); });
     }},
    {"ResizePage", [](IncrementalLayout& t) { t.reg().emplaceOrReplace<Size>(t.page, 1000.0f, 700.0f); }},
    {"HugContent", [](IncrementalLayout& t) { t.reg().emplaceOrReplace<Size>(t.s1, 90.0f, 25.0f); }},
    {"ReorderFlow",
     [](IncrementalLayout& t) {
       t.reg().patch<scene::Children>(t.stack, [&](scene::Children& c) { std::reverse(c.value.begin(), c.value.end()); });
     }},
    {"DestroyInFlow",
     [](IncrementalLayout& t) {
       t.reg().patch<scene::Children>(t.stack, [&](scene::Children& c) { std::erase(c.value, t.s1); });
       t.reg().destroy(t.s1);
     },
     false},
    {"DestroyWithChildren",
     [](IncrementalLayout& t) {
       t.reg().patch<scene::Children>(t.stack, [&](scene::Children& c) { std::erase(c.value, t.inner); });
       t.reg().destroy(t.innerChild);
       t.reg().destroy(t.inner);
     },
     false},
    {"GeneratedAgainInPlace",
     [](IncrementalLayout& t) { t.regenerate(t.s2, 60.0f); },
     false},
    {"GeneratedAgainOtherwise",
     [](IncrementalLayout& t) { t.regenerate(t.s2, 70.0f); },
     false},
    {"Reparent",
     [](IncrementalLayout& t) {
       t.detach(t.a);
       t.attach(t.a, t.page2);
     }},
    {"MoveSubtreeIntoFlow",
     [](IncrementalLayout& t) {
       t.detach(t.page2);
       t.attach(t.page2, t.stack);
     }},
    {"Detach", [](IncrementalLayout& t) { t.detach(t.inner); }},
    {"NewBlockInFlow",
     [](IncrementalLayout& t) {
       const Entity e = t.inFlow(t.stack, 15, 15);
       t.placed(e, 1, 1, 2, 2);
     }},
    {"NewAbsoluteBlocks",
     [](IncrementalLayout& t) {
       t.placed(t.page, 30, 40, 12, 13);
       const Entity byRight = t.placed(t.page, 0, 5, 8, 8);
       t.reg().patch<Position>(byRight, [](Position& p) {
         p.left = LayoutValue::undefined();
         p.right = LayoutValue::designUnits(12.0f);
       });
       t.reg().emplace<Margin>(byRight, Margin{1.0f, 2.0f, 3.0f, 4.0f});
     }},
    {"NewMeasuredBlock",
     [](IncrementalLayout& t) {
       const Entity e = t.placed(t.page, 70, 80, 90, 0);
       t.reg().emplaceOrReplace<Size>(e, LayoutValue::designUnits(90.0f), LayoutValue::autoValue());
       t.reg().emplace<designblocks::CanMeasureTag>(e);
     }},
    {"NewPercentBlock",
     [](IncrementalLayout& t) {
       const Entity e = t.placed(t.page, 0, 0, 0, 0);
       t.reg().emplaceOrReplace<Size>(e, LayoutValue::percent(0.25f), LayoutValue::designUnits(10.0f));
     }},
    {"GroupMemberMoves",
     [](IncrementalLayout& t) { t.reg().patch<Position>(t.g1, [](Position& p) { p.top.value = 60; }); }},
    {"Ungroup",
     [](IncrementalLayout& t) {
       t.reg().remove<designblocks::Group>(t.group);
       t.reg().remove<DoNotLayoutTag>(t.group);
       t.reg().emplaceOrReplace<Size>(t.group, 50.0f, 50.0f);
     }},
    {"Group",
     [](IncrementalLayout& t) {
       t.reg().emplace<designblocks::Group>(t.inner);
       t.reg().emplace<DoNotLayoutTag>(t.inner);
     }},
    {"LeavesTheLayout", [](IncrementalLayout& t) { t.reg().emplace<DoNotLayoutTag>(t.s2); }},
    {"BecomesARenderBlock", [](IncrementalLayout& t) { t.reg().emplace<designblocks::RenderBlockTag>(t.a); }},
    {"LeavesTheFlow",
     [](IncrementalLayout& t) {
       t.reg().patch<Position>(t.s1, [](Position& p) { p.type = PositionType::Absolute; });
     }},
    {"TurnsInFlow",
     [](IncrementalLayout& t) {
       t.reg().emplace<scene::EulerRotation>(t.s1, scene::EulerRotation{{0.0f, 0.0f, glm::half_pi<float>()}});
     }},
    {"StackDirection", [](IncrementalLayout& t) { t.reg().emplaceOrReplace<FlexDirection>(t.stack, FlexDirection::Column); }},
    {"SizeRemoved", [](IncrementalLayout& t) { t.reg().remove<Size>(t.a); }},
    {"MoveBlockWithChildren",
     [](IncrementalLayout& t) {
       t.reg().patch<Position>(t.inner, [](Position& p) {
         p.type = PositionType::Absolute;
         p.left.value = 300;
       });
     }},
    {"NewRoot",
     [](IncrementalLayout& t) {
       const Entity root = t.block();
       t.reg().emplace<Size>(root, 10.0f, 10.0f);
       t.placed(root, 1, 2, 3, 4);
     }},
    {"SceneBecomesAChild",
     [](IncrementalLayout& t) {
       const Entity holder = t.block();
       t.reg().emplace<Size>(holder, 100.0f, 100.0f);
       t.attach(t.page2, holder);
       t.reg().patch<scene::Children>(t.sceneBlock, [&](scene::Children& c) { std::erase(c.value, t.page2); });
     },
     false},
};

TEST_P(IncrementalChanges, FramesEqualALayoutFromScratch) {
  GetParam().apply(*this);
  runAll();
  expectSameAsFromScratch();
}

INSTANTIATE_TEST_SUITE_P(Cases, IncrementalChanges, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& change) { return std::string(change.param.name); });

// One change after another, each pass on the forest the last one left.
TEST_F(IncrementalLayout, ChangesInSequenceStayLevelWithAFullLayout) {
  for (const Change& change : kChanges) {
    if (!change.inSequence) continue;
    SCOPED_TRACE(change.name);
    change.apply(*this);
    runAll();
    expectSameAsFromScratch();
  }
}

TEST_F(IncrementalLayout, MovingOneBlockWritesOnlyItsFrame) {
  std::vector<Entity> many;
  for (int i = 0; i < 50; ++i) many.push_back(placed(page, float(i), float(i), 9, 9));
  runAll();
  int writes = 0;
  ecs::ScopedConnection connection = ecs::Sink(scene().getComponentUpdatedSignal<DesignBlockFrame>()).connectCallable(
      [&](const entities::ComponentUpdatedEvent<DesignBlockFrame>& event) {
        // The group refits to its members in every pass.
        if (event.entity == group) return;
        ++writes;
        EXPECT_EQ(event.entity, many[20]);
      });
  reg().patch<Position>(many[20], [](Position& p) { p.left.value = 500; });
  runAll();
  EXPECT_EQ(writes, 1);
  expectFrame(frame(many[20]), 500, 20, 9, 9);
  EXPECT_EQ(reg().get<designblocks::PreviousDesignBlockFrame>(many[20]).origin, glm::vec3(20, 20, 0));
  // A pass without changes writes nothing, the previous frame neither.
  runAll();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(reg().get<designblocks::PreviousDesignBlockFrame>(many[20]).origin, glm::vec3(20, 20, 0));
  EXPECT_FALSE(reg().allOf<designblocks::PreviousDesignBlockFrame>(many[21]));
}

// A block added to a page beside many others is placed on its own where
// it can be; one that takes part in its owner's layout lays the tree out.
TEST_F(IncrementalLayout, AddingABlockLaysOutTheTreeOnlyWhereTheBlockNeedsIt) {
  auto& flexbox = services.get<FlexboxLayoutService>();
  for (int i = 0; i < 50; ++i) placed(page, float(i), float(i), 9, 9);
  runAll();
  struct Case {
    const char* name;
    std::function<Entity()> add;
    std::size_t trees;
    DesignBlockFrame frame;
  };
  const Case cases[] = {
      {"absolute", [&] { return placed(page, 300, 200, 40, 30); }, 0, {{300, 200, 0}, {40, 30, 0}}},
      {"by its right edge",
       [&] {
         const Entity e = placed(page, 0, 10, 20, 20);
         reg().patch<Position>(e, [](Position& p) {
           p.left = LayoutValue::undefined();
           p.right = LayoutValue::designUnits(30.0f);
         });
         return e;
       },
       0,
       {{750, 10, 0}, {20, 20, 0}}},
      {"percent wide", [&] {
         const Entity e = placed(page, 8, 9, 0, 10);
         reg().emplaceOrReplace<Size>(e, LayoutValue::percent(0.5f), LayoutValue::designUnits(10.0f));
         return e;
       }, 1, {{8, 9, 0}, {400, 10, 0}}},
      {"in the flow of a row", [&] { return inFlow(stack, 10, 10); }, 1, {{135, 0, 0}, {10, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = flexbox.calculations();
    const Entity e = c.add();
    runAll();
    EXPECT_EQ(flexbox.calculations() - before, c.trees);
    expectFrame(frame(e), c.frame.origin.x, c.frame.origin.y, c.frame.dimensions.x, c.frame.dimensions.y);
  }
  expectSameAsFromScratch();
}

TEST_F(IncrementalLayout, NodesOfGoneBlocksAreFreed) {
  auto& flexbox = services.get<FlexboxLayoutService>();
  const std::size_t nodes = flexbox.nodeCount();
  const std::size_t leaves = flexbox.leafCount();
  reg().patch<scene::Children>(stack, [&](scene::Children& c) { std::erase(c.value, inner); });
  runAll();
  // inner (in the flow, a node) and its child (placed alone, a leaf) left
  // the laid-out trees.
  EXPECT_EQ(flexbox.nodeCount(), nodes - 1);
  EXPECT_EQ(flexbox.leafCount(), leaves - 1);
  EXPECT_FALSE(flexbox.hasNode(inner));
  EXPECT_FALSE(flexbox.isLeaf(innerChild));
  reg().destroy(a);
  runAll();
  EXPECT_EQ(flexbox.leafCount(), leaves - 2);
  EXPECT_FALSE(flexbox.hasNode(a) || flexbox.isLeaf(a));
}

// A page of fixed size whose size changes lays out its own tree, not the
// scene's: the blocks on the other pages are not looked at.
TEST_F(IncrementalLayout, ResizingAPageLaysOutOnlyItsOwnTree) {
  auto& flexbox = services.get<FlexboxLayoutService>();
  std::vector<Entity> written;
  ecs::ScopedConnection connection = ecs::Sink(scene().getComponentUpdatedSignal<DesignBlockFrame>()).connectCallable(
      [&](const entities::ComponentUpdatedEvent<DesignBlockFrame>& event) { written.push_back(event.entity); });
  const std::size_t before = flexbox.calculations();
  reg().emplaceOrReplace<Size>(page, 1000.0f, 700.0f);
  reg().patch<Position>(page, [](Position& p) { p.left.value = 40; });
  runAll();
  EXPECT_EQ(flexbox.calculations(), before);
  expectFrame(frame(page), 40, 0, 1000, 700);
  expectFrame(frame(pct), 250, 0, 500, 10);
  expectFrame(frame(r), 947, 42, 20, 20);
  EXPECT_EQ(std::count(written.begin(), written.end(), page2), 0);
  EXPECT_EQ(std::count(written.begin(), written.end(), p2a), 0);
  expectSameAsFromScratch();
}

// Random stacks of random blocks: nodes styled again as their components
// change lay out as the nodes of a layout from scratch do (made anew, or
// taken over from the forest it discards), and the nodes a smaller scene
// does not take back are freed.
class RandomLayout : public IncrementalLayout {
 public:
  using LayoutFixture::runAll;

  explicit RandomLayout(unsigned seed) : random_(seed) {}

  LayoutValue length(bool allowAuto) {
    switch (pick(allowAuto ? 4 : 3)) {
      case 0:
        return LayoutValue::designUnits(float(pick(200)));
      case 1:
        return LayoutValue::percent(float(pick(100)) / 100.0f);
      case 2:
        return LayoutValue::undefined();
      default:
        return LayoutValue::autoValue();
    }
  }
  // Gives the block a random style.
  void restyleAtRandom(Entity e) {
    Position position;
    position.type = pick(2) == 0 ? PositionType::Absolute : PositionType::Relative;
    position.left = length(false);
    position.top = length(false);
    if (pick(3) == 0) position.right = length(false);
    if (pick(3) == 0) position.bottom = length(false);
    reg().emplaceOrReplace<Position>(e, position);
    reg().emplaceOrReplace<Size>(e, length(true), length(true));
    if (pick(2) == 0) {
      reg().emplaceOrReplace<Margin>(e, Margin{float(pick(9)), float(pick(9)), float(pick(9)), float(pick(9))});
    }
    if (pick(3) == 0) reg().emplaceOrReplace<FlexDirection>(e, FlexDirection(pick(4)));
    if (pick(4) == 0) reg().emplaceOrReplace<scene::EulerRotation>(e, scene::EulerRotation{glm::vec3(0, 0, 0.3f)});
  }
  // Blocks in points under the page and under each other, each made a stack
  // of the blocks below it now and then.
  std::vector<Entity> addBlocks(int count) { return addBlocks(page, count); }
  std::vector<Entity> addBlocks(Entity on, int count) {
    std::vector<Entity> made;
    for (int i = 0; i < count; ++i) {
      const Entity parent = made.empty() || pick(3) == 0 ? on : made[pick(static_cast<unsigned>(made.size()))];
      made.push_back(placed(parent, float(pick(300)), float(pick(300)), 10, 10));
    }
    return made;
  }
  // Another page of the scene, at a fixed place and size.
  Entity addPage() {
    const Entity made = placed(sceneBlock, float(pick(2000)), float(pick(2000)), float(1 + pick(900)),
                               float(1 + pick(900)));
    reg().emplace<designblocks::PageTag>(made);
    return made;
  }
  // Changes the size, the place or the margins of a page, now and then to
  // a size that follows the scene's.
  void editPageAtRandom(Entity on) {
    switch (pick(6)) {
      case 0:
        reg().emplaceOrReplace<Size>(on, float(pick(1200)), float(pick(1200)));
        break;
      case 1:
        reg().patch<Size>(on, [&](Size& s) { s.width = LayoutValue::designUnits(float(pick(1200))); });
        break;
      case 2:
        reg().patch<Position>(on, [&](Position& p) {
          p.left = pick(4) == 0 ? LayoutValue::undefined() : LayoutValue::designUnits(float(pick(3000)));
          p.right = pick(3) == 0 ? LayoutValue::designUnits(float(pick(100))) : LayoutValue::undefined();
        });
        break;
      case 3:
        reg().emplaceOrReplace<Margin>(on, Margin{float(pick(9)), float(pick(9)), float(pick(9)), float(pick(9))});
        break;
      case 4:
        reg().patch<Size>(on, [&](Size& s) { s.height = LayoutValue::percent(float(pick(100)) / 100.0f); });
        break;
      default:
        reg().emplaceOrReplace<Size>(on, float(pick(1200)), float(pick(1200)));
        restyleAtRandom(addBlocks(on, 1).front());
        break;
    }
  }

 private:
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }
  void TestBody() override {}
  std::mt19937 random_;
};

TEST(RandomLayoutTest, RestyledNodesLayOutAsNodesMadeFromScratch) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    RandomLayout t(seed);
    const std::vector<Entity> blocks = t.addBlocks(30);
    t.runAll();
    for (const Entity e : blocks) t.restyleAtRandom(e);
    t.runAll();
    t.expectSameAsFromScratch();
    // A larger forest takes the discarded nodes and makes the rest.
    t.addBlocks(10);
    t.runAll();
    t.expectSameAsFromScratch();
  }
}

// Pages holding random blocks (sized by percentages, stacks, edges against
// the right and bottom, measured content), resized, moved and given
// margins at random, a few passes between the comparisons: a page laid out
// on its own lays out as the scene's layout would.
TEST(RandomLayoutTest, PagesEditedAtRandomLayOutAsALayoutFromScratch) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    RandomLayout t(seed);
    std::vector<Entity> pages{t.page, t.page2};
    for (int i = 0; i < 4; ++i) pages.push_back(t.addPage());
    for (const Entity on : pages) {
      for (const Entity e : t.addBlocks(on, 8)) t.restyleAtRandom(e);
    }
    t.runAll();
    std::mt19937 random(seed);
    for (int round = 0; round < 6; ++round) {
      for (int pass = 0; pass < 3; ++pass) {
        const int edits = 1 + static_cast<int>(random() % 2);
        for (int i = 0; i < edits; ++i) t.editPageAtRandom(pages[random() % pages.size()]);
        t.runAll();
      }
      t.expectSameAsFromScratch();
    }
  }
}

TEST_F(IncrementalLayout, NodesThatALayoutFromScratchDoesNotTakeBackAreFreed) {
  auto& flexbox = services.get<FlexboxLayoutService>();
  std::vector<Entity> many;
  // A percentage of the page each: blocks with nodes.
  for (int i = 0; i < 40; ++i) {
    many.push_back(placed(page, float(i), float(i), 9, 9));
    reg().patch<Size>(many.back(), [](Size& s) { s.width = LayoutValue::percent(0.1f); });
  }
  runAll();
  const std::size_t nodes = flexbox.nodeCount();
  const std::int32_t others = YGNodeGetInstanceCount() - static_cast<std::int32_t>(nodes);
  reg().patch<scene::Children>(page, [&](scene::Children& c) {
    std::erase_if(c.value, [&](Entity e) { return std::find(many.begin(), many.end(), e) != many.end(); });
  });
  for (const Entity e : many) reg().destroy(e);
  flexbox.changes().everything = true;
  runAll();
  EXPECT_EQ(flexbox.nodeCount(), nodes - many.size());
  EXPECT_EQ(YGNodeGetInstanceCount() - static_cast<std::int32_t>(flexbox.nodeCount()), others);
}

}  // namespace
}  // namespace qor::layout::testing
