// The block tree: queries, attaching and detaching, child order and
// stacking order.
#include <gtest/gtest.h>

#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/tests/core_test_support.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks::testing {
namespace {

using DesignBlockActions::addToParent;
using DesignBlockActions::getIndexInParent;
using DesignBlockActions::insertChild;

// Adds tree-building helpers to the shared block model; the stacking tests reuse them through
// StackingTest.
class HierarchyTest : public BlockModelTest {
 protected:
  // A parent with the given number of graphic children.
  Entity parentWith(int count, std::vector<Entity>& kids) {
    // Children are attached in the order they are appended to `kids`, so with an empty vector on
    // entry kids[i] sits at index i of the parent.
    const Entity parent = create(kPage);
    for (int i = 0; i < count; ++i) {
      kids.push_back(create(kGraphic));
      attach(kids.back(), parent);
    }
    return parent;
  }
  Entity generatedChild(Entity parent) {
    const Entity g = create(kGraphic);
    // Tag and generator are set before attaching, so the block already counts as generated when it
    // enters the child list.
    reg().emplace<GeneratedDesignBlockTag>(g);
    reg().emplace<GeneratorRelationship>(g, GeneratorRelationship{parent});
    attach(g, parent);
    return g;
  }
};

TEST_F(HierarchyTest, AttachingKeepsParentChildrenAndReferencesConsistent) {
  const SceneTree tree = makeScene();
  const Entity group = create(kGroup);
  attach(group, tree.page);
  const Entity inner = create(kGraphic);
  attach(inner, group);

  EXPECT_EQ(reg().get<scene::Parent>(inner).value, group);
  EXPECT_EQ(children(group), std::vector<Entity>{inner});
  EXPECT_EQ(reg().get<scene::SceneRef>(inner).value, tree.scene);
  EXPECT_EQ(reg().get<PageRef>(inner).value, tree.page);
  // A page refers to itself, so a block directly on it and the page itself hold the same value.
  EXPECT_EQ(reg().get<PageRef>(tree.page).value, tree.page);

  // Moving the group to another page carries its subtree's references.
  const Entity other = create(kPage);
  attach(other, tree.scene);
  // The group is attached to its new page without being detached first; attaching has to take it
  // out of the old page's list and update `inner`, which was not named in the call.
  attach(group, other);
  EXPECT_EQ(children(tree.page), std::vector<Entity>{});
  EXPECT_EQ(reg().get<PageRef>(inner).value, other);
  EXPECT_EQ(reg().get<scene::SceneRef>(inner).value, tree.scene);
}

// Attaching a block writes the page reference of the blocks that change
// pages only: the parent's, unchanged, is not written again (its listeners
// would take it for a block that changed pages).
TEST_F(HierarchyTest, AttachingWritesOnlyThePageReferencesThatChange) {
  const SceneTree tree = makeScene();
  const Entity group = create(kGroup);
  attach(group, tree.page);
  std::vector<Entity> written;
  const auto note = [&written](ecs::Registry&, Entity e) { written.push_back(e); };
  // A first reference is constructed and a later one updated, so both signals are needed to see
  // every write. The scoped connections end with the test, before `written` is destroyed.
  ecs::ScopedConnection made = reg().onConstruct<PageRef>().connectCallable(note);
  ecs::ScopedConnection replaced = reg().onUpdate<PageRef>().connectCallable(note);
  const Entity block = create(kGraphic);
  attach(block, tree.page);
  EXPECT_EQ(written, std::vector<Entity>{block});
  // Forgets the first block, so the next check sees just the writes of the second attachment.
  written.clear();
  const Entity inner = create(kGraphic);
  // One level deeper: neither the group nor the page may be written, although the new reference
  // comes from above them.
  attach(inner, group);
  EXPECT_EQ(written, std::vector<Entity>{inner});
}

// After any sequence of attachments, every attached block refers to the
// nearest scene and page at or above it, as a walk of the whole tree would
// find them; blocks the attachment did not move keep theirs.
TEST_F(HierarchyTest, ReferencesAfterMovesEqualThoseOfTheirPlaceInTheTree) {
  const SceneTree first = makeScene();
  const SceneTree second = makeScene();
  const Entity pageB = create(kPage);
  const Entity group = create(kGroup);
  const Entity inner = create(kGraphic);
  const Entity sibling = create(kGraphic);
  const Entity loose = create(kGroup);  // never attached to a scene
  const Entity nested = create(kGraphic);

  // The walk starts at the block itself, so a page is its own nearest page. It ends with the null
  // entity when the parents run out, which is the expected answer for a block of no scene.
  auto nearest = [&](Entity block, auto isTarget) {
    Entity current = block;
    while (current != ecs::nullEntity) {
      if (isTarget(current)) return current;
      const auto* parent = reg().tryGet<scene::Parent>(current);
      current = parent != nullptr ? parent->value : ecs::nullEntity;
    }
    return ecs::nullEntity;
  };
  auto expectConsistent = [&](const char* step) {
    SCOPED_TRACE(step);
    for (const Entity block : {first.page, second.page, pageB, group, inner, sibling, nested}) {
      // Blocks not attached yet are passed over, so the same list serves for each step while the
      // tree is still being built.
      if (!reg().allOf<scene::Parent>(block)) continue;
      const Entity sceneAbove = nearest(block, [&](Entity e) { return reg().allOf<scene::SceneTag>(e); });
      const Entity pageAbove = nearest(block, [&](Entity e) { return reg().allOf<Page>(e); });
      const auto* sceneRef = reg().tryGet<scene::SceneRef>(block);
      const auto* pageRef = reg().tryGet<PageRef>(block);
      // A missing component and one holding the null entity count alike here: both mean that there
      // is no scene or page above.
      EXPECT_EQ(sceneRef != nullptr ? sceneRef->value : ecs::nullEntity, sceneAbove) << ecs::toIntegral(block);
      EXPECT_EQ(pageRef != nullptr ? pageRef->value : ecs::nullEntity, pageAbove) << ecs::toIntegral(block);
    }
  };

  attach(group, first.page);
  attach(inner, group);
  attach(sibling, first.page);
  expectConsistent("a group with a child and a sibling on the first page");
  attach(pageB, first.scene);
  expectConsistent("a second page added to the scene");
  attach(group, pageB);
  expectConsistent("the group moved to the second page");
  // Two levels travel with the page: the group and `inner` have to change their scene, while their
  // page reference stays pageB.
  attach(pageB, second.scene);
  expectConsistent("the second page, with the group, moved to another scene");
  attach(group, second.page);
  expectConsistent("the group moved to a page of the other scene");
  attach(nested, loose);
  // No scene or page lies above `loose`, so the group, `inner` and `nested` must all lose both
  // references, not keep those of second.page.
  attach(group, loose);
  expectConsistent("the group moved under a block of no scene");
  // The reverse case: a subtree without references gains them at every depth, `inner` being three
  // levels below the page.
  attach(loose, first.page);
  expectConsistent("that block attached to the first page");
  EXPECT_EQ(reg().get<PageRef>(sibling).value, first.page);
  // The group left this page in an earlier step, so the sibling has moved up to the front and the
  // newly attached block follows it.
  EXPECT_EQ(children(first.page), (std::vector<Entity>{sibling, loose}));
}

TEST_F(HierarchyTest, AttachingTheLastChildAgainKeepsItLast) {
  std::vector<Entity> kids;
  const Entity parent = parentWith(3, kids);
  // Attaching under the same parent acts as a move to the end. For the last child that changes
  // nothing, while for the first, [0, 1, 2] becomes [1, 2, 0].
  attach(kids[2], parent);
  EXPECT_EQ(children(parent), kids);
  attach(kids[0], parent);
  EXPECT_EQ(children(parent), (std::vector<Entity>{kids[1], kids[2], kids[0]}));
}

// The tree is a chain of outer, inner and leaf under a page. A block attached below itself would
// cut the chain off from the page and make any walk to the root endless.
TEST_F(HierarchyTest, CyclesAreRefusedAndChangeNothing) {
  const SceneTree tree = makeScene();
  const Entity outer = create(kGroup);
  attach(outer, tree.page);
  const Entity inner = create(kGroup);
  attach(inner, outer);
  const Entity leaf = create(kGraphic);
  attach(leaf, inner);

  struct Case {
    Entity child;
    Entity parent;
  };
  // The cases are a block under itself, under its child, under its grandchild, and the same fault
  // starting from the middle of the chain.
  for (const Case c : {Case{outer, outer}, Case{outer, inner}, Case{outer, leaf}, Case{inner, leaf}}) {
    const Entity parentBefore = reg().get<scene::Parent>(c.child).value;
    Result<void> result = addToParent(scene(), c.child, c.parent);
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().contains(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED));
    // Refusal has to come before any write: the old parent and page reference must still be there
    // after the error.
    EXPECT_EQ(reg().get<scene::Parent>(c.child).value, parentBefore);
    EXPECT_EQ(reg().get<PageRef>(c.child).value, tree.page);
  }
  // The child lists are compared once after all four refusals, so a stray entry left by any of
  // them would show here.
  EXPECT_EQ(children(outer), std::vector<Entity>{inner});
  EXPECT_EQ(children(inner), std::vector<Entity>{leaf});
}

