/*
 * Checks how scope keys are expanded, read, written and turned into permissions. A key first
 * becomes a list of underlying keys, which are then looked up in a block's flags or in the global
 * settings. A permission combines the two: the global state decides, and Defer hands the question
 * to the block's flag. The fixture also counts component updates, since some tests check that a
 * write notifies listeners even when it fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/designblocks/base/scope_permissions.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {
namespace {

using types::GlobalScopeState;

// Flattens the expansion into a list in visiting order, so tests can compare order as well as
// content.
std::vector<std::string> keysOf(const CorrespondingScopeKeys& keys) {
  std::vector<std::string> out;
  keys.forEachKey([&](const std::string& k) { out.push_back(k); });
  return out;
}

// Each test gets fresh services and counters from this fixture. The counters also run during a
// test's setup writes, so tests reset them just before the call they measure.
class ScopesTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  int scopeUpdates = 0;
  int settingsUpdates = 0;

  void SetUp() override {
    s.registry().onUpdate<DesignBlockScopes>().connect<&ScopesTest::countScope>(*this);
    s.main->registry.onUpdate<settings::QORSettings>().connect<&ScopesTest::countSettings>(*this);
  }
  void countScope(ecs::Registry&, ecs::Entity) { ++scopeUpdates; }
  void countSettings(ecs::Registry&, ecs::Entity) { ++settingsUpdates; }

  // Expands the key with an empty block type, so a compound key takes the same form as for a block
  // that is neither image nor text. The assertion leaves just this helper on failure; the calling
  // test goes on.
  void setGlobal(const std::string& key, GlobalScopeState state) {
    ASSERT_TRUE(setGlobalScope(*s.main, getCorrespondingScopeKeys(key, ""), state).hasValue());
  }
  // Takes compound keys too: design/arrange switches the four layer flags it stands for.
  void setFlag(ecs::Entity block, const std::string& key, bool on) {
    ASSERT_TRUE(setScopeEnabled(*s.scene, getCorrespondingScopeKeys(key, ""), block, on).hasValue());
  }
};

// For images design/style leaves out fill/change, which gives 11 keys in place of 12. An empty
// type expands like a graphic.
TEST_F(ScopesTest, CompoundKeysExpandByBlockType) {
  const auto imageStyle = keysOf(getCorrespondingScopeKeys("design/style", "//velmar.qor/image"));
  const auto otherStyle = keysOf(getCorrespondingScopeKeys("design/style", "//velmar.qor/graphic"));
  const auto noTypeStyle = keysOf(getCorrespondingScopeKeys("design/style", ""));
  EXPECT_EQ(imageStyle.size(), 11u);
  EXPECT_EQ(std::count(imageStyle.begin(), imageStyle.end(), "fill/change"), 0);
  EXPECT_EQ(otherStyle.size(), 12u);
  // Pins the position as well as the presence of the key, because a permission check visits the
  // keys in this order.
  EXPECT_EQ(otherStyle[1], "fill/change");
  EXPECT_EQ(noTypeStyle, otherStyle);

  struct Case {
    const char* key;
    const char* type;
    std::vector<std::string> expected;
  };
  // Compound keys are matched by exact case, and a key that is not compound comes back as itself.
  // Expansion therefore does not reject bad keys such as no/such; that happens when the key is
  // looked up.
  const std::vector<Case> cases = {
      {"content/replace", "//velmar.qor/text", {"text/edit"}},
      {"content/replace", "//velmar.qor/caption", {"text/edit"}},
      {"content/replace", "//velmar.qor/graphic", {"fill/change"}},
      {"content/replace", "", {"fill/change"}},
      {"design/arrange", "", {"layer/move", "layer/resize", "layer/rotate", "layer/flip"}},
      {"design/arrange/rotate", "x", {"layer/rotate"}},
      {"layer/move", "", {"layer/move"}},
      {"Design/Arrange", "", {"Design/Arrange"}},
      {"no/such", "", {"no/such"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.type);
    EXPECT_EQ(keysOf(getCorrespondingScopeKeys(c.key, c.type)), c.expected);
  }
}

// Covers each pairing of global state and flag. Allow and Deny ignore the flag, and Defer returns
// it unchanged.
TEST_F(ScopesTest, GlobalStateDecidesAndDeferAsksTheBlock) {
  struct Case {
    GlobalScopeState global;
    bool flag;
    bool allowed;
  };
  const Case cases[] = {
      {GlobalScopeState::Allow, false, true}, {GlobalScopeState::Allow, true, true},
      {GlobalScopeState::Deny, true, false},  {GlobalScopeState::Deny, false, false},
      {GlobalScopeState::Defer, true, true},  {GlobalScopeState::Defer, false, false},
  };
  const ecs::Entity block = s.block();
  for (const auto& c : cases) {
    // Gives each case its own number for failure output: the state's numeric value times ten plus
    // the flag, so value 2 with the flag on prints 21.
    SCOPED_TRACE(static_cast<int>(c.global) * 10 + c.flag);
    setGlobal("layer/move", c.global);
    setFlag(block, "layer/move", c.flag);
    const auto result = isAllowedByScopeWithResult(*s.scene, s.settings(), "layer/move", block);
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value(), c.allowed);
    // The plain bool form must agree with the form that can carry an error.
    EXPECT_EQ(isAllowedByScope(*s.scene, s.settings(), "layer/move", block), c.allowed);
  }
}

// A compound permission needs each underlying key to be allowed. One cleared flag or one global
// Deny among the four is enough to refuse it.
TEST_F(ScopesTest, CompoundPermissionStopsAtTheFirstRefusal) {
  const ecs::Entity block = s.block();
  setGlobal("design/arrange", GlobalScopeState::Defer);
  setFlag(block, "design/arrange", true);
  EXPECT_TRUE(isAllowedByScope(*s.scene, s.settings(), "design/arrange", block));
  setFlag(block, "layer/flip", false);
  EXPECT_FALSE(isAllowedByScope(*s.scene, s.settings(), "design/arrange", block));
  // Restores the flag first, so that the global Deny on layer/rotate is the sole cause of the
  // refusal that follows.
  setFlag(block, "layer/flip", true);
  setGlobal("layer/rotate", GlobalScopeState::Deny);
  EXPECT_FALSE(isAllowedByScope(*s.scene, s.settings(), "design/arrange", block));
}

// The render block tag settles the answer before anything else counts: a global Deny, an unknown
// key and a key without global state all give true. The entity has no scope flags either, and that
// is not reported as an error.
TEST_F(ScopesTest, RenderBlocksAreNeverRefused) {
  const ecs::Entity fill = s.registry().create();
  s.registry().emplace<RenderBlockTag>(fill);
  setGlobal("fill/change", GlobalScopeState::Deny);
  for (const char* key : {"fill/change", "no/such", "editor/zoom"}) {
    const auto result = isAllowedByScopeWithResult(*s.scene, s.settings(), key, fill);
    ASSERT_TRUE(result.hasValue()) << key;
    EXPECT_TRUE(result.value()) << key;
  }
}

TEST_F(ScopesTest, BlocksWithoutScopesAreReported) {
  // A bare entity without the scopes component, which is what makes a block unsupported here.
  const ecs::Entity plain = s.registry().create();
  const auto keys = getCorrespondingScopeKeys("layer/move", "");
  const std::string message = "Block " + std::to_string(ecs::toIntegral(plain)) + " does not support scopes.\n";
  const auto enabled = isScopeEnabled(*s.scene, keys, plain);
  const auto byName = isScopeEnabled(*s.scene, "layer/move", plain);
  const auto set = setScopeEnabled(*s.scene, keys, plain, true);
  const auto allowed = isAllowedByScopeWithResult(*s.scene, s.settings(), "layer/move", plain);
  // Collects addresses of the errors inside the four results, which works because those results
  // are named locals that outlive the loop. Each entry point must give the same id and the same
  // text, including the trailing newline.
  for (const Error* error : {&enabled.error(), &byName.error(), &set.error(), &allowed.error()}) {
    EXPECT_TRUE(error->contains(ErrorId::BLOCK_SCOPES_UNSUPPORTED));
    EXPECT_EQ(error->getMessage(), message);
  }
  // The bool form has no way to report the error, so it turns it into a refusal.
  EXPECT_FALSE(isAllowedByScope(*s.scene, s.settings(), "layer/move", plain));
}

TEST_F(ScopesTest, UnknownKeysAreInvalidAndSettingStillNotifies) {
  const ecs::Entity block = s.block();
  const auto read = isScopeEnabled(*s.scene, "no/such", block);
  ASSERT_FALSE(read.hasValue());
  EXPECT_EQ(read.error().getMessage(), "Invalid scope: no/such\n");

  scopeUpdates = 0;
  const auto set = setScopeEnabled(*s.scene, getCorrespondingScopeKeys("no/such", ""), block, true);
  ASSERT_FALSE(set.hasValue());
  EXPECT_EQ(set.error().getMessage(), "Invalid scope: no/such\n");
  // The component update fires once although the write failed. Listeners must not take an update
  // as proof that a flag changed.
  EXPECT_EQ(scopeUpdates, 1);

  const auto allowed = isAllowedByScopeWithResult(*s.scene, s.settings(), "no/such", block);
  ASSERT_FALSE(allowed.hasValue());
  EXPECT_TRUE(allowed.error().contains(ErrorId::BLOCK_SCOPE_INVALID));
  EXPECT_FALSE(isAllowedByScope(*s.scene, s.settings(), "no/such", block));
}

// These keys can be set and read on a block but are missing from the global struct. A permission
// check needs the global state first, so it fails with an invalid scope even though the flag is
// on; it does not fall back to the flag.
TEST_F(ScopesTest, BlockOnlyKeysHaveNoGlobalState) {
  const ecs::Entity block = s.block();
  for (const char* key : {"editor/inspect", "editor/present", "editor/managePages", "editor/zoom"}) {
    SCOPED_TRACE(key);
    setFlag(block, key, true);
    const auto enabled = isScopeEnabled(*s.scene, key, block);
    ASSERT_TRUE(enabled.hasValue());
    EXPECT_TRUE(enabled.value());
    const auto global = getGlobalScope(s.settings(), getCorrespondingScopeKeys(key, ""));
    ASSERT_FALSE(global.hasValue());
    EXPECT_EQ(global.error().getMessage(), std::string("Invalid scope: ") + key + "\n");
    const auto allowed = isAllowedByScopeWithResult(*s.scene, s.settings(), key, block);
    ASSERT_FALSE(allowed.hasValue());
    EXPECT_TRUE(allowed.error().contains(ErrorId::BLOCK_SCOPE_INVALID));
  }
}

// Mixed values are treated differently on the two sides. A block reports a compound key as enabled
// when all its flags are on, so one of four gives false without an error. The global getter has no
// single state to return and gives an error naming the compound key.
TEST_F(ScopesTest, MixedUnderlyingValues) {
  const ecs::Entity block = s.block();
  setFlag(block, "layer/move", true);
  const auto enabled = isScopeEnabled(*s.scene, "design/arrange", block);
  ASSERT_TRUE(enabled.hasValue());
  EXPECT_FALSE(enabled.value());

  setGlobal("layer/flip", GlobalScopeState::Deny);
  const auto global = getGlobalScope(s.settings(), getCorrespondingScopeKeys("design/arrange", ""));
  ASSERT_FALSE(global.hasValue());
  EXPECT_EQ(global.error().getMessage(), "Not all underlying scopes of design/arrange have the same value.\n");
  // Writing through the compound key brings all four states back in line, after which the getter
  // succeeds.
  setGlobal("design/arrange", GlobalScopeState::Defer);
  const auto same = getGlobalScope(s.settings(), getCorrespondingScopeKeys("design/arrange", ""));
  ASSERT_TRUE(same.hasValue());
  EXPECT_EQ(same.value(), GlobalScopeState::Defer);
}

TEST_F(ScopesTest, SetGlobalScopeMakesTheRecordAndPassesReflectionErrorsOn) {
  // The registry starts without a settings record, so the first write has to create it.
  EXPECT_EQ(s.main->registry.storage<settings::QORSettings>().size(), 0u);
  settingsUpdates = 0;
  const auto written = setGlobalScope(*s.main, getCorrespondingScopeKeys("design/style", ""), GlobalScopeState::Deny);
  ASSERT_TRUE(written.hasValue());
  EXPECT_EQ(s.main->registry.storage<settings::QORSettings>().size(), 1u);
  EXPECT_EQ(s.settings().globalScopes.appearance.shadow, GlobalScopeState::Deny);
  EXPECT_EQ(s.settings().globalScopes.fill.change, GlobalScopeState::Deny);
  // layer/move is not part of design/style and keeps its default of Allow.
  EXPECT_EQ(s.settings().globalScopes.layer.move, GlobalScopeState::Allow);
  // The write covers twelve keys but raises one update, so listeners run once per call and not
  // once per key.
  EXPECT_EQ(settingsUpdates, 1);

  const auto failed = setGlobalScope(*s.main, getCorrespondingScopeKeys("layer/nothing", ""), GlobalScopeState::Deny);
  ASSERT_FALSE(failed.hasValue());
  EXPECT_TRUE(failed.error().contains(ErrorId::UTILS_REFLECTION_KEY_PATH_MEMBER_MISSING)) << failed.error().getMessage();
  // The failed write still raised an update, the same behaviour as for block flags.
  EXPECT_EQ(settingsUpdates, 2);
}

// Both blocks see the same global states, so the difference comes from their own flags. Under
// Defer a block whose flags were never set is locked.
TEST_F(ScopesTest, AdopterBlocksAreEditableCreatorBlocksLocked) {
  // The role service sets Adopter as all Defer but "editor/add".
  setGlobal("design/style", GlobalScopeState::Defer);
  setGlobal("layer/move", GlobalScopeState::Defer);
  const ecs::Entity adopterBlock = s.block();
  s.registry().patch<DesignBlockScopes>(adopterBlock, [](DesignBlockScopes& sc) {
    sc.layer.move = true;
    sc.layer.opacity = true;
  });
  const ecs::Entity creatorBlock = s.block();
  EXPECT_TRUE(isAllowedByScope(*s.scene, s.settings(), "layer/move", adopterBlock));
  EXPECT_FALSE(isAllowedByScope(*s.scene, s.settings(), "layer/move", creatorBlock));
  EXPECT_FALSE(isAllowedByScope(*s.scene, s.settings(), "layer/opacity", creatorBlock));
}

TEST_F(ScopesTest, DocumentFormRoundTrips) {
  // Sets one flag in each of three nested groups, so a group lost on the way out or back would
  // show. The version is not set here: the 5 expected below is the struct's default.
  DesignBlockScopes scopes;
  scopes.layer.move = true;
  scopes.appearance.animation = true;
  scopes.editor.zoom = true;
  const auto text = types::toJson(scopes);
  ASSERT_TRUE(text.hasValue());
  const auto back = types::fromJson<DesignBlockScopes>(text.value());
  ASSERT_TRUE(back.hasValue());
  EXPECT_TRUE(back.value().layer.move);
  EXPECT_TRUE(back.value().appearance.animation);
  EXPECT_TRUE(back.value().editor.zoom);
  EXPECT_FALSE(back.value().layer.flip);
  EXPECT_EQ(back.value().version, 5);
  // A document with a version but without the scope groups is rejected; absent groups are not
  // filled with defaults.
  EXPECT_FALSE(types::fromJson<DesignBlockScopes>(R"({"version": 5})").hasValue());
}

}  // namespace
}  // namespace qor::designblocks
