// Fills through the facade: support, the enabled and overprint flags, and
// replacing a block's fill block.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/value_types.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// A block points to a separate fill block through its Fill record, while text-like blocks also
// keep a colour of their own in FillColor. The helpers build both kinds, and the tests check which
// record a call reads or changes.
class AppearanceFillTest : public AppearanceTest {
 protected:
  Block fillBlock(const std::string& type) { return detached(type); }
  // A graphic block that uses a new fill block of the type.
  Block graphicWithFill(const std::string& type) {
    const Block block = graphic();
    EXPECT_TRUE(qor().setFill(block, fillBlock(type)).hasValue());
    return block;
  }
  // A block that keeps its colour itself, as text blocks do.
  Block textLike(bool withFillRecord) {
    // Starts from a graphic and adds the text and colour records. Without the Fill record the
    // block still has a colour but no place to hold a fill block.
    const Block block = graphic();
    reg().emplace<db::Text>(toEntity(block));
    reg().emplace<types::FillColor>(toEntity(block));
    if (!withFillRecord) reg().remove<db::Fill>(toEntity(block));
    return block;
  }
  // Needs a block that supports fills. For one with just its own colour the result is the null
  // block, not an error.
  Block fillOf(Block block) { return qor().getFill(block).value(); }
};

TEST_F(AppearanceFillTest, FillErrorsReplaceTheBlockError) {
  struct Case {
    const char* method;
    // Reduces methods with different return types to an error id, so that one table can be run
    // against several blocks.
    std::function<std::string(QOR&, Block)> call;
    const char* expected;
  };
  // A valid fill block, so that setFill can fail only because of the block it is called on.
  const Block someFill = fillBlock("//velmar.qor/fill/color");
  // Only supportsFill passes the block error on. Switching the fill reports it as unsupported, and
  // the remaining methods report it as missing.
  const Case cases[] = {
      {"supportsFill", [](QOR& q, Block b) { return errorIdOf(q.supportsFill(b)); }, "BLOCK.UNKNOWN"},
      {"setFillEnabled", [](QOR& q, Block b) { return errorIdOf(q.setFillEnabled(b, true)); },
       "BLOCK.FILL_UNSUPPORTED"},
      {"isFillEnabled", [](QOR& q, Block b) { return errorIdOf(q.isFillEnabled(b)); }, "BLOCK.FILL_MISSING"},
      {"setFillOverprint", [](QOR& q, Block b) { return errorIdOf(q.setFillOverprint(b, true)); },
       "BLOCK.FILL_MISSING"},
      {"getFillOverprint", [](QOR& q, Block b) { return errorIdOf(q.getFillOverprint(b)); }, "BLOCK.FILL_MISSING"},
      {"getFill", [](QOR& q, Block b) { return errorIdOf(q.getFill(b)); }, "BLOCK.FILL_MISSING"},
      {"setFill", [someFill](QOR& q, Block b) { return errorIdOf(q.setFill(b, someFill)); }, "BLOCK.FILL_MISSING"},
  };
  const Block destroyed = destroyedBlock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.call(qor(), destroyed), c.expected);
  }
  // A block without any fill: no error from the support test, the fill
  // errors from the rest.
  const Block group = detached("//velmar.qor/group");
  EXPECT_FALSE(qor().supportsFill(group).value());
  for (const auto& c : cases) {
    // For a live group supportsFill succeeds with false, so there is no error id to compare.
    if (std::string(c.method) == "supportsFill") continue;
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.call(qor(), group), c.expected);
  }
}