// A dead parent is not an error: the call succeeds and the block ends up without parent, scene and
// page.
TEST_F(HierarchyTest, AttachingToADeadParentDetaches) {
  const SceneTree tree = makeScene();
  const Entity block = create(kGraphic);
  attach(block, tree.page);
  reg().emplace<layout::Position>(block, layout::Position(120.0f, 5.0f));
  const Entity gone = create(kPage);
  // Destroyed after its creation, so `gone` is an id that once named a page, not the null entity.
  scene().destroyEntity(gone);

  ASSERT_TRUE(addToParent(scene(), block, gone).hasValue());
  EXPECT_FALSE(reg().anyOf<scene::Parent>(block));
  EXPECT_FALSE(reg().anyOf<scene::SceneRef>(block));
  EXPECT_FALSE(reg().anyOf<PageRef>(block));
  EXPECT_TRUE(children(tree.page).empty());
  EXPECT_EQ(reg().get<layout::Position>(block).type, layout::PositionType::Absolute);
}

// With no parent left, a percentage has nothing to refer to. The left edge therefore becomes 0
// design units, not a converted 0.3, while the top edge of 120 design units is kept.
TEST_F(HierarchyTest, DetachingMakesThePositionAbsolute) {
  const Entity page = create(kPage);
  const Entity block = create(kGraphic);
  attach(block, page);
  layout::Position position;
  position.left = layout::LayoutValue::percent(0.3f);
  position.top = layout::LayoutValue::designUnits(120.0f);
  position.right = layout::LayoutValue::designUnits(4.0f);
  position.bottom = layout::LayoutValue::percent(0.5f);
  position.type = layout::PositionType::Relative;
  reg().emplace<layout::Position>(block, position);

  DesignBlockActions::removeSceneReferences(scene(), block);
  const auto& after = reg().get<layout::Position>(block);
  EXPECT_EQ(after.left, layout::LayoutValue::designUnits(0.0f));
  EXPECT_EQ(after.top, layout::LayoutValue::designUnits(120.0f));
  // Right and bottom are dropped whatever their unit was, the right edge being in design units.
  // Left and top alone fix the position afterwards.
  EXPECT_EQ(after.right.unit, layout::LayoutUnit::Undefined);
  EXPECT_EQ(after.bottom.unit, layout::LayoutUnit::Undefined);
  EXPECT_EQ(after.type, layout::PositionType::Absolute);
  EXPECT_TRUE(children(page).empty());
}

