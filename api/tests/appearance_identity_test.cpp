// A block's name, UUID, export inclusion and always-on flags through the
// facade.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Fixture for this suite; common() reads the stored component directly, so a check can bypass the
// facade's getters.
class AppearanceIdentityTest : public AppearanceTest {
 protected:
  const db::CommonDesignBlockProps& common(Block block) {
    return reg().get<db::CommonDesignBlockProps>(toEntity(block));
  }
};

TEST_F(AppearanceIdentityTest, AlwaysOnFlagsExcludeEachOtherOnlyWhenSet) {
  const Block block = graphic();
  // Both flags must start cleared, otherwise the checks below could pass without any write having
  // had an effect.
  ASSERT_FALSE(qor().isAlwaysOnTop(block).value());
  ASSERT_FALSE(qor().isAlwaysOnBottom(block).value());

  // Top clears bottom; clearing top afterwards does not restore bottom.
  ASSERT_TRUE(qor().setAlwaysOnBottom(block, true).hasValue());
  // Only the top flag is passed here, yet the bottom flag set just before must end up false: the
  // setter for one flag also writes the other.
  ASSERT_TRUE(qor().setAlwaysOnTop(block, true).hasValue());
  EXPECT_TRUE(qor().isAlwaysOnTop(block).value());
  EXPECT_FALSE(qor().isAlwaysOnBottom(block).value());
  ASSERT_TRUE(qor().setAlwaysOnTop(block, false).hasValue());
  EXPECT_FALSE(qor().isAlwaysOnTop(block).value());
  EXPECT_FALSE(qor().isAlwaysOnBottom(block).value());

  // Mirrored for bottom.
  ASSERT_TRUE(qor().setAlwaysOnTop(block, true).hasValue());
  ASSERT_TRUE(qor().setAlwaysOnBottom(block, true).hasValue());
  EXPECT_FALSE(qor().isAlwaysOnTop(block).value());
  EXPECT_TRUE(qor().isAlwaysOnBottom(block).value());
  ASSERT_TRUE(qor().setAlwaysOnBottom(block, false).hasValue());
  // Read from the component instead of the getters, to show that both stored members are false.
  EXPECT_FALSE(common(block).alwaysOnTop);
  EXPECT_FALSE(common(block).alwaysOnBottom);

  // A false write leaves the other flag alone.
  ASSERT_TRUE(qor().setAlwaysOnTop(block, true).hasValue());
  // Bottom is already false here. A setter that cleared its counterpart on every call, not just
  // when setting true, would drop the top flag at this point.
  ASSERT_TRUE(qor().setAlwaysOnBottom(block, false).hasValue());
  EXPECT_TRUE(qor().isAlwaysOnTop(block).value());
}

// Observers of the component get exactly one update per facade write, whether it changes two
// members, one or none.
TEST_F(AppearanceIdentityTest, EveryWritePatchesOnceEvenWhenTheValueIsUnchanged) {
  const Block block = graphic();
  // Bottom is set first so that the first write in the list has two members to change: top becomes
  // true and bottom false.
  ASSERT_TRUE(qor().setAlwaysOnBottom(block, true).hasValue());
  // The lambdas return void because the ASSERT macros need a void function. A failed ASSERT leaves
  // just its lambda, so the counter checks in the loop still run.
  const std::function<void()> writes[] = {
      [&] { ASSERT_TRUE(qor().setAlwaysOnTop(block, true).hasValue()); },  // changes two members
      [&] { ASSERT_TRUE(qor().setAlwaysOnTop(block, true).hasValue()); },  // changes nothing
      [&] { ASSERT_TRUE(qor().setAlwaysOnBottom(block, false).hasValue()); },
      [&] { ASSERT_TRUE(qor().setIncludedInExport(block, true).hasValue()); },
      [&] { ASSERT_TRUE(qor().setName(block, "").hasValue()); },
  };
  for (const auto& write : writes) {
    // A new counter for each write, created before it, keeps the counts from adding up over the
    // list.
    AppearanceSignalCounter<db::CommonDesignBlockProps> counter(reg());
    write();
    EXPECT_EQ(counter.updated(), 1);
    // No construction means that the component is changed in place and not removed and added
    // again.
    EXPECT_EQ(counter.constructed(), 0);
  }
}

