// Blur through the facade: creating blur blocks, giving them to blocks and
// switching the blur on and off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// The engine builds no blur type of its own yet; the tests register this one,
// a render block with the blur tag, under a key of their own.
constexpr const char* kTestBlurKey = "//velmar.qor/blur/test_soft";

// The defaulted comparison covers the base class part as well as the radius.
struct TestBlurProps : db::BaseDesignBlockProps {
  float radius = 0.5f;
  bool operator==(const TestBlurProps&) const = default;
};

class TestBlurBlock final : public db::DesignBlock<TestBlurBlock, TestBlurProps> {
 public:
  void addComponents(db::SceneEntitiesService& entities, db::Entity entity) const override {
    // Blocks created from this type carry the RenderBlockConnections component that connectionsOf
    // reads.
    db::renderblocks::addRenderBlockComponents<db::BlurBlockTag>(entities, entity);
  }
};

class AppearanceBlurTest : public AppearanceTest {
 protected:
  void SetUp() override {
    AppearanceTest::SetUp();
    // Registration has to come before the first createBlur call, since a key the registry doesn't
    // hold gives BLOCK.BLUR_UNKNOWN_TYPE.
    services().get<db::DesignBlocksRegistry>().add(kTestBlurKey, std::make_unique<TestBlurBlock>());
  }
  // Returns the set of blocks that use the given blur. The tests call it again after each change
  // instead of keeping the reference.
  const db::RenderBlockConnections& connectionsOf(Block blur) {
    return reg().get<db::RenderBlockConnections>(toEntity(blur));
  }
};

TEST_F(AppearanceBlurTest, CreateBlurNormalisesTheKey) {
  const auto bare = qor().createBlur("test_soft");
  const auto full = qor().createBlur(kTestBlurKey);
  ASSERT_TRUE(bare.hasValue());
  ASSERT_TRUE(full.hasValue());
  // Each call creates a block of its own, even when both names resolve to the same type.
  EXPECT_NE(bare.value(), full.value());
  for (const Block blur : {bare.value(), full.value()}) {
    EXPECT_EQ(reg().get<db::DesignBlockType>(toEntity(blur)).key, kTestBlurKey);
    EXPECT_TRUE(connectionsOf(blur).connections.empty());
  }

  // Counted before the two failing calls, so the comparison at the end shows that a refused type
  // leaves no half-built entity behind.
  const std::size_t before = reg().alive();
  const auto glow = qor().createBlur("//velmar.qor/effect/glow");
  ASSERT_EQ(errorIdOf(glow), "BLOCK.BLUR_UNKNOWN_TYPE");
  // Only a key that already starts with the blur prefix is taken as complete. Anything else gets
  // the prefix put in front, so "//velmar.qor/blur/" plus "//velmar.qor/effect/glow" gives the
  // three slashes in the middle.
  EXPECT_EQ(stringParam(glow.error(), "type"), "//velmar.qor/blur///velmar.qor/effect/glow");
  EXPECT_EQ(errorIdOf(qor().createBlur("radial_unknown")), "BLOCK.BLUR_UNKNOWN_TYPE");
  EXPECT_EQ(reg().alive(), before);
}

