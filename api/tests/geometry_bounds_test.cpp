// Frames, bounding boxes, alignment and distribution through the facade.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/tests/geometry_test_support.h"
#include "engine/operations/block_bounds.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/scene_passes.h"
#include "engine/layout/align_distribute.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::testing {
namespace {

// Exercises the facade's geometry reads and its align and distribute operations on blocks placed
// in one page, against hand-worked numbers, error ids and messages. Most tests place blocks and
// read straight away with no update call, so they also rely on each read bringing the layout up to
// date. Some states, such as page margins and synced properties, are written straight into the
// registry as components. Refusals are checked as closely as results, because the order of the
// checks decides which error a caller sees.
constexpr float kInfF = std::numeric_limits<float>::infinity();

// World boxes come in world coordinates while the expected numbers are written relative to the
// page, so the two helpers take the page's origin off.
class BoundsTest : public GeometryTest {
 protected:
  // A block placed at x = 12 in the page gives 12 here wherever the page lies. The read is taken
  // to succeed, so this suits attached blocks that have a frame.
  float worldX(Block block) { return qor().getGlobalBoundingBoxX(block).value() - pageOrigin().first; }
  float worldY(Block block) { return qor().getGlobalBoundingBoxY(block).value() - pageOrigin().second; }
};

// ---- last frame and world bounds ------------------------------------------------

TEST_F(BoundsTest, LastFrameIsCurrentWithoutAnUpdate) {
  const Block block = createBlockIn("//velmar.qor/graphic", page);
  place(block, 12.0f, 34.0f, 56.0f, 78.0f);
  // No update() since the block was made: the read brings the layout up to date.
  EXPECT_EQ(qor().getLastFrameX(block).value(), 12.0f);
  EXPECT_EQ(qor().getLastFrameY(block).value(), 34.0f);
  EXPECT_EQ(qor().getLastFrameWidth(block).value(), 56.0f);
  EXPECT_EQ(qor().getLastFrameHeight(block).value(), 78.0f);
  // Without rotation the world box coincides with the frame, so the same 12 and 56 must come back
  // through the other read path.
  EXPECT_EQ(worldX(block), 12.0f);
  EXPECT_EQ(qor().getGlobalBoundingBoxWidth(block).value(), 56.0f);
}

// A read after a pass that changed nothing runs no systems: what it gives
// is what a forced pass gives. Random edits of a few blocks (moves, sizes,
// turns, flips, groups and ungroups), each followed by reads of every
// block's frame and world box, twice, then once more after a forced pass.
TEST_F(BoundsTest, ReadsWithoutAPassGiveWhatAForcedPassGives) {
  // Turns a result into text so that an error compares equal to the same error. Floats print in a
  // form that keeps distinct values distinct, so the comparison is exact, without a tolerance.
  const auto text = [](const QORResult<float>& value) {
    return value.hasValue() ? fmt::format("{}", *value) : std::string(value.error().id());
  };
  // Fixed seeds make a failure repeatable, and the traces name the seed and step at which it
  // happened.
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<Block> blocks;
    // The blocks start at x = 0, 40, 80 and 120 and are 50 wide, so neighbours overlap by 10.
    for (int i = 0; i < 4; ++i) blocks.push_back(graphicAt(page, 40.0f * float(i), 30.0f, 50.0f, 40.0f));
    // Captures the list by reference, so groups added later can be picked too. The upper bound of
    // the distribution is inclusive, hence size() - 1, which needs a list that is not empty.
    const auto pick = [&] { return blocks[std::uniform_int_distribution<std::size_t>(0, blocks.size() - 1)(random)]; };
    const auto number = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    // Builds one line per block, frame before the slash and world box after it, so a mismatch
    // between two readings shows which block and which value differ.
    const auto readAll = [&] {
      std::vector<std::string> values;
      for (const Block block : blocks) {
        values.push_back(fmt::format("{} {} {} {} / {} {} {} {}", text(qor().getLastFrameX(block)),
                                     text(qor().getLastFrameY(block)), text(qor().getLastFrameWidth(block)),
                                     text(qor().getLastFrameHeight(block)), text(qor().getGlobalBoundingBoxX(block)),
                                     text(qor().getGlobalBoundingBoxY(block)),
                                     text(qor().getGlobalBoundingBoxWidth(block)),
                                     text(qor().getGlobalBoundingBoxHeight(block))));
      }
      return values;
    };
    for (int step = 0; step < 30; ++step) {
      SCOPED_TRACE(step);
      // Values 0 to 5 edit one property and 6 falls to the default, which groups or ungroups. The
      // edits' results are dropped: a refused edit is still a valid step, since the readings must
      // agree either way.
      switch (random() % 7) {
        case 0: (void)qor().setPositionX(pick(), number(-100.0f, 500.0f)); break;
        case 1: (void)qor().setPositionY(pick(), number(-100.0f, 500.0f)); break;
        case 2: (void)qor().setWidth(pick(), number(1.0f, 300.0f)); break;
        case 3: (void)qor().setHeight(pick(), number(1.0f, 300.0f)); break;
        case 4: (void)qor().setRotation(pick(), number(-3.0f, 3.0f)); break;
        case 5: (void)qor().setFlipHorizontal(pick(), random() % 2 == 0); break;
        default: {
          const Block one = pick();
          const Block other = pick();
          // Drawing the same block twice stands for ungrouping. With four blocks in the list that
          // happens about once in four draws of this branch.
          if (one == other) {
            // The id leaves the list only when ungrouping succeeded, so later steps and readings
            // no longer use a dissolved group, while a block that is no group stays.
            if (qor().ungroup(one).hasValue()) std::erase(blocks, one);
          } else if (auto group = qor().group({one, other}); group.hasValue()) {
            // The new group joins its members in the list, so later steps can move, turn, nest or
            // dissolve it.
            blocks.push_back(*group);
          }
        }
      }
      // Both readings must come before the forced pass. The first may have to bring the layout up
      // to date after the edit, the second finds nothing changed; a forced pass ahead of them
      // would hide a stale value.
      const auto first = readAll();
      const auto second = readAll();
      ASSERT_TRUE(entities::bringSceneUpToDate(services(), true).hasValue());
      const auto forced = readAll();
      EXPECT_EQ(first, forced);
      EXPECT_EQ(second, forced);
    }
    // Clears the page for the next seed. The result is dropped, so a block that already went away
    // along with another is no failure.
    for (const Block block : blocks) (void)qor().destroy(block);
  }
}

