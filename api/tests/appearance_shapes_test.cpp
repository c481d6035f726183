// Shapes through the facade: creating shape blocks, reading and replacing a
// block's shape, and the line marker.
#include <gtest/gtest.h>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

using AppearanceShapeTest = AppearanceTest;

// Short names and full keys must lead to the same block type. A refused name must leave the
// registry as it was, which is why the entity count is taken before each call and compared only in
// the error branch.
TEST_F(AppearanceShapeTest, CreateShapeNormalisesTheKeyAndRefusesUnknownOnes) {
  struct Case {
    const char* type;
    const char* expectedKey;  // the created block's type, or the error's "type"
    bool created;
  };
  // A key that lacks the shape prefix is taken for a short name and gets the prefix put in front.
  // The fill key in the last row therefore comes back as "//velmar.qor/shape/" followed by
  // "//velmar.qor/fill/color", and the three slashes in a row are the expected text.
  const Case cases[] = {
      {"rect", "//velmar.qor/shape/rect", true},
      {"//velmar.qor/shape/rect", "//velmar.qor/shape/rect", true},
      {"star", "//velmar.qor/shape/star", true},
      {"hexagon", "//velmar.qor/shape/hexagon", false},
      {"//velmar.qor/fill/color", "//velmar.qor/shape///velmar.qor/fill/color", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::size_t before = reg().alive();
    const auto shape = qor().createShape(c.type);
    if (c.created) {
      ASSERT_TRUE(shape.hasValue());
      EXPECT_EQ(reg().get<db::DesignBlockType>(toEntity(shape.value())).key, c.expectedKey);
      EXPECT_TRUE(reg().allOf<db::ShapeBlockTag>(toEntity(shape.value())));
      // A new shape belongs to no block until setShape links it.
      EXPECT_TRUE(reg().get<db::RenderBlockConnections>(toEntity(shape.value())).connections.empty());
    } else {
      ASSERT_EQ(errorIdOf(shape), "BLOCK.UNKNOWN_SHAPE_TYPE");
      EXPECT_EQ(stringParam(shape.error(), "type"), c.expectedKey);
      EXPECT_EQ(reg().alive(), before);
    }
  }
}

TEST_F(AppearanceShapeTest, PagesSupportAShapeOnlyWhenTheSettingAllowsIt) {
  const Block rect = qor().createShape("rect").value();

  EXPECT_FALSE(qor().supportsShape(page).value());
  EXPECT_EQ(errorIdOf(qor().getShape(page)), "BLOCK.NO_SHAPE_PROPERTY");
  EXPECT_EQ(errorIdOf(qor().setShape(page, rect)), "BLOCK.NO_SHAPE_PROPERTY");

  // The page existed before the setting changed, so support has to be decided at the time of each
  // call and not stored when the page is created.
  settings().page.allowShapeChange = true;
  EXPECT_TRUE(qor().supportsShape(page).value());
  ASSERT_TRUE(qor().setShape(page, rect).hasValue());
  EXPECT_EQ(qor().getShape(page).value(), rect);
}

TEST_F(AppearanceShapeTest, BlockErrorsDependOnTheMethod) {
  const Block rect = qor().createShape("rect").value();
  // The three handles differ in kind: one was valid once, one was never handed out and one is
  // null. Each method must treat them alike.
  const Block ids[] = {destroyedBlock(), kNeverIssued, kNullBlock};
  for (const Block id : ids) {
    SCOPED_TRACE(id);
    // The two yes/no queries report the unknown block itself, while getShape and setShape fold it
    // into the missing shape property. Callers that tell the errors apart depend on this split.
    ASSERT_EQ(errorIdOf(qor().supportsShape(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(intParam(qor().supportsShape(id).error(), "block"), static_cast<std::int64_t>(id));
    EXPECT_EQ(errorIdOf(qor().isLineOrigin(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().getShape(id)), "BLOCK.NO_SHAPE_PROPERTY");
    EXPECT_EQ(errorIdOf(qor().setShape(id, rect)), "BLOCK.NO_SHAPE_PROPERTY");
  }
  // A block without DesignBlockShape: no shape, but no error either.
  const Block group = detached("//velmar.qor/group");
  EXPECT_FALSE(qor().supportsShape(group).value());
  EXPECT_EQ(errorIdOf(qor().getShape(group)), "BLOCK.NO_SHAPE_PROPERTY");
}

TEST_F(AppearanceShapeTest, SetShapeRefusesWhatIsNoLiveShapeBeforeTheScope) {
  const Block block = graphic();
  const Block before = qor().createShape("rect").value();
  ASSERT_TRUE(qor().setShape(block, before).hasValue());
  const Block fill = detached("//velmar.qor/fill/color");
  const Block deadShape = qor().createShape("ellipse").value();
  // The handle stays in deadShape after its entity is gone, which gives a candidate that used to
  // be a proper shape.
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(deadShape));

  // The scope is denied before the bad candidates are tried. If setShape looked at the scope
  // first, the loop would see BLOCK.SCOPE_PERMISSION_DENIED and not BLOCK.SHAPE_NOT_VALID.
  enforceScopes();
  settings().globalScopes.shape.change = types::GlobalScopeState::Deny;
  // The candidates are a live block of another kind, a destroyed shape and the target block
  // itself.
  for (const Block candidate : {fill, deadShape, block}) {
    SCOPED_TRACE(candidate);
    EXPECT_EQ(errorIdOf(qor().setShape(block, candidate)), "BLOCK.SHAPE_NOT_VALID");
  }
  // A live star passes the candidate check, so the scope is the one thing left to refuse it.
  const Block star = qor().createShape("star").value();
  const auto denied = qor().setShape(block, star);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "shape/change");
  // Neither end of the link may be written on a refusal: the block keeps its rect and the star
  // gains no connection.
  EXPECT_EQ(qor().getShape(block).value(), before);
  EXPECT_TRUE(reg().get<db::RenderBlockConnections>(toEntity(star)).connections.empty());
}

TEST_F(AppearanceShapeTest, ReplacingAShapeDetachesTheOldOneWithoutDestroyingIt) {
  const Block a = graphic();
  const Block b = graphic();
  const Block old = qor().createShape("rect").value();
  ASSERT_TRUE(qor().setShape(a, old).hasValue());
  // The link is stored on both sides, as the block's shape and as an entry in the shape's
  // connections. Seeing the entry here gives its absence after the replacement a meaning.
  ASSERT_TRUE(reg().get<db::RenderBlockConnections>(toEntity(old)).connections.contains(toEntity(a)));
  const Block star = qor().createShape("star").value();

  ASSERT_TRUE(qor().setShape(a, star).hasValue());
  EXPECT_EQ(qor().getShape(a).value(), star);
  ASSERT_TRUE(reg().valid(toEntity(old)));
  EXPECT_FALSE(reg().get<db::RenderBlockConnections>(toEntity(old)).connections.contains(toEntity(a)));

  // Another block taking the shape leaves the first without one.
  ASSERT_TRUE(qor().setShape(b, star).hasValue());
  // The call succeeds with a null block, unlike the NO_SHAPE_PROPERTY error for blocks that cannot
  // hold a shape.
  EXPECT_EQ(qor().getShape(a).value(), kNullBlock);
  EXPECT_EQ(qor().getShape(b).value(), star);
  const auto& connections = reg().get<db::RenderBlockConnections>(toEntity(star)).connections;
  // A shape serves one block at a time. Moving the star from a to b must drop a from the set, so
  // the size is 1 and not 2.
  EXPECT_EQ(connections.size(), 1u);
  EXPECT_TRUE(connections.contains(toEntity(b)));
}

TEST_F(AppearanceShapeTest, LineOriginFollowsALineShape) {
  const Block block = graphic();
  const Block shape = qor().createShape("rect").value();
  ASSERT_TRUE(qor().setShape(block, shape).hasValue());
  EXPECT_FALSE(qor().isLineOrigin(block).value());
  EXPECT_FALSE(qor().isLineOrigin(shape).value());

  // No update() runs between setShape and the query, so the marker has to follow the shape within
  // the call.
  ASSERT_TRUE(qor().setShape(block, qor().createShape("line").value()).hasValue());
  EXPECT_TRUE(qor().isLineOrigin(block).value());
  // Render blocks never report the marker, even when they carry it.
  reg().emplace<db::LineOriginMarker>(toEntity(shape));
  EXPECT_FALSE(qor().isLineOrigin(shape).value());

  ASSERT_TRUE(qor().setShape(block, qor().createShape("rect").value()).hasValue());
  EXPECT_FALSE(qor().isLineOrigin(block).value());
}

}  // namespace
}  // namespace qor::testing::appearance