TEST_F(AppearanceBlurTest, OnlySupportsBlurPassesTheBlockError) {
  const Block blur = qor().createBlur("test_soft").value();
  // A destroyed id and one that was never issued behave alike. The other four methods fold both
  // into the same error they give for a live block without blur support.
  for (const Block id : {destroyedBlock(), kNeverIssued}) {
    EXPECT_EQ(errorIdOf(qor().supportsBlur(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().getBlur(id)), "BLOCK.BLUR_UNSUPPORTED");
    EXPECT_EQ(errorIdOf(qor().setBlur(id, blur)), "BLOCK.BLUR_UNSUPPORTED");
    EXPECT_EQ(errorIdOf(qor().setBlurEnabled(id, true)), "BLOCK.BLUR_UNSUPPORTED");
    EXPECT_EQ(errorIdOf(qor().isBlurEnabled(id)), "BLOCK.BLUR_UNSUPPORTED");
  }
  // A block without Blur: false, and the methods refuse it.
  const Block group = detached("//velmar.qor/group");
  // Guards the premise: if groups carried Blur, the checks below would no longer cover the
  // unsupported case.
  ASSERT_FALSE(reg().allOf<db::Blur>(toEntity(group)));
  EXPECT_FALSE(qor().supportsBlur(group).value());
  EXPECT_EQ(errorIdOf(qor().getBlur(group)), "BLOCK.BLUR_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(qor().setBlur(group, blur)), "BLOCK.BLUR_UNSUPPORTED");
}

TEST_F(AppearanceBlurTest, BlurBlocksAreSharedAndNeverDestroyedByReplacement) {
  const Block a = graphic();
  const Block b = graphic();
  const Block x = qor().createBlur("test_soft").value();
  const Block y = qor().createBlur("test_soft").value();
  ASSERT_TRUE(qor().setBlur(a, x).hasValue());
  ASSERT_TRUE(qor().setBlur(b, x).hasValue());
  // Two users of one blur give two entries in its connection set.
  EXPECT_EQ(connectionsOf(x).connections.size(), 2u);

  ASSERT_TRUE(qor().setBlur(a, y).hasValue());
  EXPECT_EQ(qor().getBlur(a).value(), y);
  ASSERT_TRUE(reg().valid(toEntity(x)));
  // Replacing the blur must update both sides: `a` leaves the set of `x` and enters that of `y`.
  // Comparing whole sets would also reveal a stale entry.
  EXPECT_EQ(connectionsOf(x).connections, (std::unordered_set<ecs::Entity>{toEntity(b)}));
  EXPECT_EQ(connectionsOf(y).connections, (std::unordered_set<ecs::Entity>{toEntity(a)}));

  // The last block leaving X does not destroy it either.
  ASSERT_TRUE(qor().setBlur(b, y).hasValue());
  // An empty connection set is a valid state for a blur block, so it can still be assigned later.
  EXPECT_TRUE(reg().valid(toEntity(x)));
  EXPECT_TRUE(connectionsOf(x).connections.empty());
}

TEST_F(AppearanceBlurTest, SetBlurRefusesWhatIsNoLiveBlurBlock) {
  const Block block = graphic();
  const Block x = qor().createBlur("test_soft").value();
  // Gives the block a working blur first, so that the end of the test can tell a refused call from
  // one that cleared the old link.
  ASSERT_TRUE(qor().setBlur(block, x).hasValue());
  const Block dead = qor().createBlur("test_soft").value();
  // The id remains an ordinary number after this, but it no longer refers to a live block.
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(dead));
  const Block fill = detached("//velmar.qor/fill/color");

  const auto deadResult = qor().setBlur(block, dead);
  ASSERT_EQ(errorIdOf(deadResult), "BLOCK.ID_INVALID");
  // The error names the blur that was passed in, not the block that was to receive it.
  EXPECT_EQ(intParam(deadResult.error(), "block"), static_cast<std::int64_t>(dead));
  const auto fillResult = qor().setBlur(block, fill);
  ASSERT_EQ(errorIdOf(fillResult), "BLOCK.BLUR_UNKNOWN_TYPE");
  EXPECT_EQ(stringParam(fillResult.error(), "type"), "//velmar.qor/fill/color");
  EXPECT_EQ(errorIdOf(qor().setBlur(block, graphic())), "BLOCK.BLUR_UNKNOWN_TYPE");

  // After three refusals the old link is intact on both sides, and the fill, which has a
  // connection set too, has gained no entry.
  EXPECT_EQ(qor().getBlur(block).value(), x);
  EXPECT_TRUE(connectionsOf(x).connections.contains(toEntity(block)));
  EXPECT_TRUE(reg().get<db::RenderBlockConnections>(toEntity(fill)).connections.empty());
}

TEST_F(AppearanceBlurTest, EnabledFlagIsIndependentOfTheBlurBlockAndOfScopes) {
  const Block block = graphic();
  // No blur is a successful answer of kNullBlock, not an error, and the flag can be switched in
  // that state.
  ASSERT_EQ(qor().getBlur(block).value(), kNullBlock);
  ASSERT_TRUE(qor().setBlurEnabled(block, false).hasValue());
  EXPECT_FALSE(qor().isBlurEnabled(block).value());
  ASSERT_TRUE(qor().setBlurEnabled(block, true).hasValue());
  EXPECT_TRUE(qor().isBlurEnabled(block).value());

  enforceScopes();
  // Scopes are enforced only from here on, so the calls above also show the flag working without
  // them.
  settings().globalScopes.appearance.blur = types::GlobalScopeState::Deny;
  // Creating a blur still succeeds under the denied scope; only attaching it to the block is
  // refused.
  const Block x = qor().createBlur("test_soft").value();
  const auto denied = qor().setBlur(block, x);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "appearance/blur");
  // The refusal comes before anything is linked, so neither the block nor the blur has changed.
  EXPECT_EQ(qor().getBlur(block).value(), kNullBlock);
  EXPECT_TRUE(connectionsOf(x).connections.empty());
  EXPECT_TRUE(qor().setBlurEnabled(block, false).hasValue());
  EXPECT_FALSE(qor().isBlurEnabled(block).value());
}

}  // namespace
}  // namespace qor::testing::appearance