TEST_F(BoundsTest, FrameReadsOfUnsuitableBlocks) {
  const Block fill = fillBlock();
  auto frame = qor().getLastFrameWidth(fill);
  // A fill outside the scene fails the attachment check first.
  EXPECT_EQ(idOf(frame), "BLOCK.NOT_ATTACHED_TO_SCENE");

  // Attached to the scene, a render block has no frame; the frame read
  // reports the refusal text, the box read its own error.
  reg().emplace<scene::SceneRef>(toEntity(fill), scene::SceneRef{toEntity(sceneId)});
  auto refused = qor().getLastFrameX(fill);
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(std::string(refused.error().id()), "UTILS.STD_EXPECTED_STRING_ERROR");
  EXPECT_EQ(messageOfError(refused.error()), "Object of type //velmar.qor/fill/color does not have a frame.");
  auto box = qor().getGlobalBoundingBoxY(fill);
  ASSERT_FALSE(box.hasValue());
  EXPECT_EQ(std::string(box.error().id()), "BLOCK.TYPE_NO_FRAME");
  // The box read carries the type as a parameter of the error, whereas the frame read above has it
  // only inside its message text.
  EXPECT_EQ(textParam(box.error(), "type"), "//velmar.qor/fill/color");

  // A graphic can have a frame, but outside a scene it is refused just like the fill at the start
  // of the test.
  EXPECT_EQ(idOf(qor().getGlobalBoundingBoxX(detachedGraphic())), "BLOCK.NOT_ATTACHED_TO_SCENE");
  EXPECT_EQ(idOf(qor().getLastFrameY(0xFFFFFFFFu)), "BLOCK.UNKNOWN");
}

