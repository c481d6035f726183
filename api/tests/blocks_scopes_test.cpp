// Block metadata, the scope list, the block's scope flags and the scope
// decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/tests/blocks_test_support.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::testing {
namespace {

// Covers metadata, which is free text by key, and scopes, which decide whether an edit is allowed.
// Metadata calls are checked for overwriting, empty keys, missing keys and dead blocks. A scope
// decision takes a global state and a flag on the block, and the tests change both to see which
// one wins. Composite keys stand for several plain keys, so one write reaches several flags and
// one read depends on all of them. Expected values are often read with a fallback that would fail
// the check, so an error cannot pass for an answer.
TEST_F(BlocksTest, MetadataKeepsOneValuePerKey) {
  const Block block = newBlock();
  EXPECT_FALSE(qor().hasMetadata(block, "author").valueOr(true));
  EXPECT_EQ(qor().findAllMetadata(block).valueOr(std::vector<std::string>{"<error>"}), std::vector<std::string>{});

  ASSERT_TRUE(qor().setMetadata(block, "author", "Ann").hasValue());
  ASSERT_TRUE(qor().setMetadata(block, "author", "Bob").hasValue());
  // An empty key with an empty value is an ordinary entry. It is listed, read and removed like any
  // other.
  ASSERT_TRUE(qor().setMetadata(block, "", "").hasValue());
  EXPECT_EQ(qor().getMetadata(block, "author").valueOr("<error>"), "Bob");
  EXPECT_EQ(qor().getMetadata(block, "").valueOr("<error>"), "");
  auto keys = qor().findAllMetadata(block);
  ASSERT_TRUE(keys.hasValue());
  // Sorted first, so the test does not depend on the order in which keys are returned. The empty
  // key then comes before "author".
  std::sort(keys.value().begin(), keys.value().end());
  EXPECT_EQ(keys.value(), (std::vector<std::string>{"", "author"}));

  ASSERT_TRUE(qor().removeMetadata(block, "author").hasValue());
  ASSERT_TRUE(qor().removeMetadata(block, "").hasValue());
  EXPECT_FALSE(qor().hasMetadata(block, "author").valueOr(true));
  EXPECT_EQ(qor().findAllMetadata(block).valueOr(std::vector<std::string>{"<error>"}), std::vector<std::string>{});
  // The component stays after its last key is gone, and is reused.
  EXPECT_TRUE(scene().registry.allOf<designblocks::DesignBlockMetadata>(toEntity(block)));
  ASSERT_TRUE(qor().setMetadata(block, "author", "Cy").hasValue());
  EXPECT_EQ(qor().getMetadata(block, "author").valueOr("<error>"), "Cy");
}

TEST_F(BlocksTest, MissingMetadataKeysAndDeadBlocksFail) {
  const Block block = newBlock();
  // Reading and removing share one failure. Removing a key that is not there is an error, not a
  // silent success.
  for (int method = 0; method < 2; ++method) {
    const auto id = method == 0 ? errorIdOf(qor().getMetadata(block, "owner"))
                                : errorIdOf(qor().removeMetadata(block, "owner"));
    EXPECT_EQ(id, "BLOCK.KEY_NOT_FOUND") << method;
  }
  auto missing = qor().getMetadata(block, "owner");
  ASSERT_FALSE(missing.hasValue());
  EXPECT_EQ(stringParam(missing.error(), "key"), "owner");
  // The error carries the key and the block id, and the message is built from both.
  EXPECT_EQ(intParam(missing.error(), "block"), static_cast<std::int64_t>(block));
  EXPECT_EQ(messageOf(missing.error()), "Key owner on block " + std::to_string(block) + " not found.");

  const Block dead = 4294967295u;
  EXPECT_EQ(errorIdOf(qor().setMetadata(dead, "k", "v")), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().getMetadata(dead, "k")), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().hasMetadata(dead, "k")), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().removeMetadata(dead, "k")), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(qor().findAllMetadata(dead)), "BLOCK.UNKNOWN");
}

// Compared as a whole vector, so a key that is added, dropped or moved fails the test.
// "design/arrange" is accepted as a key elsewhere but is not listed, since the list has only plain
// keys.
TEST_F(BlocksTest, ScopeListHasTheTwentyFiveKeysInOrder) {
  const std::vector<std::string> expected = {
      "text/edit",        "text/character",      "fill/change",          "fill/changeType",
      "stroke/change",    "shape/change",        "layer/move",           "layer/resize",
      "layer/rotate",     "layer/flip",          "layer/crop",           "layer/opacity",
      "layer/blendMode",  "layer/visibility",    "layer/clipping",       "appearance/adjustments",
      "appearance/filter", "appearance/effect",  "appearance/blur",      "appearance/shadow",
      "appearance/animation", "lifecycle/destroy", "lifecycle/duplicate", "editor/add",
      "editor/select",
  };
  EXPECT_EQ(qor().findAllScopes(), expected);
}

