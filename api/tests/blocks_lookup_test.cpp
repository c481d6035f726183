// Finding blocks and reading what a block is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/tests/blocks_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/scene/scene_components.h"

namespace qor::testing {
namespace {

// Creates blocks of different sorts and checks which of them each facade query returns, in what
// order and with what error. Where a scene may hold blocks the test did not create, results are
// checked by membership with this linear search. Narrow queries are compared as whole vectors,
// which also fixes their order. Generated blocks, render blocks such as fills, destroyed blocks
// and blocks outside a scene are the groups the queries treat differently. Failure also varies:
// some queries return an error, others an empty list.
bool containsBlock(const std::vector<Block>& list, Block block) {
  return std::find(list.begin(), list.end(), block) != list.end();
}

// The two setters change the components in the registry directly, so the tests of findByKind and
// findByName do not depend on the facade's own setters.
class LookupTest : public BlocksTest {
 protected:
  void setName(Block block, const std::string& name) {
    scene().registry.patch<designblocks::CommonDesignBlockProps>(
        toEntity(block), [&](designblocks::CommonDesignBlockProps& props) { props.name = name; });
  }
  void setKindDirectly(Block block, const std::string& kind) {
    scene().registry.patch<designblocks::DesignBlockKind>(
        toEntity(block), [&](designblocks::DesignBlockKind& value) { value.value = kind; });
  }
};

// The scene and the page count as design blocks and are listed with the graphics. The generated
// title and the fill, a render block, are left out.
TEST_F(LookupTest, FindAllListsDesignBlocksInIdOrder) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block title = newGeneratedChild(page);
  const Block first = createBlockIn("//velmar.qor/graphic", page);
  const Block second = createBlockIn("//velmar.qor/graphic", page);
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());

  const std::vector<Block> all = qor().findAll();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  for (Block expected : {sceneBlock, page, first, second}) EXPECT_TRUE(containsBlock(all, expected)) << expected;
  EXPECT_FALSE(containsBlock(all, title));
  EXPECT_FALSE(containsBlock(all, fill.value()));
}

TEST_F(LookupTest, FindByTypeNormalisesAndIncludesRenderBlocks) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block first = createBlockIn("//velmar.qor/graphic", page);
  const Block loose = newBlock();
  const Block generated = newGeneratedChild(page);
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());

  // A short type name is completed to the full key before the search, so both spellings must give
  // the same list.
  auto bare = qor().findByType("graphic");
  auto full = qor().findByType("//velmar.qor/graphic");
  ASSERT_TRUE(bare.hasValue());
  ASSERT_TRUE(full.hasValue());
  EXPECT_EQ(bare.value(), full.value());
  EXPECT_TRUE(containsBlock(bare.value(), first));
  EXPECT_TRUE(containsBlock(bare.value(), loose));
  EXPECT_FALSE(containsBlock(bare.value(), generated));
  EXPECT_TRUE(std::is_sorted(bare.value().begin(), bare.value().end()));

  auto fills = qor().findByType("fill/color");
  ASSERT_TRUE(fills.hasValue());
  // Unlike findAll, a search by type can return render blocks. Generated blocks stay out of both.
  EXPECT_TRUE(containsBlock(fills.value(), fill.value()));

  auto unknown = qor().findByType("spaceship");
  EXPECT_EQ(errorIdOf(unknown), "BLOCK.NOT_KNOWN_BLOCK_TYPE");
  // The error names the completed key and not the text that was passed in.
  EXPECT_EQ(stringParam(unknown.error(), "type"), "//velmar.qor/spaceship");
}

// Names are case-sensitive, so "Logo" and "logo" find different blocks.
TEST_F(LookupTest, FindByKindAndNameCompareExactly) {
  const Block sticker = newBlock();
  const Block other = newBlock();
  setKindDirectly(sticker, "sticker");
  setName(sticker, "Logo");
  setName(other, "logo");

  EXPECT_EQ(qor().findByKind("sticker"), std::vector<Block>{sticker});
  // Kinds are compared as plain text and are not completed the way type names are. The prefixed
  // form finds nothing, and that is an empty list, not an error.
  EXPECT_TRUE(qor().findByKind("//velmar.qor/sticker").empty());
  EXPECT_EQ(qor().findByName("Logo"), std::vector<Block>{sticker});
  EXPECT_EQ(qor().findByName("logo"), std::vector<Block>{other});
}

TEST_F(LookupTest, FindAllPlaceholdersListsTaggedBlocks) {
  const Block first = newBlock();
  const Block second = newBlock();
  // The later block is tagged first on purpose of the check below: a result in tagging order would
  // be second, first, while the expected list follows creation order.
  scene().registry.emplace<designblocks::IsPlaceholderTag>(toEntity(second));
  scene().registry.emplace<designblocks::IsPlaceholderTag>(toEntity(first));
  EXPECT_EQ(qor().findAllPlaceholders(), (std::vector<Block>{first, second}));
}

