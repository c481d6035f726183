// Whole-block resizing, stacking order, scene properties, rotation and flip
// through the facade.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "api/tests/geometry_test_support.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_actions.h"
#include "engine/types/enums.h"

namespace qor::testing {
namespace {


// Checks facade calls that act on a block as a whole: scaling, filling the parent, content-aware
// resizing, stacking order, scene settings, rotation and flip. Each test starts from the fixture's
// laid-out page, calls the facade and reads the result back through its getters or the registry.
// Values that come from frames or global boxes are read after api->update(), since the layout has
// to run first. The tables of refusals build a new target for every row and reset the scope
// settings, because a denial or a lock stays until it is removed.
class TransformTest : public GeometryTest {
 protected:
  // Copies the child list in its stored order, which runs from back to front: bringToFront moves a
  // block to the end of it.
  std::vector<Block> childrenOf(Block parent) {
    std::vector<Block> list;
    for (ecs::Entity child : reg().get<scene::Children>(toEntity(parent)).value) list.push_back(toBlock(child));
    return list;
  }
};

// ---- scale, fill parent, content-aware resize ----------------------------------

TEST_F(TransformTest, ScaleReportsTheFirstFailingCheck) {
  struct Case {
    std::string name;
    bool useFill;
    std::function<void(TransformTest&, Block)> prepare;
    float factor, anchorX, anchorY;
    std::string expected;
  };
  const auto none = [](TransformTest&, Block) {};
  const auto denyResize = [](TransformTest& t, Block) { t.denyLayerScope(&types::GlobalScopes::Layer::resize); };
  // The first two rows together fix the order of checks as scope, then finite values, then block
  // type. A NaN factor under a denied scope reports the scope, and an infinite anchor on a render
  // block reports the values. The setters for width and position test the value ahead of the
  // scope, so the order cannot be carried over from them.
  const std::vector<Case> cases = {
      {"infinite anchor before the type check", true, none, 2.0f, kInf, 0.0f, "BLOCK.VALUES_NOT_FINITE_THREE"},
      {"scope before the values", false, denyResize, kNaN, 0.0f, 0.0f, "BLOCK.SCOPE_PERMISSION_DENIED"},
      {"render block has no frame", true, none, 2.0f, 0.5f, 0.5f, "BLOCK.TYPE_NO_FRAME"},
      {"locked", false, [](TransformTest& t, Block b) { t.lock(b); }, 2.0f, 0.5f, 0.5f,
       "BLOCK.TRANSFORM_LOCKED_SCALE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the preparation, which may deny a scope for this row.
    settings().debug.enforceScopesInAPIs = false;
    settings().globalScopes = types::GlobalScopes{};
    const Block target = c.useFill ? fillBlock() : graphicAt(page, 10.0f, 10.0f, 100.0f, 50.0f);
    c.prepare(*this, target);
    EXPECT_EQ(idOf(qor().scale(target, c.factor, c.anchorX, c.anchorY)), c.expected);
  }

  // The error carries all three arguments in call order, the finite ones included, and not just
  // the one that failed. Comparing the optional directly also covers a missing parameter, since an
  // empty optional equals no number.
  auto values = qor().scale(fillBlock(), 2.0f, kInf, -1.5f);
  ASSERT_FALSE(values.hasValue());
  EXPECT_EQ(numberParam(values.error(), "first"), 2.0);
  EXPECT_EQ(numberParam(values.error(), "second"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(numberParam(values.error(), "third"), -1.5);
}

TEST_F(TransformTest, ScaleKeepsTheAnchorInPlace) {
  struct Case {
    float anchorX, anchorY;
    float x, y;  // expected top-left corner
  };
  // Anchors are fractions of the frame. For (0.5, 0.5) the fixed point is 10 + 0.5 * 100 = 60 by
  // 10 + 0.5 * 50 = 35. The doubled size of 200 by 100 then puts the corner at 60 - 100 = -40 and
  // 35 - 50 = -15. For (1, 1) the fixed point is (110, 60), which gives (-90, -40).
  const std::vector<Case> cases = {{0.5f, 0.5f, -40.0f, -15.0f}, {0.0f, 0.0f, 10.0f, 10.0f}, {1.0f, 1.0f, -90.0f, -40.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchorX);
    const Block block = graphicAt(page, 10.0f, 10.0f, 100.0f, 50.0f);
    ASSERT_TRUE(qor().scale(block, 2.0f, c.anchorX, c.anchorY).hasValue());
    api->update();
    EXPECT_NEAR(frameOf(block).dimensions.x, 200.0f, 1e-3);
    EXPECT_NEAR(frameOf(block).dimensions.y, 100.0f, 1e-3);
    EXPECT_NEAR(qor().getPositionX(block).value(), c.x, 1e-3);
    EXPECT_NEAR(qor().getPositionY(block).value(), c.y, 1e-3);
  }
}

TEST_F(TransformTest, ScaleNeedsALaidOutBlock) {
  // Without a parent and without a child list the block is in no tree the
  // layout visits, so it never gets a frame.
  const Block block = detachedGraphic();
  reg().remove<scene::Children>(toEntity(block));
  // The type does allow a frame, so the id differs from BLOCK.TYPE_NO_FRAME: it reports a frame
  // that has not been computed, not one that can never exist.
  EXPECT_EQ(idOf(qor().scale(block, 2.0f, 0.0f, 0.0f)), "BLOCK.NOT_LAID_OUT_SCALE");
}

TEST_F(TransformTest, FillParentCoversTheParent) {
  const Block block = graphicAt(page, 30.0f, 40.0f, 100.0f, 50.0f);
  // A turn of one radian that fillParent has to clear. If it stayed, a block of the parent's size
  // would stick out at the corners and leave others bare.
  reg().emplaceOrReplace<scene::EulerRotation>(toEntity(block), scene::EulerRotation{{0.0f, 0.0f, 1.0f}});
  ASSERT_TRUE(qor().fillParent(block).hasValue());
  api->update();
  // Positions are relative to the parent, so covering it means exactly 0 on both axes.
  EXPECT_EQ(qor().getPositionX(block).value(), 0.0f);
  EXPECT_EQ(qor().getPositionY(block).value(), 0.0f);
  EXPECT_NEAR(frameOf(block).dimensions.x, 800.0f, 1e-3);
  EXPECT_NEAR(frameOf(block).dimensions.y, 600.0f, 1e-3);
  EXPECT_EQ(qor().getRotation(block).value(), 0.0f);
}

// Every block of a filled tree stands where its parent's frame stands, with
// its size, whatever its type and however deep its groups: two graphics at
// (30, 20) and (60, 50) grouped on a page stood at (-30, -20), moved by the
// group's old origin a second time once they stood at the page's.
TEST_F(TransformTest, FillParentLeavesEveryBlockAtTheParentsFrame) {
  // The target lies away from the world origin and differs from the fixture's page in size, so an
  // offset that is applied twice, or not at all, shows up in the global boxes.
  const Block target = createBlockIn("//velmar.qor/page", sceneId);
  place(target, 900.0f, 50.0f, 120.0f, 90.0f);
  api->update();
  // Read once before any block is added. The target itself is not meant to move, so the same four
  // numbers serve for every tree.
  const float want[4] = {qor().getGlobalBoundingBoxX(target).value(), qor().getGlobalBoundingBoxY(target).value(),
                         120.0f, 90.0f};
  const auto expectAtTarget = [&](Block block) {
    EXPECT_NEAR(qor().getGlobalBoundingBoxX(block).value(), want[0], 1e-3f) << block;
    EXPECT_NEAR(qor().getGlobalBoundingBoxY(block).value(), want[1], 1e-3f) << block;
    EXPECT_NEAR(qor().getGlobalBoundingBoxWidth(block).value(), want[2], 1e-3f) << block;
    EXPECT_NEAR(qor().getGlobalBoundingBoxHeight(block).value(), want[3], 1e-3f) << block;
  };
  const char* kinds[] = {"//velmar.qor/graphic", "//velmar.qor/text",   "//velmar.qor/image",   "//velmar.qor/sticker",
                         "//velmar.qor/cutout",  "//velmar.qor/stack",  "//velmar.qor/track",   "//velmar.qor/caption",
                         "//velmar.qor/audio",   "//velmar.qor/frame"};
  // Ten block types at four depths make forty trees, all built on the same target one after the
  // other.
  for (const char* kind : kinds) {
    for (int depth = 0; depth <= 3; ++depth) {
      SCOPED_TRACE(std::string(kind) + " in " + std::to_string(depth) + " groups");
      const Block leaf = createBlockIn(kind, target);
      place(leaf, 30.0f, 20.0f, 20.0f, 10.0f);
      // Collects every block whose box must end up equal to the target's: the leaf, a track's
      // member, and for each level the neighbour and the new group. A graphic at depth 3 gives
      // seven blocks.
      std::vector<Block> tree{leaf};
      // A track is as large as its members: it gets one.
      if (std::string(kind) == "//velmar.qor/track") tree.push_back(graphicAt(leaf, 35.0f, 25.0f, 10.0f, 10.0f));
      Block top = leaf;
      // Each level groups the previous top with a new neighbour, so the leaf sinks one level
      // deeper every time. At depth 0 the loop does not run and fillParent is called on the leaf
      // itself.
      for (int level = 0; level < depth; ++level) {
        const Block beside = graphicAt(target, 60.0f + 5.0f * level, 50.0f, 15.0f, 15.0f);
        // The neighbour is turned before it is grouped, so the fill has to clear rotations inside
        // the tree as well as on its top block.
        reg().emplaceOrReplace<scene::EulerRotation>(toEntity(beside), scene::EulerRotation{{0.0f, 0.0f, 0.5f}});
        api->update();
        auto grouped = qor().group({top, beside});
        ASSERT_TRUE(grouped.hasValue()) << grouped.error().id();
        top = grouped.value();
        tree.push_back(beside);
        tree.push_back(top);
      }
      // At depth 0 the leaf may have been placed without any layout since, so the tree is laid out
      // here before it is filled.
      api->update();
      auto filled = qor().fillParent(top);
      ASSERT_TRUE(filled.hasValue()) << filled.error().id();
      api->update();
      for (const Block block : tree) expectAtTarget(block);
      // Removes the tree's top block before the next combination is built on the same target.
      ASSERT_TRUE(qor().destroy(top).hasValue());
    }
  }
}

TEST_F(TransformTest, FillParentRefusals) {
  const Block locked = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  lock(locked);
  // The first block is now both locked and denied, and the lock is what gets reported. The second
  // one is not locked, so it gets as far as the scope.
  denyLayerScope(&types::GlobalScopes::Layer::resize);
  EXPECT_EQ(idOf(qor().fillParent(locked)), "BLOCK.TRANSFORM_LOCKED_FILL_PARENT");
  EXPECT_EQ(idOf(qor().fillParent(graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f))), "BLOCK.SCOPE_PERMISSION_DENIED");
  // The resize scope is still denied at this point, so the id shows that a missing parent is
  // reported ahead of the scope.
  EXPECT_EQ(idOf(qor().fillParent(detachedGraphic())), "BLOCK.NO_PARENT");
}

TEST_F(TransformTest, ResizeContentAwareChecksEveryBlockFirst) {
  const Block second = createBlockIn("//velmar.qor/page", sceneId);
  place(second, 900.0f, 0.0f, 400.0f, 300.0f);
  api->update();
  lock(second);
  // The unlocked page comes first in the list. Its width is still 800 afterwards, which shows that
  // all blocks are checked before the first one is resized.
  EXPECT_EQ(idOf(qor().resizeContentAware({page, second}, 1000.0f, 500.0f)), "BLOCK.TRANSFORM_LOCKED_RESIZE");
  EXPECT_EQ(sizeOf(page).width.value, 800.0f);

  EXPECT_EQ(idOf(qor().resizeContentAware({page}, kNaN, 500.0f)), "BLOCK.VALUES_NOT_FINITE_TWO");
  EXPECT_EQ(idOf(qor().resizeContentAware({page, detachedGraphic()}, 10.0f, 10.0f)), "BLOCK.NOT_ATTACHED_TO_SCENE");
  // Zero is a finite number, so it passes the value check and is refused later with an id of its
  // own.
  EXPECT_EQ(idOf(qor().resizeContentAware({page}, 0.0f, 500.0f)), "EDITOR.PAGES_NOT_RESIZED");
  // An empty list counts as nothing to do and succeeds.
  EXPECT_TRUE(qor().resizeContentAware({}, 10.0f, 10.0f).hasValue());

  ASSERT_TRUE(qor().resizeContentAware({page}, 1000.0f, 500.0f).hasValue());
  api->update();
  EXPECT_NEAR(frameOf(page).dimensions.x, 1000.0f, 1e-3);
  EXPECT_NEAR(frameOf(page).dimensions.y, 500.0f, 1e-3);
}

TEST(TransformWithoutScene, ResizeContentAwareNeedsAScene) {
  auto api = makeFacade();
  // The NaN width and the empty list both lose to the missing scene: that check comes first, so
  // even a call with no blocks to resize fails here.
  EXPECT_EQ(idOf(api->resizeContentAware({}, kNaN, 10.0f)), "SCENE.MUST_EXIST");
}

// ---- stacking order -------------------------------------------------------------

TEST_F(TransformTest, StackingMovesAmongSiblings) {
  struct Case {
    std::string name;
    int moved;  // index of the block moved among a, b, c
    std::function<QORResult<void>(QOR&, Block)> call;
    std::vector<int> expectedOrder;
  };
  // Positions in the lists are indices into the blocks as created, from back to front. "forward"
  // swaps a with its next sibling and gives b, a, c, while "to front" carries it past all of them
  // and gives b, c, a. Moving the front block to the front is no error and leaves the order as it
  // was.
  const std::vector<Case> cases = {
      {"to front", 0, [](QOR& q, Block b) { return q.bringToFront(b); }, {1, 2, 0}},
      {"to back", 2, [](QOR& q, Block b) { return q.sendToBack(b); }, {2, 0, 1}},
      {"forward", 0, [](QOR& q, Block b) { return q.bringForward(b); }, {1, 0, 2}},
      {"backward", 2, [](QOR& q, Block b) { return q.sendBackward(b); }, {0, 2, 1}},
      {"front of the front", 2, [](QOR& q, Block b) { return q.bringToFront(b); }, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A parent of its own for each row, so that the child list holds exactly the three blocks of
    // this row.
    const Block parent = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
    const std::vector<Block> blocks = {createBlockIn("//velmar.qor/graphic", parent),
                                       createBlockIn("//velmar.qor/graphic", parent),
                                       createBlockIn("//velmar.qor/graphic", parent)};
    // A locked transform does not keep a block from being arranged.
    lock(blocks[c.moved]);
    ASSERT_TRUE(c.call(qor(), blocks[c.moved]).hasValue());
    std::vector<Block> expected;
    for (int index : c.expectedOrder) expected.push_back(blocks[index]);
    EXPECT_EQ(childrenOf(parent), expected);
  }
}

TEST_F(TransformTest, StackingRefusesRenderBlocksAndIgnoresOrphans) {
  // The fill has no parent either, yet it is refused for its type, so the type is tested before an
  // orphan is passed over.
  auto refused = qor().bringForward(fillBlock());
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(std::string(refused.error().id()), "BLOCK.TYPE_CANNOT_BE_ARRANGED");
  EXPECT_EQ(textParam(refused.error(), "type"), "//velmar.qor/fill/color");
  // The scene and a detached graphic have no siblings to move among. Both calls succeed without
  // doing anything, unlike an id that names no block.
  EXPECT_TRUE(qor().sendToBack(sceneId).hasValue());
  EXPECT_TRUE(qor().bringToFront(detachedGraphic()).hasValue());
  EXPECT_EQ(idOf(qor().sendBackward(0xFFFFFFFFu)), "BLOCK.UNKNOWN");
}

// ---- scene properties -----------------------------------------------------------

TEST_F(TransformTest, SceneModeAndFontUnitAreStoredOnTheScene) {
  // A scene has no mode until one is set, and reading it before that is an error, not a default
  // value.
  EXPECT_EQ(idOf(qor().getSceneMode(sceneId)), "SCENE.NO_MODE");
  ASSERT_TRUE(qor().setSceneMode(sceneId, types::SceneMode::Video).hasValue());
  EXPECT_EQ(qor().getSceneMode(sceneId).value(), types::SceneMode::Video);
  // Both units are written in turn, so at least one of the writes has to change the stored value,
  // whichever unit the scene began with.
  ASSERT_TRUE(qor().setFontSizeUnit(sceneId, types::FontUnit::Pixel).hasValue());
  EXPECT_EQ(qor().getFontSizeUnit(sceneId).value(), types::FontUnit::Pixel);
  ASSERT_TRUE(qor().setFontSizeUnit(sceneId, types::FontUnit::Point).hasValue());
  EXPECT_EQ(qor().getFontSizeUnit(sceneId).value(), types::FontUnit::Point);
  EXPECT_EQ(qor().getSceneLayout(sceneId).value(), types::SceneLayout::Free);
  EXPECT_EQ(qor().getDesignUnit(sceneId).value(), types::DesignUnit::Pixel);
}

TEST_F(TransformTest, ScenePropertiesOfABlockThatIsNoScene) {
  // Each call is reduced to its error id inside the lambda, because the getters return different
  // result types and could not share one function type otherwise.
  const std::vector<std::pair<std::string, std::function<std::string(QOR&, Block)>>> calls = {
      {"getSceneMode", [](QOR& q, Block b) { return idOf(q.getSceneMode(b)); }},
      {"setSceneMode", [](QOR& q, Block b) { return idOf(q.setSceneMode(b, types::SceneMode::Design)); }},
      {"getSceneLayout", [](QOR& q, Block b) { return idOf(q.getSceneLayout(b)); }},
      {"getDesignUnit", [](QOR& q, Block b) { return idOf(q.getDesignUnit(b)); }},
      {"getFontSizeUnit", [](QOR& q, Block b) { return idOf(q.getFontSizeUnit(b)); }},
      {"setFontSizeUnit", [](QOR& q, Block b) { return idOf(q.setFontSizeUnit(b, types::FontUnit::Pixel)); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(qor(), page), "SCENE.NOT_VALID");
    EXPECT_EQ(call(qor(), 0xFFFFFFFFu), "BLOCK.UNKNOWN");
  }
  // Kept out of the table because this setter reports a block that is no scene with a different
  // id.
  EXPECT_EQ(idOf(qor().setSceneLayout(page, types::SceneLayout::VerticalStack)), "SCENE.ENTITY_NOT_A_SCENE");
}

TEST_F(TransformTest, SetSceneLayoutMovesThePagesIntoAStack) {
  // The scene is Free from the start, so this write changes nothing and the page stays a direct
  // child of the scene.
  ASSERT_TRUE(qor().setSceneLayout(sceneId, types::SceneLayout::Free).hasValue());
  EXPECT_EQ(qor().getParent(page).value(), sceneId);
  ASSERT_TRUE(qor().setSceneLayout(sceneId, types::SceneLayout::VerticalStack).hasValue());
  EXPECT_EQ(qor().getSceneLayout(sceneId).value(), types::SceneLayout::VerticalStack);
  // In a stacked layout the page hangs under a stack block between it and the scene, so code that
  // looks for pages among the scene's direct children has to allow for both shapes.
  EXPECT_NE(qor().getParent(page).value(), sceneId);
}

// The layout written by key switches it as setSceneLayout does: the pages go
// into a stack of the layout's axis and out of it again, as a load of the
// scene finds them.
TEST_F(TransformTest, TheLayoutByKeyMovesThePagesAsSetSceneLayoutDoes) {
  for (const char* key : {"scene/layout", "scene/layout#byRef"}) {
    SCOPED_TRACE(key);
    // Brings both passes to the same start, with the page directly under the scene.
    ASSERT_TRUE(qor().setSceneLayout(sceneId, types::SceneLayout::Free).hasValue());
    ASSERT_EQ(qor().getParent(page).value(), sceneId);
    ASSERT_TRUE(qor().setEnum(sceneId, key, "HorizontalStack").hasValue());
    EXPECT_EQ(qor().getSceneLayout(sceneId).value(), types::SceneLayout::HorizontalStack);
    const Block stack = qor().getParent(page).value();
    ASSERT_NE(stack, sceneId);
    EXPECT_EQ(qor().getEnum(stack, "stack/axis").value(), "Horizontal");
    // Going from one stacked layout to the other keeps the same stack block and changes its axis.
    // An id held for the stack therefore stays valid across this switch.
    ASSERT_TRUE(qor().setEnum(sceneId, key, "VerticalStack").hasValue());
    EXPECT_EQ(qor().getParent(page).value(), stack);
    EXPECT_EQ(qor().getEnum(stack, "stack/axis").value(), "Vertical");
    // Leaving the stacked layouts puts the page back under the scene and destroys the stack, so
    // its id is no longer valid.
    ASSERT_TRUE(qor().setEnum(sceneId, key, "Free").hasValue());
    EXPECT_EQ(qor().getParent(page).value(), sceneId);
    EXPECT_FALSE(qor().isValid(stack));
  }
  // A block that is no scene has no such member to write.
  EXPECT_EQ(idOf(qor().setEnum(page, "scene/layout", "Free")), "UTILS.REFLECTION_ENTITY_MISSING_COMPONENT");
}

TEST_F(TransformTest, DesignUnitConvertsTheRootSceneWhateverBlockIsGiven) {
  const Block block = graphicAt(page, 30.0f, 60.0f, 300.0f, 150.0f);
  // The same unit changes nothing.
  ASSERT_TRUE(qor().setDesignUnit(page, types::DesignUnit::Pixel).hasValue());
  EXPECT_EQ(sizeOf(block).width.value, 300.0f);
  // dpi 300: 300 pixels are one inch.
  ASSERT_TRUE(qor().setDesignUnit(page, types::DesignUnit::Inch).hasValue());
  EXPECT_EQ(qor().getDesignUnit(sceneId).value(), types::DesignUnit::Inch);
  // The components are converted by the call itself, with no update in between. At 300 pixels to
  // the inch the width of 300 becomes 1, and the top edge of 60 becomes 60 / 300 = 0.2.
  EXPECT_NEAR(sizeOf(block).width.value, 1.0f, 1e-5);
  EXPECT_NEAR(positionOf(block).top.value, 0.2f, 1e-5);
  EXPECT_EQ(idOf(qor().setDesignUnit(0xFFFFFFFFu, types::DesignUnit::Pixel)), "BLOCK.UNKNOWN");
}

// ---- rotation and flip ------------------------------------------------------------

// A leaf grouped 200 times, each new group turned by 0.2: the leaf's centre
// stays at (45, 33) and each group stays as large as the leaf's turned box.
// The groups' frames grew 1.18 times a level, and the turns about their
// centres took the leaf to (40.55, 34.02) at 100 levels and to
// (-9.6e7, 2.9e7) at 200.
TEST_F(TransformTest, NestedTurnedGroupsKeepTheLeafInPlace) {
  const Block leaf = graphicAt(page, 40.0f, 30.0f, 10.0f, 6.0f);
  Block top = leaf;
  for (int level = 1; level <= 200; ++level) {
    // Each group has a single member, the previous top, so its frame should be no larger than the
    // box of what it holds.
    auto grouped = qor().group({top});
    ASSERT_TRUE(grouped.hasValue()) << grouped.error().id();
    top = grouped.value();
    ASSERT_TRUE(qor().setRotation(top, 0.2f).hasValue());
    // The groups are built and turned without a layout in between, and the results are checked at
    // levels 50, 100, 150 and 200.
    if (level % 50 != 0) continue;
    SCOPED_TRACE(level);
    api->update();
    // The centre is taken from the box as its corner plus half its extent. The box itself changes
    // with every turn, but for a leaf of 10 by 6 at (40, 30) its middle has to remain at (45, 33).
    EXPECT_NEAR(qor().getGlobalBoundingBoxX(leaf).value() + qor().getGlobalBoundingBoxWidth(leaf).value() / 2, 45.0f,
                1e-3f);
    EXPECT_NEAR(qor().getGlobalBoundingBoxY(leaf).value() + qor().getGlobalBoundingBoxHeight(leaf).value() / 2, 33.0f,
                1e-3f);
    // The bound is the leaf's diagonal, the root of 10 * 10 + 6 * 6 = 136 or about 11.66. No turn
    // of a rectangle gives a box wider than that, so growth from one level to the next would soon
    // exceed it.
    EXPECT_LE(qor().getWidth(top).value(), std::sqrt(136.0f) + 1e-3f);
  }
}

TEST_F(TransformTest, RotationAndFlipReportTheFirstFailingCheck) {
  struct Case {
    std::string name;
    bool useFill;
    std::function<void(TransformTest&, Block)> prepare;
    std::function<QORResult<void>(QOR&, Block)> call;
    std::string expected;
  };
  const auto none = [](TransformTest&, Block) {};
  const auto locked = [](TransformTest& t, Block b) { t.lock(b); };
  // Denies both scopes so that one preparation serves the rotation row and the flip row. Each of
  // them also has the lock in place and must still report the scope.
  const auto lockedAndDenied = [](TransformTest& t, Block b) {
    t.lock(b);
    t.denyLayerScope(&types::GlobalScopes::Layer::rotate);
    t.denyLayerScope(&types::GlobalScopes::Layer::flip);
  };
  // Builds the call for a given angle. The angle is captured by value because the returned lambda
  // outlives the parameter.
  const auto rotate = [](float angle) { return [angle](QOR& q, Block b) { return q.setRotation(b, angle); }; };
  const auto flipH = [](QOR& q, Block b) { return q.setFlipHorizontal(b, true); };
  const auto flipV = [](QOR& q, Block b) { return q.setFlipVertical(b, true); };
  // For setRotation the rows give the order scope, then value, then type or lock. A flip on a
  // render block is turned down because it is not attached to a scene, so that setter, unlike
  // setRotation, names no type error here.
  const std::vector<Case> cases = {
      {"NaN angle on a render block", true, none, rotate(kNaN), "EDITOR.VALUE_NOT_FINITE"},
      {"infinite angle on a locked block", false, locked, rotate(kInf), "EDITOR.VALUE_NOT_FINITE"},
      {"scope before the value", false, lockedAndDenied, rotate(kNaN), "BLOCK.SCOPE_PERMISSION_DENIED"},
      {"render block rotation", true, none, rotate(1.0f), "BLOCK.TYPE_CANNOT_HAVE_ROTATION"},
      {"locked rotation", false, locked, rotate(1.0f), "BLOCK.TRANSFORM_LOCKED_ROTATE"},
      {"render block flip", true, none, flipH, "BLOCK.NOT_ATTACHED_TO_SCENE"},
      {"locked flip", false, locked, flipV, "BLOCK.TRANSFORM_LOCKED_FLIP"},
      {"flip scope before the lock", false, lockedAndDenied, flipH, "BLOCK.SCOPE_PERMISSION_DENIED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().debug.enforceScopesInAPIs = false;
    settings().globalScopes = types::GlobalScopes{};
    const Block target = c.useFill ? fillBlock() : graphicAt(page, 10.0f, 10.0f, 100.0f, 50.0f);
    c.prepare(*this, target);
    EXPECT_EQ(idOf(c.call(qor(), target)), c.expected);
  }
}

TEST_F(TransformTest, GettersNameTheRenderBlockType) {
  const Block fill = fillBlock();
  // The getter's id is not the one setRotation gives for the same block, which is
  // BLOCK.TYPE_CANNOT_HAVE_ROTATION. Callers that match on ids have to know both.
  auto rotation = qor().getRotation(fill);
  ASSERT_FALSE(rotation.hasValue());
  EXPECT_EQ(std::string(rotation.error().id()), "BLOCK.TYPE_NO_ROTATION");
  EXPECT_EQ(textParam(rotation.error(), "type"), "//velmar.qor/fill/color");
  // getFlip reports the type, although the flip setter answers the same fill with
  // BLOCK.NOT_ATTACHED_TO_SCENE.
  auto flip = qor().getFlip(fill);
  ASSERT_FALSE(flip.hasValue());
  EXPECT_EQ(std::string(flip.error().id()), "BLOCK.TYPE_CANNOT_BE_FLIPPED");
  EXPECT_EQ(textParam(flip.error(), "type"), "//velmar.qor/fill/color");
}

TEST_F(TransformTest, RotationIsReducedToOneTurnAndTurnsAboutTheCentre) {
  const float twoPi = 2.0f * std::numbers::pi_v<float>;
  struct Case {
    float angle;
    float expected;
  };
  // The reduction keeps the sign of the angle: 7 becomes about 0.717 and -7 becomes about -0.717,
  // not 5.566. A full turn comes back as 0, and an angle within one turn is left as it is.
  const std::vector<Case> cases = {{7.0f, 7.0f - twoPi}, {-7.0f, -7.0f + twoPi}, {twoPi, 0.0f}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const Block block = graphicAt(page, 100.0f, 100.0f, 100.0f, 50.0f);
    ASSERT_TRUE(qor().setRotation(block, c.angle).hasValue());
    EXPECT_NEAR(qor().getRotation(block).value(), c.expected, 1e-4);
    api->update();
    // The centre of the frame stays at (150, 125) in the page.
    const auto [px, py] = pageOrigin();
    // The box of a turned block is larger than the block and its corner moves, so the middle of
    // the box is compared. It starts at 100 + 100 / 2 = 150 and 100 + 50 / 2 = 125.
    const float cx = qor().getGlobalBoundingBoxX(block).value() + qor().getGlobalBoundingBoxWidth(block).value() / 2;
    const float cy = qor().getGlobalBoundingBoxY(block).value() + qor().getGlobalBoundingBoxHeight(block).value() / 2;
    EXPECT_NEAR(cx - px, 150.0f, 1e-3);
    EXPECT_NEAR(cy - py, 125.0f, 1e-3);
  }
  // A block outside the scene is turned as well: only validity is checked.
  const Block detached = detachedGraphic();
  EXPECT_NE(idOf(qor().setRotation(detached, 1.0f)), "BLOCK.NOT_ATTACHED_TO_SCENE");
}

TEST_F(TransformTest, FlipOnlyWhenTheStateDiffers) {
  const Block block = graphicAt(page, 100.0f, 100.0f, 100.0f, 50.0f);
  auto& snapshotRequests = reg();
  const ecs::Entity sceneEntity = toEntity(sceneId);
  // Setting up the scene may have left a snapshot request behind. With it removed, a tag found
  // later was put there by a flip.
  snapshotRequests.remove<editor::NeedsHistorySnapshotTag>(sceneEntity);

  // The block is not flipped, so the call succeeds but asks for no history snapshot. Otherwise a
  // call without effect would add an undo step.
  ASSERT_TRUE(qor().setFlipHorizontal(block, false).hasValue());
  EXPECT_EQ(qor().getFlip(block).value(), (Flip{false, false}));
  EXPECT_FALSE(snapshotRequests.allOf<editor::NeedsHistorySnapshotTag>(sceneEntity)) << "nothing to flip";

  // The second identical call must leave the block flipped. The setter takes a wanted state, and
  // treating it as a toggle would undo the first call.
  ASSERT_TRUE(qor().setFlipHorizontal(block, true).hasValue());
  ASSERT_TRUE(qor().setFlipHorizontal(block, true).hasValue());
  EXPECT_EQ(qor().getFlip(block).value(), (Flip{true, false}));
  // The flip is held as the sign of the x scale, so code that writes Scale has to preserve that
  // sign or it turns the block back.
  EXPECT_LT(reg().get<scene::Scale>(toEntity(block)).value.x, 0.0f);
  EXPECT_TRUE(snapshotRequests.allOf<editor::NeedsHistorySnapshotTag>(sceneEntity));

  // Sets one axis and clears the other, which shows that the two flips are independent of each
  // other.
  ASSERT_TRUE(qor().setFlipVertical(block, true).hasValue());
  ASSERT_TRUE(qor().setFlipHorizontal(block, false).hasValue());
  EXPECT_EQ(qor().getFlip(block).value(), (Flip{false, true}));
  // Mirroring keeps the frame where it was.
  api->update();
  const auto [px, py] = pageOrigin();
  EXPECT_NEAR(qor().getGlobalBoundingBoxX(block).value() - px, 100.0f, 1e-3);
  EXPECT_NEAR(qor().getGlobalBoundingBoxY(block).value() - py, 100.0f, 1e-3);
}

TEST_F(TransformTest, MissingTransformComponentsReadAsNeutral) {
  const Block block = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  // Both getters must cope with blocks that lack these components. They answer with no flip and an
  // angle of 0 instead of an error, so a caller cannot tell a missing component from a neutral
  // one.
  reg().remove<scene::Scale>(toEntity(block));
  reg().remove<scene::EulerRotation>(toEntity(block));
  EXPECT_EQ(qor().getFlip(block).value(), (Flip{false, false}));
  EXPECT_EQ(qor().getRotation(block).value(), 0.0f);
}

}  // namespace
}  // namespace qor::testing
