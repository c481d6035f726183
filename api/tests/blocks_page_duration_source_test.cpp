// The page duration source: which blocks may end their page, moving the mark
// between the blocks of a page, and clearing it below a page or a scene.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Follows the mark that says which block ends a page: who may carry it, how setting moves it, and
// how far removing reaches. Blocks get their durations written straight into the registry, and the
// facade calls then run against that tree. The mark is a tag on the block itself, so nothing but
// the setter keeps a page down to one source. Tests read the tag directly to see that refused
// calls and calls for one page leave other marks alone.
class PageDurationSourceTest : public AppearanceTest {
 protected:
  // Replaces a duration the new graphic may already have. A null parent makes a detached block.
  Block timed(Block parent, double seconds) {
    const Block block = graphic(parent);
    reg().emplaceOrReplace<db::Duration>(toEntity(block), db::Duration{seconds});
    return block;
  }
  bool marked(Block block) { return reg().allOf<db::PageDurationSourceTag>(toEntity(block)); }
};

TEST_F(PageDurationSourceTest, WhichBlocksMayEndAPage) {
  const Block onPage = timed(page, 3.0);
  const Block endless = timed(page, std::numeric_limits<double>::infinity());
  const Block group = createBlockIn("//velmar.qor/group", page);
  const Block nested = timed(group, 2.0);
  const Block otherPage = createBlockIn("//velmar.qor/page", sceneId);
  const Block onOtherPage = timed(otherPage, 1.0);
  const Block loose = timed(toBlock(ecs::nullEntity), 1.0);
  // A fill has no duration, so it serves as the block that can never end a page.
  const Block untimed = qor().createFill("color").value();
  // An empty error string means that the call must succeed, and only then is answer compared. Rows
  // with an error leave answer unused.
  struct Case {
    const char* name;
    Block page;
    Block block;
    const char* error;  // "" for an answer
    bool answer;
  };
  // The rows also fix the order of the checks. With a wrong page argument, a block without a
  // duration still gets a plain false, while a block with one gets the page error, so the duration
  // is looked at first. An infinite duration is likewise a false answer and not an error.
  const Case cases[] = {
      {"the page itself", page, page, "", true},
      {"a child", page, onPage, "", true},
      {"a grandchild", page, nested, "", true},
      {"an infinite duration", page, endless, "", false},
      {"no duration", page, untimed, "", false},
      {"no duration, whatever the page", onPage, untimed, "", false},
      {"a page argument that is no page", onPage, onPage, "EDITOR.BLOCK_NOT_A_PAGE", false},
      {"a page argument that names nothing", kNeverIssued, onPage, "EDITOR.BLOCK_NOT_A_PAGE", false},
      {"a block of another page", page, onOtherPage, "EDITOR.BLOCK_NOT_ATTACHED_TO_PAGE", false},
      {"a detached block", page, loose, "EDITOR.BLOCK_NOT_ATTACHED_TO_PAGE", false},
      {"a dead block", page, destroyedBlock(), "BLOCK.UNKNOWN", false},
  };
  for (const Case& c : cases) {
    const auto result = qor().supportsPageDurationSource(c.page, c.block);
    EXPECT_EQ(errorIdOf(result), c.error) << c.name;
    if (result.hasValue()) {
      EXPECT_EQ(result.value(), c.answer) << c.name;
    }
  }
}

