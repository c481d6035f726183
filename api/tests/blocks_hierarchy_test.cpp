// Reading and changing the block tree through the facade.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/tests/blocks_test_support.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/subtree_bounds.h"

namespace qor::testing {
namespace {

// Builds small block trees and changes them through the facade, then reads the registry to see
// what was really stored. The raw child list still holds generated children that getChildren
// leaves out, and many expectations rest on the difference between these two views. Successful
// moves are checked on both sides of the relation, the parent's list and the child's parent.
// Refused moves are checked by error id and, where a tree is at stake, by the relations that must
// still stand afterwards. The last test leaves tree edits aside and runs an update, since it needs
// laid-out frames before it can compare bounds.
class HierarchyTest : public BlocksTest {
 protected:
  // Keeps the stored order and includes generated children. A parent without a Children component
  // gives an empty vector, so callers cannot tell a missing component from an empty list.
  std::vector<Block> storedChildren(Block parent) {
    std::vector<Block> out;
    if (const auto* children = scene().registry.tryGet<scene::Children>(toEntity(parent))) {
      for (ecs::Entity child : children->value) out.push_back(toBlock(child));
    }
    return out;
  }
};

TEST_F(HierarchyTest, ChildrenLeaveGeneratedBlocksOut) {
  auto [sceneBlock, page] = createSceneWithPage();
  // Taken before anything is added, because a fresh page may already have children. The expected
  // list starts from these, less the generated ones, and then gains a and b.
  const std::vector<Block> before = storedChildren(page);
  const Block title = newGeneratedChild(page);
  const Block a = createBlockIn("//velmar.qor/graphic", page);
  const Block b = createBlockIn("//velmar.qor/graphic", page);
  // Only the generated tag takes a child out of the answer. A hidden block is still listed, so b
  // must appear.
  scene().registry.emplace<designblocks::HiddenTag>(toEntity(b));
  // Sits one level deeper, so it would show up in the result if getChildren walked further than
  // direct children.
  const Block grandchild = createBlockIn("//velmar.qor/graphic", a);

  auto children = qor().getChildren(page);
  ASSERT_TRUE(children.hasValue());
  std::vector<Block> expected;
  for (Block block : before) {
    if (!scene().registry.allOf<designblocks::GeneratedDesignBlockTag>(toEntity(block))) expected.push_back(block);
  }
  expected.push_back(a);
  expected.push_back(b);
  EXPECT_EQ(children.value(), expected);
  (void)title;
  (void)grandchild;
}

// The index given to insertChild is a position among the non-generated children, while the stored
// list also has the generated title in front. Index 0 therefore lands in stored slot 1, just after
// title.
TEST_F(HierarchyTest, InsertCountsOnlyNonGeneratedChildren) {
  const Block parent = newBlock();
  const Block title = newGeneratedChild(parent);
  const Block a = createBlockIn("//velmar.qor/graphic", parent);
  const Block b = createBlockIn("//velmar.qor/graphic", parent);

  const Block x = newBlock();
  ASSERT_TRUE(qor().insertChild(parent, x, 0).hasValue());
  EXPECT_EQ(storedChildren(parent), (std::vector<Block>{title, x, a, b}));

  const Block y = newBlock();
  // Non-generated children are now x, a and b, so index 3 means the end. Read as a raw slot, 3
  // would have put y before b.
  ASSERT_TRUE(qor().insertChild(parent, y, 3).hasValue());
  EXPECT_EQ(storedChildren(parent), (std::vector<Block>{title, x, a, b, y}));
  EXPECT_EQ(qor().getParent(y).valueOr(Block{0}), parent);

  // An index equal to the full count (generated children included) appends;
  // one more is refused with that count.
  const Block z = newBlock();
  // The stored list is title, x, a, b, y, which makes 5 the full count although only four of them
  // are non-generated.
  ASSERT_TRUE(qor().insertChild(parent, z, 5).hasValue());
  EXPECT_EQ(storedChildren(parent).back(), z);
  const Block w = newBlock();
  // Appending z raised the full count to six, so 7 lies just past the last accepted index. The
  // error has to report six, the count with title included.
  auto refused = qor().insertChild(parent, w, 7);
  EXPECT_EQ(errorIdOf(refused), "BLOCK.CHILDREN_INDEX_OUT_OF_BOUNDS");
  EXPECT_EQ(intParam(refused.error(), "index"), 7);
  EXPECT_EQ(intParam(refused.error(), "count"), 6);
  EXPECT_EQ(messageOf(refused.error()), "Index 7 is out of bounds for 6 children.");
  // The fallback is true, so an error from hasParent fails this line just as a real parent would.
  EXPECT_FALSE(qor().hasParent(w).valueOr(true));
}

// Placing a block in the parent it already has reorders it and never stores it twice. The list
// goes from a, b, c to c, a, b and back, with three entries at each step.
TEST_F(HierarchyTest, InsertAndAppendMoveBlocksAlreadyInTheParent) {
  const Block parent = newBlock();
  const Block a = createBlockIn("//velmar.qor/graphic", parent);
  const Block b = createBlockIn("//velmar.qor/graphic", parent);
  const Block c = createBlockIn("//velmar.qor/graphic", parent);

  ASSERT_TRUE(qor().insertChild(parent, c, 0).hasValue());
  EXPECT_EQ(storedChildren(parent), (std::vector<Block>{c, a, b}));
  ASSERT_TRUE(qor().appendChild(parent, c).hasValue());
  EXPECT_EQ(storedChildren(parent), (std::vector<Block>{a, b, c}));
}

// A move has to update three things together: the old parent's list, the child's parent and the
// child's scene reference. The group is a loose block, so the child gets its scene from the page
// it moves to.
TEST_F(HierarchyTest, AppendingMovesABlockBetweenParents) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block group = newBlock();
  const Block child = createBlockIn("//velmar.qor/graphic", group);