// What counts is whether a block belongs to a scene, not whether it has a parent. looseChild has
// one and is still unused, because its parent is loose too.
TEST_F(LookupTest, UnusedBlocksAreThoseOutsideEveryScene) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block loose = newBlock();
  const Block looseChild = newBlock();
  ASSERT_TRUE(designblocks::DesignBlockActions::addToParent(scene(), toEntity(looseChild), toEntity(loose)).hasValue());
  const Block destroyed = newBlock();
  ASSERT_TRUE(qor().destroy(destroyed).hasValue());

  std::vector<Block> unused = qor().findAllUnused();
  EXPECT_TRUE(containsBlock(unused, loose));
  EXPECT_TRUE(containsBlock(unused, looseChild));
  EXPECT_FALSE(containsBlock(unused, destroyed));
  EXPECT_FALSE(containsBlock(unused, sceneBlock));
  EXPECT_FALSE(containsBlock(unused, page));

  // Only loose is appended, yet its child must leave the list as well, so attaching a block has to
  // carry the scene reference down its subtree.
  ASSERT_TRUE(qor().appendChild(page, loose).hasValue());
  unused = qor().findAllUnused();
  EXPECT_FALSE(containsBlock(unused, loose));
  EXPECT_FALSE(containsBlock(unused, looseChild));

  // A null scene reference counts as no scene.
  scene().registry.emplaceOrReplace<scene::SceneRef>(toEntity(looseChild), scene::SceneRef{ecs::nullEntity});
  EXPECT_TRUE(containsBlock(qor().findAllUnused(), looseChild));
}

TEST_F(LookupTest, CurrentPageOfASceneWithOneVisiblePage) {
  auto [sceneBlock, page] = createSceneWithPage();
  auto current = qor().getCurrentPage(sceneBlock);
  ASSERT_TRUE(current.hasValue());
  EXPECT_EQ(current.value(), page);

  // An id that names nothing and the id of a destroyed block both give the scene error, where most
  // block calls in these tests answer BLOCK.UNKNOWN.
  EXPECT_EQ(errorIdOf(qor().getCurrentPage(4294967295u)), "SCENE.NOT_VALID");
  const Block other = newBlock();
  ASSERT_TRUE(qor().destroy(other).hasValue());
  EXPECT_EQ(errorIdOf(qor().getCurrentPage(other)), "SCENE.NOT_VALID");
}

// A dead scene is a successful call with an empty list here, in contrast to getCurrentPage, which
// reports an error for it.
TEST_F(LookupTest, NearestToViewportCenterWithADeadSceneIsEmpty) {
  auto [sceneBlock, page] = createSceneWithPage();
  auto none = qor().findNearestToViewPortCenterByType(4294967295u, "graphic");
  ASSERT_TRUE(none.hasValue());
  EXPECT_TRUE(none.value().empty());

  auto pages = qor().findNearestToViewPortCenterByType(sceneBlock, "page");
  ASSERT_TRUE(pages.hasValue());
  EXPECT_EQ(pages.value(), std::vector<Block>{page});
  // The page is found by kind as well as by type, so a page made by the fixture carries the kind
  // "page".
  auto byKind = qor().findNearestToViewPortCenterByKind(sceneBlock, "page");
  ASSERT_TRUE(byKind.hasValue());
  EXPECT_EQ(byKind.value(), std::vector<Block>{page});
}

TEST_F(LookupTest, TypeAndKindOfABlock) {
  const Block block = newBlock();
  EXPECT_EQ(qor().getType(block).valueOr(std::string()), "//velmar.qor/graphic");

  ASSERT_TRUE(qor().setKind(block, "shape").hasValue());
  EXPECT_EQ(qor().getKind(block).valueOr(std::string("<error>")), "shape");
  // An empty kind is a valid value. The "<error>" fallback keeps it apart from a failed read,
  // which would otherwise look the same.
  ASSERT_TRUE(qor().setKind(block, "").hasValue());
  EXPECT_EQ(qor().getKind(block).valueOr(std::string("<error>")), "");

  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  // A fill is alive but has no kind, so reading and writing both give BLOCK.NO_KIND. The destroyed
  // block further down gives BLOCK.UNKNOWN from the same calls.
  EXPECT_EQ(errorIdOf(qor().getKind(fill.value())), "BLOCK.NO_KIND");
  EXPECT_EQ(errorIdOf(qor().setKind(fill.value(), "x")), "BLOCK.NO_KIND");

  ASSERT_TRUE(qor().destroy(block).hasValue());
  EXPECT_EQ(errorIdOf(qor().getType(block)), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().getKind(block)), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().setKind(block, "x")), "BLOCK.UNKNOWN");
}

TEST_F(LookupTest, PagesOfTheRootScene) {
  auto [sceneBlock, page] = createSceneWithPage();
  auto second = qor().create("page");
  ASSERT_TRUE(second.hasValue());
  // The new page counts only once it is a child of the scene, and it is listed after the page that
  // was there first.
  ASSERT_TRUE(qor().appendChild(sceneBlock, second.value()).hasValue());
  EXPECT_EQ(qor().getPages(), (std::vector<Block>{page, second.value()}));

  ASSERT_TRUE(qor().destroy(sceneBlock).hasValue());
  // With the scene gone the answer is an empty list, so callers need no separate test for a
  // missing scene.
  EXPECT_TRUE(qor().getPages().empty());
}

// Subscribing hands out ids even while the carousel feature is off. Only the step between two ids
// is checked, so the test does not depend on where the counting starts.
TEST_F(LookupTest, CarouselSubscriptionsGetConsecutiveIds) {
  settings().features.pageCarouselEnabled = false;
  const int first = qor().subscribeToCarouselPageChange([](unsigned int) {});
  const int second = qor().subscribeToCarouselPageChange([](unsigned int) {});
  EXPECT_EQ(second, first + 1);
}

}  // namespace
}  // namespace qor::testing