TEST_F(BoundsTest, WorldBoundsFollowRotation) {
  struct Case {
    float angle;
    float width, height;
  };
  // At 45 degrees both sides of the box are (100 + 50) * sqrt(2) / 2, about 106.07, since each
  // side of the frame projects equally onto both axes.
  const float side = 100.0f * std::numbers::sqrt2_v<float> / 2.0f + 50.0f * std::numbers::sqrt2_v<float> / 2.0f;
  // A quarter turn swaps width and height. At 45 degrees the box is square although the frame is
  // not.
  const std::vector<Case> cases = {
      {0.0f, 100.0f, 50.0f}, {std::numbers::pi_v<float> / 2.0f, 50.0f, 100.0f}, {std::numbers::pi_v<float> / 4.0f, side, side}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const Block block = graphicAt(page, 200.0f, 200.0f, 100.0f, 50.0f);
    ASSERT_TRUE(qor().setRotation(block, c.angle).hasValue());
    EXPECT_NEAR(qor().getGlobalBoundingBoxWidth(block).value(), c.width, 1e-3);
    EXPECT_NEAR(qor().getGlobalBoundingBoxHeight(block).value(), c.height, 1e-3);
    // The box stays centred on the frame's centre (250, 225).
    EXPECT_NEAR(worldX(block) + c.width / 2.0f, 250.0f, 1e-3);
    EXPECT_NEAR(worldY(block) + c.height / 2.0f, 225.0f, 1e-3);
  }
}

TEST_F(BoundsTest, AABBOfThePageIncludesAnEnabledMargin) {
  auto plain = operations::getWorldBoundingBox(services(), toEntity(page));
  ASSERT_TRUE(plain.hasValue());
  EXPECT_NEAR(plain->maxX - plain->minX, 800.0f, 1e-3);
  // The margin is written in place through the reference, and no update is called before the next
  // read, which must already count it.
  auto& props = reg().get<designblocks::Page>(toEntity(page));
  props.marginEnabled = true;
  // The order is left, top, right, bottom, as the four checks below show. The 800 wide page
  // therefore gets a box 10 + 800 + 30 = 840 wide.
  props.margin = {10.0f, 20.0f, 30.0f, 40.0f};
  auto widened = operations::getWorldBoundingBox(services(), toEntity(page));
  ASSERT_TRUE(widened.hasValue());
  EXPECT_NEAR(widened->minX, plain->minX - 10.0f, 1e-3);
  EXPECT_NEAR(widened->minY, plain->minY - 20.0f, 1e-3);
  EXPECT_NEAR(widened->maxX, plain->maxX + 30.0f, 1e-3);
  EXPECT_NEAR(widened->maxY, plain->maxY + 40.0f, 1e-3);
}

// ---- screen-space bounds ----------------------------------------------------------

TEST_F(BoundsTest, ScreenSpaceBoxOfAnEmptyListIsEmpty) {
  auto box = qor().getScreenSpaceBoundingBoxXYWH({});
  ASSERT_TRUE(box.hasValue());
  // A union over nothing keeps its starting values, minimum at +infinity and maximum at -infinity.
  // The last two entries are then no usable width and height, so a caller has to test for this
  // case before computing with them.
  EXPECT_EQ(*box, (std::array<float, 4>{kInfF, kInfF, -kInfF, -kInfF}));
}