TEST_F(PageDurationSourceTest, APageKeepsOneSourceAndOtherPagesAreLeftAlone) {
  const Block first = timed(page, 3.0);
  const Block second = timed(page, 4.0);
  const Block otherPage = createBlockIn("//velmar.qor/page", sceneId);
  // A page starts out as its own source, which is the state the moves below begin from.
  ASSERT_TRUE(marked(page));
  ASSERT_TRUE(marked(otherPage));

  ASSERT_TRUE(qor().setPageDurationSource(page, first).hasValue());
  EXPECT_TRUE(qor().isPageDurationSource(first).value());
  EXPECT_FALSE(qor().isPageDurationSource(page).value());
  // Setting the same source twice must leave it marked. The second call finds the mark already in
  // place and may neither toggle it nor fail.
  ASSERT_TRUE(qor().setPageDurationSource(page, second).hasValue());
  ASSERT_TRUE(qor().setPageDurationSource(page, second).hasValue());
  EXPECT_FALSE(marked(first));
  EXPECT_TRUE(marked(second));
  EXPECT_TRUE(marked(otherPage));

  // Refusals change no mark.
  const Block untimed = qor().createFill("color").value();
  // supportsPageDurationSource answers false for this pair, but the setter has to refuse, so the
  // same condition becomes an error here.
  EXPECT_EQ(errorIdOf(qor().setPageDurationSource(page, untimed)), "EDITOR.BLOCK_NO_DURATION_AS_PAGE_SOURCE");
  EXPECT_EQ(errorIdOf(qor().setPageDurationSource(otherPage, first)), "EDITOR.BLOCK_NOT_ATTACHED_TO_PAGE");
  EXPECT_EQ(errorIdOf(qor().setPageDurationSource(first, first)), "EDITOR.BLOCK_NOT_A_PAGE");
  EXPECT_EQ(errorIdOf(qor().setPageDurationSource(page, kNeverIssued)), "BLOCK.UNKNOWN");
  // second held the mark before the four refusals. A setter that cleared the old mark before
  // checking its arguments would have lost it.
  EXPECT_TRUE(marked(second));
  EXPECT_FALSE(marked(first));
  EXPECT_FALSE(marked(untimed));

  // The page takes the role back.
  ASSERT_TRUE(qor().setPageDurationSource(page, page).hasValue());
  EXPECT_TRUE(marked(page));
  EXPECT_FALSE(marked(second));
}

// How far a removal reaches depends on the block it is given: a plain block loses its own mark, a
// page also clears the blocks below it, and a scene clears all its pages with their contents.
TEST_F(PageDurationSourceTest, RemovingClearsBelowAPageOrASceneAndOtherwiseOnlyTheBlock) {
  const Block child = timed(page, 3.0);
  const Block otherPage = createBlockIn("//velmar.qor/page", sceneId);
  const Block otherChild = timed(otherPage, 2.0);
  ASSERT_TRUE(qor().setPageDurationSource(otherPage, otherChild).hasValue());
  // A second mark on a page, as an old document can bring.
  reg().emplace<db::PageDurationSourceTag>(toEntity(child));

  // A block that is neither page nor scene: its own mark only.
  ASSERT_TRUE(qor().removePageDurationSource(child).hasValue());
  EXPECT_FALSE(marked(child));
  EXPECT_TRUE(marked(page));
  ASSERT_TRUE(qor().removePageDurationSource(child).hasValue());  // no mark: no error

  // Marks the child again, so that the call on the page has a mark below it to clear. The other
  // page's child must keep its own.
  reg().emplace<db::PageDurationSourceTag>(toEntity(child));
  ASSERT_TRUE(qor().removePageDurationSource(page).hasValue());
  EXPECT_FALSE(marked(page));
  EXPECT_FALSE(marked(child));
  EXPECT_TRUE(marked(otherChild));

  // Gives the first page a mark again. otherChild is still marked from the start, so the scene
  // call has marks to clear under two pages and at two depths.
  ASSERT_TRUE(qor().setPageDurationSource(page, page).hasValue());
  ASSERT_TRUE(qor().removePageDurationSource(sceneId).hasValue());
  EXPECT_FALSE(marked(page));
  EXPECT_FALSE(marked(otherChild));

  EXPECT_EQ(errorIdOf(qor().removePageDurationSource(destroyedBlock())), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().isPageDurationSource(kNeverIssued)), "BLOCK.UNKNOWN");
}

}  // namespace
}  // namespace qor::testing::appearance