TEST_F(HierarchyTest, InsertingClampsTheIndexAndCountsGeneratedChildrenWhenAsked) {
  struct Case {
    int index;
    // When true, the index counts the children that are not generated; when false, it is a plain
    // position in the list.
    bool skipGenerated;
    int expected;  // list position of the moved block
  };
  // The list is [G, A, B, C, D] with G generated; D is moved.
  for (const Case c : {Case{0, true, 1}, Case{1, true, 2}, Case{99, true, 4}, Case{-5, true, 0}, Case{-1, false, 0},
                       Case{2, false, 2}, Case{1000000, false, 4}, Case{2147483647, true, 4}}) {
    // The tree is built afresh for each case, because every insertion reorders it.
    std::vector<Entity> kids;
    const Entity parent = create(kPage);
    const Entity g = generatedChild(parent);
    for (int i = 0; i < 4; ++i) {
      kids.push_back(create(kGraphic));
      attach(kids.back(), parent);
    }
    // D is already in the list, so it has to be taken out and put back; the size check of 5
    // catches a duplicate or a lost entry.
    insertChild(scene(), kids[3], c.index, c.skipGenerated);
    const std::vector<Entity> list = children(parent);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(getIndexInParent(scene(), kids[3]), c.expected) << c.index << " " << c.skipGenerated;
    EXPECT_EQ(std::count(list.begin(), list.end(), g), 1);
  }
}