  ASSERT_TRUE(qor().appendChild(page, child).hasValue());
  EXPECT_TRUE(storedChildren(group).empty());
  EXPECT_EQ(qor().getParent(child).valueOr(Block{0}), page);
  // The scene reference is stored on the block itself, so it would go stale if only the parent
  // link were changed.
  const auto* sceneRef = scene().registry.tryGet<scene::SceneRef>(toEntity(child));
  ASSERT_NE(sceneRef, nullptr);
  EXPECT_EQ(sceneRef->value, toEntity(sceneBlock));
}

TEST_F(HierarchyTest, PlacementChecksRunInOrderAndChangeNothing) {
  const Block parent = newBlock();
  const Block child = newBlock();
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  const Block render = fill.value();
  // The largest 32-bit value serves as an id that names no block.
  const Block dead = 4294967295u;

  // One row for each refusal. An empty block or a null type means that the error parameter is not
  // looked at for that row, because the unknown-block error carries the id and the type errors
  // carry the type key.
  struct Case {
    const char* label;
    Block parent;
    Block child;
    const char* id;
    std::optional<std::int64_t> block;
    const char* type;
  };
  const Case cases[] = {
      {"dead parent", dead, child, "BLOCK.UNKNOWN", static_cast<std::int64_t>(dead), nullptr},
      {"dead child", parent, dead, "BLOCK.UNKNOWN", static_cast<std::int64_t>(dead), nullptr},
      {"dead parent before dead child", dead, dead, "BLOCK.UNKNOWN", static_cast<std::int64_t>(dead), nullptr},
      {"render parent", render, child, "BLOCK.TYPE_NO_ADDING_CHILDREN", std::nullopt, "//velmar.qor/fill/color"},
      {"render child", parent, render, "BLOCK.TYPE_NOT_A_CHILD", std::nullopt, "//velmar.qor/fill/color"},
  };
  for (const Case& c : cases) {
    // Each row runs through appendChild and then insertChild at index 0, so both entry points must
    // refuse with the same id and parameters.
    for (int method = 0; method < 2; ++method) {
      auto result = method == 0 ? qor().appendChild(c.parent, c.child) : qor().insertChild(c.parent, c.child, 0);
      ASSERT_FALSE(result.hasValue()) << c.label << " method " << method;
      EXPECT_EQ(result.error().id(), c.id) << c.label;
      if (c.block) {
        EXPECT_EQ(intParam(result.error(), "block"), *c.block) << c.label;
      }
      if (c.type) {
        EXPECT_EQ(stringParam(result.error(), "type"), c.type) << c.label;
      }
    }
  }
  // Ten refused calls have run by now. A check placed after the first write would leave a child in
  // the list or a Parent component on one of the blocks.
  EXPECT_TRUE(storedChildren(parent).empty());
  EXPECT_FALSE(scene().registry.allOf<scene::Parent>(toEntity(child)));
  EXPECT_FALSE(scene().registry.allOf<scene::Parent>(toEntity(render)));
}

// The fill cannot take children, so without scopes the first call would fail with a type error.
// Getting the scope error instead shows which check runs first.
TEST_F(HierarchyTest, TheChildsAddScopeComesBeforeTheTypeChecks) {
  const Block parent = newBlock();
  const Block child = newBlock();
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  enforceScopes(true);
  // Defer hands the decision to the flag on the block. The child's flag is still off here, which
  // is why both calls below are refused.
  settings().globalScopes.editor.add = types::GlobalScopeState::Defer;

  auto denied = qor().appendChild(fill.value(), child);
  EXPECT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(messageOf(denied.error()), "Adding this block is not allowed. Missing scope: \"editor/add\"");
  EXPECT_EQ(errorIdOf(qor().insertChild(parent, child, 0)), "BLOCK.SCOPE_PERMISSION_DENIED");

  // Only the child's flag is asked, never the parent's.
  ASSERT_TRUE(qor().setScopeEnabled(child, "editor/add", true).hasValue());
  ASSERT_TRUE(qor().appendChild(parent, child).hasValue());
  EXPECT_EQ(storedChildren(parent), std::vector<Block>{child});
}

// The chain is top, middle, bottom. Making a block the child of its own descendant, or of itself,
// would close a loop that walks up or down the tree could never leave. The cases cover a direct
// child, a grandchild, both placement methods and two self-appends.
TEST_F(HierarchyTest, ABlockCannotBecomeItsOwnAncestor) {
  const Block top = newBlock();
  const Block middle = createBlockIn("//velmar.qor/graphic", top);
  const Block bottom = createBlockIn("//velmar.qor/graphic", middle);

  EXPECT_FALSE(qor().appendChild(middle, top).hasValue());
  EXPECT_FALSE(qor().appendChild(bottom, top).hasValue());
  EXPECT_FALSE(qor().insertChild(bottom, top, 0).hasValue());
  EXPECT_FALSE(qor().appendChild(top, top).hasValue());
  EXPECT_FALSE(qor().appendChild(middle, middle).hasValue());
  // After the refusals top must still be a root, and each link below it must be the one made at
  // the start.
  EXPECT_FALSE(scene().registry.allOf<scene::Parent>(toEntity(top)));
  EXPECT_EQ(storedChildren(top), std::vector<Block>{middle});
  EXPECT_EQ(storedChildren(middle), std::vector<Block>{bottom});
}

TEST_F(HierarchyTest, ParentQueries) {
  const Block block = newBlock();
  EXPECT_FALSE(qor().hasParent(block).valueOr(true));
  // Having no parent is reported as an error and not as a null id, so callers that only want to
  // know should ask hasParent.
  EXPECT_EQ(errorIdOf(qor().getParent(block)), "BLOCK.NO_PARENT");

  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  // hasParent makes no type test; getParent and getChildren refuse render blocks.
  EXPECT_TRUE(qor().hasParent(fill.value()).hasValue());
  auto parentOfFill = qor().getParent(fill.value());
  EXPECT_EQ(errorIdOf(parentOfFill), "BLOCK.TYPE_NO_PARENT");
  EXPECT_EQ(stringParam(parentOfFill.error(), "type"), "//velmar.qor/fill/color");
  EXPECT_EQ(errorIdOf(qor().getChildren(fill.value())), "BLOCK.TYPE_NO_CHILDREN");

  EXPECT_EQ(errorIdOf(qor().hasParent(4294967295u)), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().getChildren(4294967295u)), "BLOCK.UNKNOWN");
}