TEST_F(BlocksTest, ScopeFlagsAndCompositeKeys) {
  const Block block = newBlock();
  EXPECT_FALSE(qor().isScopeEnabled(block, "layer/move").valueOr(true));
  // One write to the composite key turns on the move, resize, rotate and flip flags, which the
  // loop then reads one by one.
  ASSERT_TRUE(qor().setScopeEnabled(block, "design/arrange", true).hasValue());
  for (const char* key : {"layer/move", "layer/resize", "layer/rotate", "layer/flip", "design/arrange"}) {
    EXPECT_TRUE(qor().isScopeEnabled(block, key).valueOr(false)) << key;
  }
  // Underlying flags that disagree read as false.
  ASSERT_TRUE(qor().setScopeEnabled(block, "layer/flip", false).hasValue());
  EXPECT_FALSE(qor().isScopeEnabled(block, "design/arrange").valueOr(true));

  auto invalid = qor().setScopeEnabled(block, "layer/jump", true);
  EXPECT_EQ(errorIdOf(invalid), "BLOCK.SCOPE_INVALID");
  EXPECT_EQ(stringParam(invalid.error(), "scope"), "layer/jump");
  EXPECT_EQ(errorIdOf(qor().isScopeEnabled(block, "layer/jump")), "BLOCK.SCOPE_INVALID");
  EXPECT_EQ(errorIdOf(qor().setScopeEnabled(4294967295u, "layer/move", true)), "BLOCK.UNKNOWN");

  // A living block without the scopes component gets its own error, distinct from that for an
  // unknown block or an invalid key.
  scene().registry.remove<designblocks::DesignBlockScopes>(toEntity(block));
  EXPECT_EQ(errorIdOf(qor().isScopeEnabled(block, "layer/move")), "BLOCK.SCOPES_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(qor().setScopeEnabled(block, "layer/move", true)), "BLOCK.SCOPES_UNSUPPORTED");
}

TEST_F(BlocksTest, ScopeDecisionCombinesGlobalStateAndBlockFlag) {
  const Block block = newBlock();
  // A reference into the live settings, so each assignment to it changes the global state the
  // facade decides by.
  auto& move = settings().globalScopes.layer.move;
  // Allow and Deny settle the matter whatever the flag says. Only under Defer does the result
  // follow the flag.
  const struct {
    types::GlobalScopeState global;
    bool flag;
    bool allowed;
  } cases[] = {
      {types::GlobalScopeState::Allow, false, true}, {types::GlobalScopeState::Allow, true, true},
      {types::GlobalScopeState::Deny, true, false},  {types::GlobalScopeState::Deny, false, false},
      {types::GlobalScopeState::Defer, true, true},  {types::GlobalScopeState::Defer, false, false},
  };
  for (const auto& c : cases) {
    move = c.global;
    ASSERT_TRUE(qor().setScopeEnabled(block, "layer/move", c.flag).hasValue());
    auto allowed = qor().isAllowedByScope(block, "layer/move");
    ASSERT_TRUE(allowed.hasValue());
    EXPECT_EQ(allowed.value(), c.allowed) << static_cast<int>(c.global) << " flag " << c.flag;
  }

  // A composite key passes only when every underlying key passes.
  move = types::GlobalScopeState::Allow;
  settings().globalScopes.layer.flip = types::GlobalScopeState::Defer;
  ASSERT_TRUE(qor().setScopeEnabled(block, "layer/flip", false).hasValue());
  EXPECT_FALSE(qor().isAllowedByScope(block, "design/arrange").valueOr(true));
  ASSERT_TRUE(qor().setScopeEnabled(block, "layer/flip", true).hasValue());
  EXPECT_TRUE(qor().isAllowedByScope(block, "design/arrange").valueOr(false));

  EXPECT_EQ(errorIdOf(qor().isAllowedByScope(block, "nothing")), "BLOCK.SCOPE_INVALID");
  EXPECT_EQ(errorIdOf(qor().isAllowedByScope(4294967295u, "layer/move")), "BLOCK.UNKNOWN");
}

// The scope is denied globally, and the fill is allowed all the same, so the decision for a render
// block does not follow the global state.
TEST_F(BlocksTest, RenderBlocksAreAlwaysAllowed) {
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  settings().globalScopes.fill.change = types::GlobalScopeState::Deny;
  EXPECT_TRUE(qor().isAllowedByScope(fill.value(), "fill/change").valueOr(false));
  enforceScopes(true);
  // checkPermission returns an optional that is empty when nothing stands in the way. With
  // enforcement on, the fill must still get no refusal.
  EXPECT_FALSE(checkPermission(qor(), fill.value(), "fill/change").has_value());
}

}  // namespace
}  // namespace qor::testing