TEST_F(HierarchyTest, IndexInParent) {
  std::vector<Entity> kids;
  parentWith(3, kids);
  EXPECT_EQ(getIndexInParent(scene(), kids[1]), 1);
  // A block without a parent has no index, which is reported as -1 and not as an error.
  EXPECT_EQ(getIndexInParent(scene(), create(kGraphic)), -1);
}

// Stacking: blocks of a page named by letters; T is an audio track, G a
// generated block, E an empty group, O a block always on top.
class StackingTest : public HierarchyTest {
 protected:
  // Returns one entity per letter, so out[i] belongs to layout[i]; order() relies on this to turn
  // entities back into letters. Letters without a case of their own become plain graphics.
  std::vector<Entity> build(const std::string& layout) {
    parent_ = create(kPage);
    std::vector<Entity> out;
    for (const char c : layout) {
      Entity e = ecs::nullEntity;
      switch (c) {
        case 'G':
          e = generatedChild(parent_);
          break;
        // An empty track would not do: the audio sits on a clip inside it. The clip is not a child
        // of the page and is left out of the result, which keeps letters and entities paired.
        case 'T': {
          e = create(kTrack);
          attach(e, parent_);
          const Entity clip = create(kGraphic);
          reg().emplace<Audio>(clip);
          attach(clip, e);
          break;
        }
        case 'E':
          e = create(kGroup);
          attach(e, parent_);
          break;
        default:
          e = create(kGraphic);
          if (c == 'O') reg().patch<CommonDesignBlockProps>(e, [](auto& p) { p.alwaysOnTop = true; });
          attach(e, parent_);
      }
      out.push_back(e);
    }
    return out;
  }
  // Writes the page's current child order as letters. A child that is not in `built` gives an
  // index equal to the layout's length, where a const string yields a null character, so the
  // comparison with the expected text fails.
  std::string order(const std::string& layout, const std::vector<Entity>& built) {
    std::string text;
    for (const Entity e : children(parent_)) {
      const auto at = std::find(built.begin(), built.end(), e) - built.begin();
      text.push_back(layout[static_cast<std::size_t>(at)]);
    }
    return text;
  }
  Entity parent_ = ecs::nullEntity;
};