TEST_F(BoundsTest, ScreenSpaceBoxEnclosesTheBlocksAndHonoursTheInsets) {
  const Block a = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  const Block b = graphicAt(page, 300.0f, 200.0f, 40.0f, 60.0f);
  auto box = qor().getScreenSpaceBoundingBoxXYWH({a, b});
  ASSERT_TRUE(box.hasValue());
  // Screen units per design unit: the camera's zoom over its pixel ratio.
  const auto& camera = reg().get<designblocks::Camera>(scene::findRootSceneCamera(scene()));
  const float unit = camera.zoomLevel / camera.pixelRatio;
  // The union runs from x = 10 to 340 and from y = 20 to 260, which makes 330 by 240 design units
  // before the conversion to screen units.
  EXPECT_NEAR((*box)[2], 330.0f * unit, 1e-3);
  EXPECT_NEAR((*box)[3], 240.0f * unit, 1e-3);

  // The box moves by half the inset: 100 on one side shifts x by 50, and 40 on the last side
  // shifts y by -20. The size stays, because insets move the content on screen without zooming it.
  settings().camera.safeAreaInsets = {100.0f, 0.0f, 0.0f, 40.0f};
  auto inset = qor().getScreenSpaceBoundingBoxXYWH({a, b});
  ASSERT_TRUE(inset.hasValue());
  EXPECT_NEAR((*inset)[0], (*box)[0] + 50.0f, 1e-3);
  EXPECT_NEAR((*inset)[1], (*box)[1] - 20.0f, 1e-3);
  EXPECT_NEAR((*inset)[2], (*box)[2], 1e-3);
  EXPECT_NEAR((*inset)[3], (*box)[3], 1e-3);
}

TEST_F(BoundsTest, ScreenSpaceBoxOfTheSceneCoversItsPages) {
  auto ofScene = qor().getScreenSpaceBoundingBoxXYWH({sceneId});
  auto ofPage = qor().getScreenSpaceBoundingBoxXYWH({page});
  ASSERT_TRUE(ofScene.hasValue());
  ASSERT_TRUE(ofPage.hasValue());
  // The scene id stands for its pages, so both calls must give exactly the same numbers and no
  // tolerance is needed.
  EXPECT_EQ(*ofScene, *ofPage);
}

TEST_F(BoundsTest, ScreenSpaceBoxStopsAtTheFirstBadBlock) {
  const Block a = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  EXPECT_EQ(idOf(qor().getScreenSpaceBoundingBoxXYWH({a, 0xFFFFFFFFu})), "BLOCK.UNKNOWN");
  // One bad block fails the whole call instead of yielding a box of the good ones. The detached
  // fill is reported as not attached, not as lacking a frame.
  EXPECT_EQ(idOf(qor().getScreenSpaceBoundingBoxXYWH({a, fillBlock()})), "BLOCK.NOT_ATTACHED_TO_SCENE");
  EXPECT_EQ(idOf(qor().getScreenSpaceBoundingBoxXYWH({detachedGraphic(), a})), "BLOCK.NOT_ATTACHED_TO_SCENE");
}

// ---- alignment and distribution -------------------------------------------------

