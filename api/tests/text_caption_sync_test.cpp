// Caption blocks keep their look in step: a change of a caption's font
// size, position or fill colour reaches its sibling captions on the next
// update, and leaves other blocks alone.
#include <gtest/gtest.h>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

class CaptionSyncTest : public AppearanceTest {
 protected:
  float fontSizeOf(Block block) { return reg().get<db::Text>(toEntity(block)).fontSize; }
};

TEST_F(CaptionSyncTest, SiblingCaptionsShareTheirLookButNotTheirText) {
  const Block track = createBlockIn("//velmar.qor/graphic", page);
  const Block first = createBlockIn("//velmar.qor/caption", track);
  const Block second = createBlockIn("//velmar.qor/caption", track);
  const Block elsewhere = createBlockIn("//velmar.qor/caption", page);
  const Block text = createBlockIn("//velmar.qor/text", track);
  qor().update();

  ASSERT_TRUE(qor().setString(first, "caption/text", "First").hasValue());
  ASSERT_TRUE(qor().setFloat(first, "caption/fontSize", 33.0f).hasValue());
  ASSERT_TRUE(qor().setFloat(first, "position/y", 120.0f).hasValue());
  qor().update();
  EXPECT_EQ(fontSizeOf(second), 33.0f);
  EXPECT_EQ(qor().getFloat(second, "position/y").value(), 120.0f);
  EXPECT_EQ(qor().getString(second, "caption/text").value(), "") << "the text stays each caption's own";
  EXPECT_NE(fontSizeOf(elsewhere), 33.0f) << "another parent's caption";
  EXPECT_NE(fontSizeOf(text), 33.0f) << "a text block beside the captions";

  // Fill colours reach every caption of the scene, whatever its parent.
  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  ASSERT_TRUE(qor().setColor(qor().getFill(first).value(), "fill/color/value", red).hasValue());
  qor().update();
  EXPECT_EQ(qor().getColor(qor().getFill(second).value(), "fill/color/value").value(), red);
  EXPECT_EQ(qor().getColor(qor().getFill(elsewhere).value(), "fill/color/value").value(), red);
  EXPECT_NE(qor().getColor(qor().getFill(text).value(), "fill/color/value").value(), red);
}

}  // namespace
}  // namespace qor::testing::appearance