TEST_F(AppearanceFillTest, BlocksThatKeepTheirColourSwitchTheirOwnRecord) {
  const Block withFill = textLike(true);
  const Block colourOnly = textLike(false);
  EXPECT_TRUE(qor().supportsFill(colourOnly).value());

  // Set to true by hand, so that the checks below can tell which of the two records the setter
  // changed.
  reg().patch<db::Fill>(toEntity(withFill), [](db::Fill& f) { f.enabled = true; });
  ASSERT_TRUE(qor().setFillEnabled(withFill, false).hasValue());
  // With both records present, FillColor is the one that is switched and read; the Fill record
  // must stay as it was.
  EXPECT_FALSE(reg().get<types::FillColor>(toEntity(withFill)).enabled);
  EXPECT_TRUE(reg().get<db::Fill>(toEntity(withFill)).enabled);
  EXPECT_FALSE(qor().isFillEnabled(withFill).value());

  // A block with just its own colour supports fills but has no fill block, so reading gives the
  // null block while setting one fails further down.
  EXPECT_EQ(fillOf(colourOnly), kNullBlock);
  const Block solid = fillBlock("//velmar.qor/fill/color");
  ASSERT_TRUE(qor().setFill(withFill, solid).hasValue());
  EXPECT_EQ(fillOf(withFill), solid);
  EXPECT_EQ(errorIdOf(qor().setFill(colourOnly, solid)), "BLOCK.FILL_MISSING");

  const Block graphicBlock = graphic();
  // Without a FillColor record the same setter switches the Fill record instead.
  ASSERT_TRUE(qor().setFillEnabled(graphicBlock, false).hasValue());
  EXPECT_FALSE(reg().get<db::Fill>(toEntity(graphicBlock)).enabled);
  EXPECT_FALSE(qor().isFillEnabled(graphicBlock).value());
}

TEST_F(AppearanceFillTest, OverprintKeepsTheStrokeFlag) {
  const Block block = graphic();
  // Reads as false before anything has been set.
  EXPECT_FALSE(qor().getFillOverprint(block).value());
  ASSERT_TRUE(qor().setFillOverprint(block, true).hasValue());
  EXPECT_EQ(reg().get<db::OverprintProps>(toEntity(block)), (db::OverprintProps{true, false}));
  // The stroke half is set directly in the component, so the next call has something it could
  // overwrite by mistake.
  reg().patch<db::OverprintProps>(toEntity(block), [](db::OverprintProps& p) { p.stroke = true; });
  ASSERT_TRUE(qor().setFillOverprint(block, false).hasValue());
  // The members are fill, then stroke. Writing a fresh record instead of changing one member would
  // reset the stroke flag here.
  EXPECT_EQ(reg().get<db::OverprintProps>(toEntity(block)), (db::OverprintProps{false, true}));
  EXPECT_FALSE(qor().getFillOverprint(block).value());
}

TEST_F(AppearanceFillTest, SetFillRefusesWhatIsNoFillBlock) {
  const Block block = graphicWithFill("//velmar.qor/fill/color");
  const Block current = fillOf(block);
  const Block deadFill = fillBlock("//velmar.qor/fill/color");
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(deadFill));
  const Block effect = qor().createEffect("adjustments").value();
  // A live block of the wrong kind, an effect, a destroyed fill and the null block all end in the
  // same error without parameters.
  for (const Block candidate : {graphic(), effect, deadFill, kNullBlock}) {
    SCOPED_TRACE(candidate);
    const auto result = qor().setFill(block, candidate);
    ASSERT_EQ(errorIdOf(result), "BLOCK.FILL_NOT_VALID");
    EXPECT_EQ(paramCount(result.error()), 0u);
  }
  // After all the refused calls the block still uses its first fill.
  EXPECT_EQ(fillOf(block), current);

  // Text-like blocks take a solid colour fill and refuse the gradient and image fills tried here,
  // even though those are valid fill blocks.
  const Block text = textLike(true);
  for (const char* type : {"//velmar.qor/fill/gradient/linear", "//velmar.qor/fill/image"}) {
    EXPECT_EQ(errorIdOf(qor().setFill(text, fillBlock(type))), "BLOCK.FILL_TEXT_SOLID_COLOR_ONLY");
  }
  EXPECT_TRUE(qor().setFill(text, fillBlock("//velmar.qor/fill/color")).hasValue());
}