// Each case runs one operation on one block and compares the whole order, so blocks that should
// have stayed in place are checked too.
TEST_F(StackingTest, OperationsFollowTheStackingRules) {
  struct Case {
    std::string layout;
    char block;
    void (*op)(SceneEntitiesService&, Entity);
    std::string expected;
  };
  // To the front means in front of B but still behind the track and the generated block; to the
  // back likewise stops after them. One step passes blocks that do not count: A moves over E and B
  // at once, giving EBA, and B goes behind both G and A, giving BAG. A cannot pass the
  // always-on-top O, and sending the lowest block backward leaves AB.
  const Case cases[] = {
      {"ABTG", 'A', &DesignBlockActions::bringToFront, "BATG"},
      {"GTAB", 'B', &DesignBlockActions::sendToBack, "GTBA"},
      {"AEB", 'A', &DesignBlockActions::bringForward, "EBA"},
      {"AO", 'A', &DesignBlockActions::bringForward, "AO"},
      {"AB", 'A', &DesignBlockActions::sendBackward, "AB"},
      {"ABC", 'C', &DesignBlockActions::sendBackward, "ACB"},
      {"AGB", 'B', &DesignBlockActions::sendBackward, "BAG"},
  };
  for (const Case& c : cases) {
    const std::vector<Entity> built = build(c.layout);
    // No letter occurs twice in a layout, so the first match is the block meant.
    const Entity block = built[c.layout.find(c.block)];
    int updates = 0;
    auto& signal = scene().getComponentUpdatedSignal<scene::Children>();
    struct Counter {
      int* count;
      void on(const entities::ComponentUpdatedEvent<scene::Children>&) { ++*count; }
    } counter{&updates};
    // Connected after the tree is built, so the updates raised by attaching its blocks are not
    // counted.
    ecs::Connection connection = ecs::Sink{signal}.connect<&Counter::on>(counter);
    c.op(scene(), block);
    // The counter lives for one round of the loop; a connection left open would call into a dead
    // object during the next build.
    connection.release();
    EXPECT_EQ(order(c.layout, built), c.expected) << c.layout << " " << c.block;
    // One update is expected even where the order stays the same, as for AO and AB, and no more
    // than one where a block moves past several others.
    EXPECT_EQ(updates, 1) << c.layout << " " << c.block;
  }
}

// Start times are relative to the parent, so leaving a track that starts at 2.0 with an offset of
// 1.5 has to give 2.0 + 1.5 = 3.5 on the page.
TEST_F(StackingTest, BringingAClipToFrontLeavesItsTrackKeepingItsStartTime) {
  const Entity page = create(kPage);
  const Entity before = create(kGraphic);
  attach(before, page);
  const Entity track = create(kTrack);
  attach(track, page);
  reg().emplace<TimeOffset>(track, TimeOffset{2.0});
  const Entity clip = create(kGraphic);
  attach(clip, track);
  reg().emplace<TimeOffset>(clip, TimeOffset{1.5});
  reg().emplace<Duration>(clip, Duration{3.0});
  const Entity after = create(kGraphic);
  attach(after, page);

  DesignBlockActions::bringToFront(scene(), clip);
  EXPECT_EQ(reg().get<scene::Parent>(clip).value, page);
  EXPECT_DOUBLE_EQ(reg().get<TimeOffset>(clip).value, 3.5);
  // The clip goes to the end of the page's list, not next to its former track, and the emptied
  // track stays where it was.
  EXPECT_EQ(children(page), (std::vector<Entity>{before, track, after, clip}));
  EXPECT_TRUE(children(track).empty());
}

// The tree has a generated block and a hidden one, each with an ordinary child, so the queries
// show whether passing over a block also passes over what lies below it.
TEST_F(HierarchyTest, ChildQueriesSkipHiddenAndGeneratedBlocks) {
  const Entity page = create(kPage);
  const Entity title = generatedChild(page);
  const Entity underTitle = create(kGraphic);
  attach(underTitle, title);
  const Entity visible = create(kGraphic);
  attach(visible, page);
  const Entity hidden = create(kGroup);
  attach(hidden, page);
  reg().emplace<HiddenTag>(hidden);
  const Entity underHidden = create(kGraphic);
  attach(underHidden, hidden);

  using DesignBlockUtils::getChildren;
  // The first flag asks for all descendants, the second leaves out hidden blocks. The generated
  // title is missing, but its child is listed in its place.
  EXPECT_EQ(getChildren(page, scene(), true, false), (std::vector<Entity>{underTitle, visible, hidden, underHidden}));
  // A hidden block takes its subtree with it, although underHidden has no tag of its own.
  EXPECT_EQ(getChildren(page, scene(), true, true), (std::vector<Entity>{underTitle, visible}));
  // Without descent the title is still left out, and its child is not reached.
  EXPECT_EQ(getChildren(page, scene(), false, false), (std::vector<Entity>{visible, hidden}));
  // The starting block counts too: asking a hidden block for its visible descendants gives none.
  EXPECT_TRUE(getChildren(hidden, scene(), true, true).empty());
  EXPECT_EQ(getChildren(hidden, scene(), true, false), std::vector<Entity>{underHidden});
  EXPECT_EQ(DesignBlockUtils::getNonGeneratedChildren(page, scene()), (std::vector<Entity>{visible, hidden}));
  EXPECT_EQ(DesignBlockUtils::collectGeneratedBlocks(page, scene(), false, false), std::vector<Entity>{title});
}