// In page units the child runs from 350 to 450 across and from 250 to 370 down, so it passes the
// 400 by 300 page on two sides. The expected box takes its minimum from the page and its maximum
// from the child. The generated block at -500 would drag the minimum away if it were counted.
TEST_F(HierarchyTest, SubtreeBoxCoversLaidOutDescendants) {
  auto [sceneBlock, page] = createSceneWithPage();
  scene().registry.emplaceOrReplace<layout::Size>(toEntity(page), layout::Size(400.0f, 300.0f));
  const Block inside = createBlockIn("//velmar.qor/graphic", page);
  scene().registry.emplaceOrReplace<layout::Position>(toEntity(inside), layout::Position(350.0f, 250.0f));
  scene().registry.emplaceOrReplace<layout::Size>(toEntity(inside), layout::Size(100.0f, 120.0f));
  const Block generated = newGeneratedChild(page);
  scene().registry.emplaceOrReplace<layout::Position>(toEntity(generated), layout::Position(-500.0f, -500.0f));
  scene().registry.emplaceOrReplace<layout::Size>(toEntity(generated), layout::Size(10.0f, 10.0f));
  // Frames in global coordinates come from layout, so the update has to run before any box is
  // read.
  qor().update();

  const operations::SubtreeBoundingBox pageBox = operations::getSubtreeBoundingBox(services(), toEntity(page));
  ASSERT_TRUE(pageBox.isProper());
  const auto pageFrame = designblocks::DesignBlockUtils::getGlobalBoundingBox(toEntity(page), scene(), false, true);
  // Stops the test on an empty frame, since the comparisons below would then say nothing about the
  // subtree.
  ASSERT_LT(pageFrame.min.x, pageFrame.max.x) << "the page was not laid out";
  const auto childFrame = designblocks::DesignBlockUtils::getGlobalBoundingBox(toEntity(inside), scene(), false, true);
  // The child sticks out of the page to the right and at the bottom; the
  // generated block far to the top left is not counted.
  EXPECT_FLOAT_EQ(pageBox.minX, pageFrame.min.x);
  EXPECT_FLOAT_EQ(pageBox.minY, pageFrame.min.y);
  EXPECT_FLOAT_EQ(pageBox.maxX, childFrame.max.x);
  EXPECT_FLOAT_EQ(pageBox.maxY, childFrame.max.y);
  // Confirms that the child really reaches past the page, so the right edge cannot have come from
  // the page's own frame.
  EXPECT_GT(pageBox.maxX, pageFrame.max.x);

  // A block that was never laid out and has no children gives the empty box.
  EXPECT_EQ(operations::getSubtreeBoundingBox(services(), toEntity(newBlock())), operations::SubtreeBoundingBox{});
}

}  // namespace
}  // namespace qor::testing
