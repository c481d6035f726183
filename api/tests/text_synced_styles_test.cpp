// Text styles set over the whole text reach the synchronised blocks: the
// key each change is marked under, and what the re-apply action does to
// another block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_decoration.h"
#include "engine/model/text/text_enums.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Checks that a style change over the whole text is marked for synchronised blocks, and that
// replaying it gives another block the same style. A change made with both bounds at -1 stores a
// function under a property key in the source's db::DirtySyncProperties; a change with a given
// bound stores none. One test takes that function out and runs it by hand on a target, the other
// leaves the replay to the systems pass that a facade query triggers. The source must list the key
// as outgoing before the change.
class TextSyncedStylesTest : public AppearanceTest {
 protected:
  // Builds the text on a graphic block by adding the components directly. The db::Caption
  // component makes the block a caption, whose case changes are marked under "caption/typeface"
  // instead of "text/typeface".
  Block textBlock(const std::string& text, bool caption = false) {
    const Block block = graphic();
    db::Text component;
    component.text = text;
    reg().emplaceOrReplace<db::Text>(toEntity(block), component);
    reg().emplaceOrReplace<types::FillColor>(toEntity(block));
    if (caption) reg().emplaceOrReplace<db::Caption>(toEntity(block));
    return block;
  }
  // Makes the key the block's only outgoing one and drops marks left from before, so a mark found
  // later comes from the change under test.
  void syncOut(Block block, const std::string& key) {
    db::SyncedProperties sync;
    sync.outgoing = {key};
    reg().emplaceOrReplace<db::SyncedProperties>(toEntity(block), sync);
    reg().remove<db::DirtySyncProperties>(toEntity(block));
  }
  // A block without the dirty component has no marks at all, so a missing component counts as not
  // marked.
  bool marked(Block block, const std::string& key) {
    const auto* dirty = reg().tryGet<db::DirtySyncProperties>(toEntity(block));
    return dirty != nullptr && dirty->changes.contains(key);
  }
  const db::Text& textOf(Block block) { return reg().get<db::Text>(toEntity(block)); }
};

TEST_F(TextSyncedStylesTest, WholeTextChangesReachSynchronisedBlocks) {
  const types::Color red = types::makeSRGBColor(1, 0, 0, 1);
  text::TextDecorationConfig underline;
  // The toggle case compares with this value too, so it has to equal what switching on
  // TextDecorationLine::Underline produces.
  underline.lines = 1;
  struct Case {
    std::string name, key;
    bool caption;
    // The bounds are parameters so that the same change can run once with a start of 0 and once
    // with both bounds open.
    std::function<QORResult<void>(Block, std::int32_t, std::int32_t)> change;
    std::function<bool(Block)> applied;
  };
  const std::vector<Case> cases{
      {"case", "text/typeface", false,
       [&](Block b, std::int32_t f, std::int32_t t) { return qor().setTextCase(b, text::TextCase::Uppercase, f, t); },
       [&](Block b) { return qor().getTextCases(b, -1, -1).value() == std::vector{text::TextCase::Uppercase}; }},
      {"caption case", "caption/typeface", true,
       [&](Block b, std::int32_t f, std::int32_t t) { return qor().setTextCase(b, text::TextCase::Lowercase, f, t); },
       [&](Block b) { return qor().getTextCases(b, -1, -1).value() == std::vector{text::TextCase::Lowercase}; }},
      {"colour", "fill/solid/color", false,
       [&](Block b, std::int32_t f, std::int32_t t) { return qor().setTextColor(b, red, f, t); },
       [&](Block b) { return reg().get<types::FillColor>(toEntity(b)).value == red; }},
      {"size", "text/fontSize", false,
       [&](Block b, std::int32_t f, std::int32_t t) { return qor().setTextFontSize(b, 33.0f, f, t); },
       [&](Block b) { return textOf(b).fontSize == 33.0f; }},
      {"decoration", "text/typeface", false,
       [&](Block b, std::int32_t f, std::int32_t t) { return qor().setTextDecoration(b, underline, f, t); },
       [&](Block b) { return qor().getTextDecorations(b, -1, -1).value() == std::vector{underline}; }},
      {"underline toggle", "text/typeface", false,
       [&](Block b, std::int32_t f, std::int32_t t) {
         return toggleTextDecorationLine(qor(), b, text::TextDecorationLine::Underline, f, t);
       },
       [&](Block b) { return qor().getTextDecorations(b, -1, -1).value() == std::vector{underline}; }},
  };
  for (const Case& c : cases) {
    const Block source = textBlock("Hello", c.caption);
    const Block target = textBlock("World");
    syncOut(source, c.key);
    ASSERT_TRUE(c.change(source, 0, -1).hasValue()) << c.name;
    EXPECT_FALSE(marked(source, c.key)) << c.name << ": a given bound marks nothing";
    ASSERT_TRUE(c.change(source, -1, -1).hasValue()) << c.name;
    ASSERT_TRUE(marked(source, c.key)) << c.name;
    // Taken before the query below, whose systems pass hands the change on.
    const db::SyncApplyFn redo = reg().get<db::DirtySyncProperties>(toEntity(source)).changes.at(c.key);
    // The target must still be plain here, or the check after the replay would prove nothing about
    // the replay.
    EXPECT_FALSE(c.applied(target)) << c.name;
    // The target now lists the same key as outgoing. Without this the final check would pass even
    // if the replay ran as a change that marks.
    syncOut(target, c.key);
    redo(services(), toEntity(target));
    EXPECT_TRUE(c.applied(target)) << c.name;
    // The re-run starts at 0: the target hands nothing on.
    EXPECT_FALSE(reg().allOf<db::DirtySyncProperties>(toEntity(target))) << c.name;
  }
}

TEST_F(TextSyncedStylesTest, AChangeReplayedByTheSystemsReachesTheTarget) {
  const Block source = textBlock("Hello");
  const Block target = textBlock("World");
  syncOut(source, "text/typeface");
  db::SyncedProperties in;
  // The target only receives: the key is incoming here and outgoing on the source.
  in.incoming = {"text/typeface"};
  reg().emplaceOrReplace<db::SyncedProperties>(toEntity(target), in);
  ASSERT_TRUE(qor().setTextCase(source, text::TextCase::Uppercase, -1, -1).hasValue());
  // The query's systems pass replays the change on the target, whose own
  // text call runs inside that pass.
  EXPECT_EQ(qor().getTextCases(target, -1, -1).value(), std::vector{text::TextCase::Uppercase});
  EXPECT_EQ(qor().getTextCases(source, -1, -1).value(), std::vector{text::TextCase::Uppercase});
  // Once the pass has handed the change on, its mark is gone, so it is not replayed again.
  EXPECT_FALSE(marked(source, "text/typeface"));
}

}  // namespace
}  // namespace qor::testing::appearance