TEST_F(HierarchyTest, AncestorsAndGroupExpansion) {
  const SceneTree tree = makeScene();
  const Entity g1 = create(kGroup);
  attach(g1, tree.page);
  const Entity b = create(kGraphic);
  attach(b, g1);
  const Entity g2 = create(kGroup);
  attach(g2, g1);
  const Entity c = create(kGraphic);
  attach(c, g2);
  const Entity empty = create(kGroup);
  const Entity a = create(kGraphic);

  // Nearest first, and groups alone: the page and the scene above them are not listed. That is why
  // the page itself has no ancestors, though it has a parent.
  EXPECT_EQ(DesignBlockUtils::getAncestors(c, scene()), (std::vector<Entity>{g2, g1}));
  EXPECT_TRUE(DesignBlockUtils::getAncestors(tree.page, scene()).empty());
  // A block that is no group stands for itself, g1 gives its leaves in tree order with the nested
  // g2 opened as well, and an empty group adds nothing.
  EXPECT_EQ(DesignBlockUtils::expandGroups({a, g1, empty}, scene()), (std::vector<Entity>{a, b, c}));
}

TEST_F(HierarchyTest, PagesOfAStackedSceneLiveInItsStack) {
  const SceneTree tree = makeScene();
  EXPECT_EQ(DesignBlockUtils::getPagesOfScene(tree.scene, scene()), std::vector<Entity>{tree.page});
  reg().patch<SceneProps>(tree.scene, [](SceneProps& p) { p.layout = types::SceneLayout::VerticalStack; });
  // The page is still a direct child of the scene, but in a stacked layout that no longer counts;
  // without a stack the answer is empty.
  EXPECT_TRUE(DesignBlockUtils::getPagesOfScene(tree.scene, scene()).empty());
  const Entity stack = create(kGroup);
  // Turns a group into a stack by replacing its type key, which is how the query can recognise it.
  reg().replace<DesignBlockType>(stack, DesignBlockType{"//velmar.qor/stack"});
  attach(stack, tree.scene);
  const Entity stacked = create(kPage);
  attach(stacked, stack);
  // tree.page remains outside the stack and stays unlisted, so the two places are not merged.
  EXPECT_EQ(DesignBlockUtils::getPagesOfScene(tree.scene, scene()), std::vector<Entity>{stacked});
}

// Fills every kind of slot to fix the order: fill, shape, effects, blur, then the animations.
TEST_F(HierarchyTest, RenderBlocksAreListedInSlotOrder) {
  const Entity block = create(kGraphic);
  const Entity effect = create(kEffect);
  const Entity generatedEffect = create(kEffect);
  reg().emplace<GeneratedDesignBlockTag>(generatedEffect);
  const Entity blur = create(kEffect);
  const Entity in = create(kEffect);
  const Entity out = create(kEffect);
  // The generated effect shares the stack with an ordinary one and must be missing from the
  // result.
  reg().emplace<DesignBlockEffectsStack>(block, DesignBlockEffectsStack{{effect, generatedEffect}});
  reg().emplace<Blur>(block, Blur{false, blur});
  // The middle animation slot is empty; a null entity is passed over and does not appear in the
  // list.
  reg().emplace<animation::BlockAnimations>(block, animation::BlockAnimations{in, ecs::nullEntity, out});
  EXPECT_EQ(DesignBlockUtils::collectRenderBlocks(block, scene()),
            (std::vector<Entity>{fillOf(block), shapeOf(block), effect, blur, in, out}));
  scene().destroyEntity(effect);
  // One of six listed blocks is gone, which leaves five: a destroyed entity must not be returned.
  EXPECT_EQ(DesignBlockUtils::collectRenderBlocks(block, scene()).size(), 5u);
}

}  // namespace
}  // namespace qor::designblocks::testing