TEST_F(AppearanceIdentityTest, NameAndExportRoundTrip) {
  const Block a = graphic();
  const Block b = graphic();
  // Blocks are exported by default, and excluding one leaves the other included.
  EXPECT_TRUE(qor().isIncludedInExport(a).value());
  ASSERT_TRUE(qor().setIncludedInExport(a, false).hasValue());
  EXPECT_FALSE(qor().isIncludedInExport(a).value());
  EXPECT_TRUE(qor().isIncludedInExport(b).value());

  // Stored unchanged: no trimming, duplicates and the empty name allowed.
  for (const std::string& name : {std::string("  Logo \n"), std::string("Ä ✓"), std::string()}) {
    // Both blocks get the same name in each round, which shows that names need not be unique.
    ASSERT_TRUE(qor().setName(a, name).hasValue());
    ASSERT_TRUE(qor().setName(b, name).hasValue());
    EXPECT_EQ(qor().getName(a).value(), name);
    EXPECT_EQ(qor().getName(b).value(), name);
  }
}

// The UUID is read from its component, stays the same between reads and does not depend on the
// name.
TEST_F(AppearanceIdentityTest, UuidIsTheStoredTextAndDiffersBetweenBlocks) {
  const Block a = graphic();
  const Block b = graphic();
  const std::string first = qor().getUUID(a).value();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, reg().get<db::UUID>(toEntity(a)).value);
  EXPECT_EQ(qor().getUUID(a).value(), first);
  EXPECT_NE(qor().getUUID(b).value(), first);
  ASSERT_TRUE(qor().setName(a, "renamed").hasValue());
  EXPECT_EQ(qor().getUUID(a).value(), first);
}

TEST_F(AppearanceIdentityTest, InvalidBlocksAndMissingComponents) {
  for (const Block id : {destroyedBlock(), kNeverIssued}) {
    const auto top = qor().isAlwaysOnTop(id);
    // An ASSERT, because the next line reads error(), which needs a failed result.
    ASSERT_EQ(errorIdOf(top), "BLOCK.UNKNOWN");
    EXPECT_EQ(intParam(top.error(), "block"), static_cast<std::int64_t>(id));
    EXPECT_EQ(errorIdOf(qor().setAlwaysOnTop(id, true)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().isAlwaysOnBottom(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setAlwaysOnBottom(id, true)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().isIncludedInExport(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setIncludedInExport(id, true)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().getName(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setName(id, "x")), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().getUUID(id)), "BLOCK.UNKNOWN");
  }

  // A valid block without the components: each operation names its own
  // error, and nothing is added.
  const Block bare = graphic();
  // The entity stays a valid block, so the calls below get past the unknown-block test and reach
  // the test for the component.
  reg().remove<db::CommonDesignBlockProps>(toEntity(bare));
  reg().remove<db::UUID>(toEntity(bare));
  // The result is held as std::string so that comparing it with the literal compares text, not
  // pointers.
  struct Case {
    std::string got;
    const char* expected;
  };
  const Case cases[] = {
      {errorIdOf(qor().setAlwaysOnTop(bare, true)), "BLOCK.ALWAYS_ON_TOP_UNSUPPORTED"},
      {errorIdOf(qor().isAlwaysOnTop(bare)), "BLOCK.ALWAYS_ON_TOP_UNSUPPORTED"},
      {errorIdOf(qor().setAlwaysOnBottom(bare, true)), "BLOCK.ALWAYS_ON_BOTTOM_UNSUPPORTED"},
      {errorIdOf(qor().isAlwaysOnBottom(bare)), "BLOCK.ALWAYS_ON_BOTTOM_UNSUPPORTED"},
      {errorIdOf(qor().setIncludedInExport(bare, false)), "BLOCK.EXPORTABLE_UNSUPPORTED"},
      {errorIdOf(qor().isIncludedInExport(bare)), "BLOCK.EXPORTABLE_UNSUPPORTED"},
      {errorIdOf(qor().setName(bare, "x")), "BLOCK.NAME_UNSUPPORTED"},
      {errorIdOf(qor().getName(bare)), "BLOCK.NAME_UNSUPPORTED"},
      {errorIdOf(qor().getUUID(bare)), "BLOCK.UUID_UNSUPPORTED"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  // The refused setters must not have created the component they were missing.
  EXPECT_FALSE(reg().allOf<db::CommonDesignBlockProps>(toEntity(bare)));
}

}  // namespace
}  // namespace qor::testing::appearance