TEST_F(AppearanceFillTest, ReplacedFillBlocksStayAliveAndDisconnected) {
  const Block block = graphicWithFill("//velmar.qor/fill/color");
  const Block previous = fillOf(block);
  ASSERT_TRUE(reg().get<db::RenderBlockConnections>(toEntity(previous)).connections.contains(toEntity(block)));
  // Read before the change, because the enabled flag belongs to the block's Fill record and must
  // survive a change of the fill block.
  const bool enabled = qor().isFillEnabled(block).value();
  const Block next = fillBlock("//velmar.qor/fill/gradient/linear");
  ASSERT_TRUE(qor().setFill(block, next).hasValue());
  EXPECT_EQ(fillOf(block), next);
  EXPECT_EQ(qor().isFillEnabled(block).value(), enabled);
  // Replacing a fill does not destroy the old one: its id stays valid and only the connection to
  // this block goes. Whoever holds the id can still use or destroy it.
  ASSERT_TRUE(reg().valid(toEntity(previous)));
  EXPECT_FALSE(reg().get<db::RenderBlockConnections>(toEntity(previous)).connections.contains(toEntity(block)));
  EXPECT_TRUE(reg().get<db::RenderBlockConnections>(toEntity(next)).connections.contains(toEntity(block)));
}

TEST_F(AppearanceFillTest, TypeChangesNeedTheirOwnScopeExceptBetweenGradientAndColour) {
  enforceScopes();
  settings().globalScopes.fill.changeType = types::GlobalScopeState::Deny;
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  // With the scope denied, going between a gradient and a solid colour passes in both directions,
  // and so does colour to colour. Linear to conical is refused although both are gradients, and
  // changes to or from an image are refused too.
  const Case cases[] = {
      {"//velmar.qor/fill/gradient/linear", "//velmar.qor/fill/color", true},
      {"//velmar.qor/fill/color", "//velmar.qor/fill/gradient/radial", true},
      {"//velmar.qor/fill/color", "//velmar.qor/fill/color", true},
      {"//velmar.qor/fill/gradient/linear", "//velmar.qor/fill/gradient/conical", false},
      {"//velmar.qor/fill/color", "//velmar.qor/fill/image", false},
      {"//velmar.qor/fill/image", "//velmar.qor/fill/color", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // graphicWithFill calls setFill itself, so enforcement is off while the starting state is
    // built. Otherwise the denied scope could refuse the setup instead of the call under test.
    settings().debug.enforceScopesInAPIs = false;
    const Block block = graphicWithFill(c.from);
    // Caption and Crop are there to expose side effects: an accepted change could drop the crop
    // and give the new fill a sync record, so a refused one must do neither.
    reg().emplace<db::Caption>(toEntity(block));
    reg().emplaceOrReplace<types::Crop>(toEntity(block));
    settings().debug.enforceScopesInAPIs = true;
    const Block previous = fillOf(block);
    const Block next = fillBlock(c.to);
    const auto result = qor().setFill(block, next);
    if (c.allowed) {
      EXPECT_TRUE(result.hasValue());
      EXPECT_EQ(fillOf(block), next);
      continue;
    }
    ASSERT_EQ(errorIdOf(result), "BLOCK.SCOPE_PERMISSION_DENIED");
    EXPECT_EQ(stringParam(result.error(), "scope"), "fill/changeType");
    // The scope has to be checked before anything is changed. Old fill, crop and missing sync
    // record together show that the refusal left no trace.
    EXPECT_EQ(fillOf(block), previous);
    EXPECT_TRUE(reg().allOf<types::Crop>(toEntity(block)));
    EXPECT_FALSE(reg().allOf<db::SyncedProperties>(toEntity(next)));
  }
}

TEST_F(AppearanceFillTest, CropGoesOnlyWhenNothingCanBeCropped) {
  struct Case {
    const char* replacement;
    bool cropKept;
  };
  // Without the croppable tag the new fill decides: a colour has nothing to crop and loses the
  // crop, an image keeps it.
  const Case cases[] = {{"//velmar.qor/fill/color", false}, {"//velmar.qor/fill/image", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    const Block block = graphicWithFill("//velmar.qor/fill/image");
    reg().emplaceOrReplace<types::Crop>(toEntity(block));
    ASSERT_TRUE(qor().setFill(block, fillBlock(c.replacement)).hasValue());
    EXPECT_EQ(reg().allOf<types::Crop>(toEntity(block)), c.cropKept);
  }
  // A croppable block keeps its crop with any fill.
  const Block croppable = graphicWithFill("//velmar.qor/fill/image");
  // The tag marks the block itself as croppable, which outweighs the colour fill that removed the
  // crop in the first case above.
  reg().emplace<editor::CroppableTag>(toEntity(croppable));
  reg().emplaceOrReplace<types::Crop>(toEntity(croppable));
  ASSERT_TRUE(qor().setFill(croppable, fillBlock("//velmar.qor/fill/color")).hasValue());
  EXPECT_TRUE(reg().allOf<types::Crop>(toEntity(croppable)));
}

TEST_F(AppearanceFillTest, CaptionFillsGetTheSharedColourSyncRecordOnce) {
  const Block caption = graphic();
  // The Caption component on the block, not the kind of fill, is what makes setFill add the sync
  // record.
  reg().emplace<db::Caption>(toEntity(caption));
  const Block fill = fillBlock("//velmar.qor/fill/color");
  ASSERT_TRUE(qor().setFill(caption, fill).hasValue());
  ASSERT_TRUE(reg().allOf<db::SyncedProperties>(toEntity(fill)));
  const auto& sync = reg().get<db::SyncedProperties>(toEntity(fill));
  EXPECT_TRUE(sync.enabled);
  // Together the flags limit the exchange to blocks of the same type, scene and group id, but not
  // to the same parent, so captions under different parents can share a colour.
  EXPECT_TRUE(sync.sameBlockTypeOnly);
  EXPECT_FALSE(sync.sameParentOnly);
  EXPECT_TRUE(sync.sameSceneOnly);
  EXPECT_TRUE(sync.sameGroupIdOnly);
  EXPECT_EQ(sync.groupId, 2u);
  // The colour is listed as both outgoing and incoming, so a change can start at any fill of the
  // group and reach the others.
  EXPECT_EQ(sync.outgoing, (std::set<std::string>{"fill/color/value"}));
  EXPECT_EQ(sync.incoming, (std::set<std::string>{"fill/color/value"}));

  // A fill that already has a record keeps it.
  const Block other = fillBlock("//velmar.qor/fill/color");
  db::SyncedProperties own;
  // A group id other than the shared 2, so that overwriting this record would show. The whole
  // record is compared after the call.
  own.groupId = 7;
  reg().emplace<db::SyncedProperties>(toEntity(other), own);
  ASSERT_TRUE(qor().setFill(caption, other).hasValue());
  EXPECT_EQ(reg().get<db::SyncedProperties>(toEntity(other)), own);

  // Other blocks' fills get no record.
  const Block plain = graphicWithFill("//velmar.qor/fill/color");
  // The same kind of fill on a block without Caption stays without a record.
  EXPECT_FALSE(reg().allOf<db::SyncedProperties>(toEntity(fillOf(plain))));
}

TEST_F(AppearanceFillTest, NativePixelBuffersAreNotAvailableHere) {
  // Gives the call a real address, so that the pointer is not what makes it fail.
  int pixels = 0;
  const Block destroyed = destroyedBlock();
  const auto invalid = qor().setNativePixelBuffer(destroyed, &pixels);
  // The block is checked before anything else, and its id travels in the parameter named block.
  ASSERT_EQ(errorIdOf(invalid), "BLOCK.ID_INVALID");
  EXPECT_EQ(intParam(invalid.error(), "block"), static_cast<std::int64_t>(destroyed));

  // Even a live pixel stream fill gets an error, recognised by the message of its first entry, so
  // callers must be ready for this method to fail on a valid block.
  const Block block = graphicWithFill("//velmar.qor/fill/pixelStream");
  const auto live = qor().setNativePixelBuffer(fillOf(block), &pixels);
  ASSERT_FALSE(live.hasValue());
  EXPECT_EQ(live.error().entries().front().info.message, "Not implemented!");
}

}  // namespace
}  // namespace qor::testing::appearance