TEST_F(BoundsTest, AlignmentPreconditions) {
  const Block a = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  const Block b = graphicAt(page, 300.0f, 200.0f, 40.0f, 60.0f);
  const Block c = graphicAt(page, 500.0f, 100.0f, 40.0f, 60.0f);
  // The second page starts at 900, clear of the first one's 800 units, so blocks on the two pages
  // have different parents and do not overlap.
  const Block secondPage = createBlockIn("//velmar.qor/page", sceneId);
  place(secondPage, 900.0f, 0.0f, 400.0f, 300.0f);
  const Block elsewhere = graphicAt(secondPage, 10.0f, 10.0f, 10.0f, 10.0f);
  const Block orphanA = detachedGraphic();
  const Block orphanB = detachedGraphic();

  struct Case {
    std::string name;
    std::vector<Block> blocks;
    std::string alignReason;       // "" when alignable
    std::string distributeReason;  // "" when distributable
  };
  // Alignment and distribution refuse this case with the same sentence, so both columns of the
  // table share it.
  const std::string pages = "All objects must be on the same page or must not be on any page.";
  // The lone block is where the two operations part: it can be aligned within its parent, but
  // there are no gaps to even out. The page's messages are formatted because they contain its id.
  const std::vector<Case> cases = {
      {"empty", {}, "Empty blocks cannot be aligned.", "Empty blocks cannot be distributed."},
      {"one block", {a}, "", "A single block cannot be distributed."},
      {"two blocks", {a, b}, "", ""},
      {"a page", {a, page},
       fmt::format("Object {} of type //velmar.qor/page cannot be aligned.", page),
       fmt::format("Object {} of type //velmar.qor/page cannot be distributed.", page)},
      {"different pages", {a, elsewhere}, pages, pages},
      {"no page at all", {orphanA, orphanB}, "", ""},
      {"three on one page", {a, b, c}, "", ""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // A refusal makes these two queries succeed with false. The reason comes out only when the
    // operation itself is attempted.
    EXPECT_EQ(qor().isAlignable(t.blocks).value(), t.alignReason.empty());
    EXPECT_EQ(qor().isDistributable(t.blocks).value(), t.distributeReason.empty());
    if (!t.alignReason.empty()) {
      auto refused = qor().alignHorizontally(t.blocks, types::HorizontalBlockAlignment::Left);
      ASSERT_FALSE(refused.hasValue());
      EXPECT_EQ(std::string(refused.error().id()), "BLOCK.OPERATION_PRECONDITION_FAILED");
      EXPECT_EQ(messageOfError(refused.error()), t.alignReason);
    }
    if (!t.distributeReason.empty()) {
      auto refused = qor().distributeVertically(t.blocks);
      ASSERT_FALSE(refused.hasValue());
      // The reason is also available as a parameter of the error, without taking it out of the
      // message.
      EXPECT_EQ(textParam(refused.error(), "reason"), t.distributeReason);
    }
  }
  // An unknown id is an error even for the query, not a plain false.
  EXPECT_EQ(idOf(qor().isAlignable({a, 0xFFFFFFFFu})), "BLOCK.UNKNOWN");
  EXPECT_EQ(idOf(qor().distributeHorizontally({a, b, 0xFFFFFFFFu})), "BLOCK.UNKNOWN");
}

TEST_F(BoundsTest, BlocksThatMayNotMove) {
  const Block a = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  const Block b = graphicAt(page, 300.0f, 200.0f, 40.0f, 60.0f);
  const Block c = graphicAt(page, 500.0f, 100.0f, 40.0f, 60.0f);
  lock(a);
  lock(b);
  // One of two may move: alignable.
  EXPECT_TRUE(qor().isAlignable({a, c}).value());
  auto none = qor().alignVertically({a, b}, types::VerticalBlockAlignment::Top);
  ASSERT_FALSE(none.hasValue());
  EXPECT_EQ(messageOfError(none.error()), "None of the blocks is allowed to be moved.");
  // Three blocks are enough by count, but with two of them locked only c could move, so a separate
  // refusal applies.
  auto single = qor().distributeHorizontally({a, b, c});
  ASSERT_FALSE(single.hasValue());
  EXPECT_EQ(messageOfError(single.error()),
            "Only a single block is allowed to be moved but a single block cannot be distributed.");
  // A denied move scope counts like a lock.
  reg().remove<designblocks::TransformLockedTag>(toEntity(a));
  // Both locks have to be gone before the scope is denied; otherwise the refusal below could still
  // come from them.
  reg().remove<designblocks::TransformLockedTag>(toEntity(b));
  denyLayerScope(&types::GlobalScopes::Layer::move);
  EXPECT_FALSE(qor().isAlignable({a, b, c}).value());
}

TEST_F(BoundsTest, AlignMovesTheBlocksToTheCommonEdge) {
  const Block a = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  const Block b = graphicAt(page, 300.0f, 200.0f, 40.0f, 60.0f);
  // The common right edge is that of b, 300 + 40 = 340. So a goes to 340 - 100 = 240 and b stays
  // where it is.
  ASSERT_TRUE(qor().alignHorizontally({a, b}, types::HorizontalBlockAlignment::Right).hasValue());
  EXPECT_NEAR(qor().getPositionX(a).value(), 240.0f, 1e-3);
  EXPECT_NEAR(qor().getPositionX(b).value(), 300.0f, 1e-3);
  // Half of each height is taken off the centre: 140 - 25 = 115 for a and 140 - 30 = 110 for b.
  ASSERT_TRUE(qor().alignVertically({a, b}, types::VerticalBlockAlignment::Center).hasValue());
  // Union from 20 to 260: centre 140.
  EXPECT_NEAR(qor().getPositionY(a).value(), 115.0f, 1e-3);
  EXPECT_NEAR(qor().getPositionY(b).value(), 110.0f, 1e-3);
  // One block aligns within its parent.
  ASSERT_TRUE(qor().alignHorizontally({a}, types::HorizontalBlockAlignment::Center).hasValue());
  // The page is 800 wide, so a 100 wide block is centred at (800 - 100) / 2 = 350.
  EXPECT_NEAR(qor().getPositionX(a).value(), 350.0f, 1e-3);
}

TEST_F(BoundsTest, DistributeSpreadsWithEqualGaps) {
  const Block a = graphicAt(page, 0.0f, 0.0f, 100.0f, 10.0f);
  const Block b = graphicAt(page, 120.0f, 0.0f, 50.0f, 10.0f);
  const Block c = graphicAt(page, 400.0f, 0.0f, 100.0f, 10.0f);
  // The blocks are passed from right to left on purpose: the result must follow their positions,
  // not the order of the list.
  ASSERT_TRUE(qor().distributeHorizontally({c, b, a}).hasValue());
  // Union 0..500, widths 250: gaps of 125.
  EXPECT_NEAR(qor().getPositionX(a).value(), 0.0f, 1e-3);
  // b follows the end of a after one gap, 100 + 125 = 225. It ends at 275, and another gap of 125
  // leads to c at 400, so the outer blocks keep their places.
  EXPECT_NEAR(qor().getPositionX(b).value(), 225.0f, 1e-3);
  EXPECT_NEAR(qor().getPositionX(c).value(), 400.0f, 1e-3);
}

TEST_F(BoundsTest, SyncedBlocksAlignOnlyOneByOne) {
  const Block a = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  const Block b = graphicAt(page, 300.0f, 200.0f, 40.0f, 60.0f);
  const Block peer = graphicAt(page, 600.0f, 400.0f, 40.0f, 60.0f);
  designblocks::SyncedProperties sending;
  // Listing the key as outgoing marks a as a sender of its x position; the peer below lists the
  // same key as incoming.
  sending.outgoing = {"position/x"};
  reg().emplace<designblocks::SyncedProperties>(toEntity(a), sending);
  designblocks::SyncedProperties receiving;
  receiving.incoming = {"position/x"};
  reg().emplace<designblocks::SyncedProperties>(toEntity(peer), receiving);

  // One synced block among several is enough for the refusal, although b itself syncs nothing.
  auto refused = qor().alignHorizontally({a, b}, types::HorizontalBlockAlignment::Left);
  ASSERT_FALSE(refused.hasValue());
  EXPECT_EQ(messageOfError(refused.error()),
            "Blocks contain automatically synced elements, which can only be aligned individually.");

  ASSERT_TRUE(qor().alignHorizontally({a}, types::HorizontalBlockAlignment::Right).hasValue());
  EXPECT_NEAR(qor().getPositionX(a).value(), 700.0f, 1e-3);
  // Aligning a alone leaves a callable under the property's key. It repeats the operation on
  // another block and does not merely hold the new value.
  const auto& dirty = reg().get<designblocks::DirtySyncProperties>(toEntity(a));
  ASSERT_TRUE(dirty.changes.contains("position/x"));
  // Replayed on the peer, it aligns the peer within its own parent.
  dirty.changes.at("position/x")(services(), toEntity(peer));
  // The 40 wide peer lands at 800 - 40 = 760. Copying the number from a would have put it at 700.
  EXPECT_NEAR(qor().getPositionX(peer).value(), 760.0f, 1e-3);
}

}  // namespace
}  // namespace qor::testing
