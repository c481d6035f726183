// The shared checks of the block methods: block validity, scene attachment,
// colour ranges, the scope gate, the type-key normalisers and the checked
// component read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/base/qor_helpers.h"
#include "api/tests/blocks_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/operations/block_checks.h"
#include "engine/types/color.h"

namespace qor::testing {
namespace {

// Calls the check functions directly and reads the optional error they return: empty means the
// check passed, filled means an id, typed parameters and a message to compare. Where a state is
// easier to force than to reach, a test edits the registry by hand, for instance by creating a
// bare entity or removing a component. Limits, global scopes and the enforcement switch live in
// shared settings, so a test sets them before the call that depends on them. The normaliser tests
// are plain string work and need no scene.
TEST_F(BlocksTest, BlockCheckRefusesUnusableIdsWithTheIdPassed) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block destroyed = newBlock();
  // Destroyed through the engine action rather than the facade, so no scope decision can get in
  // the way of the setup.
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(destroyed));
  const Block generated = newGeneratedChild(page);
  // A live entity without a block type.
  const Block plain = toBlock(scene().registry.create());
  // A well-formed id close to the top of the index range, far above the few entities this test
  // makes. It must be refused because the registry holds no such entity, not because the number
  // looks odd.
  const Block neverIssued = toBlock(ecs::makeEntity(ecs::kMaxEntityIndex - 7, 3));

  // One error covers every row: the caller learns which id was unusable but not why. The generated
  // block and the entity without a type are alive, so being alive in the registry is not enough to
  // pass.
  const struct {
    const char* label;
    Block block;
  } cases[] = {
      {"null id", 4294967295u}, {"destroyed", destroyed},          {"never issued", neverIssued},
      {"generated", generated}, {"entity without a type", plain},
  };
  for (const auto& c : cases) {
    auto error = isInvalid(scene(), c.block);
    ASSERT_TRUE(error.has_value()) << c.label;
    EXPECT_EQ(error->id(), "BLOCK.UNKNOWN") << c.label;
    // The parameter is a signed 64-bit number, so the id is widened before comparing. The null id
    // stays 4294967295 that way, where a signed 32-bit value would read -1.
    EXPECT_EQ(intParam(*error, "block"), static_cast<std::int64_t>(c.block)) << c.label;
    EXPECT_EQ(messageOf(*error), "Block " + std::to_string(c.block) + " is unknown.") << c.label;
  }

  // The counterpart to the loop: a check that refused everything would pass all the rows above, so
  // usable blocks have to get through as well.
  EXPECT_FALSE(isInvalid(scene(), sceneBlock).has_value());
  EXPECT_FALSE(isInvalid(scene(), page).has_value());
}

// An entity id combines an index with a version. Once a block is gone its index may be handed out
// again, and an id kept from before must stay unknown instead of suddenly meaning the new block.
TEST_F(BlocksTest, BlockCheckTellsAReusedIndexByItsVersion) {
  const Block first = newBlock();
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(first));
  // Creating blocks until the index comes back with a new version.
  Block reused = toBlock(ecs::nullEntity);
  // No particular order of index reuse is assumed, only that the index returns within 64
  // creations. Candidates that do not match stay alive, so each round has to take another entity.
  for (int i = 0; i < 64 && reused == toBlock(ecs::nullEntity); ++i) {
    const Block candidate = newBlock();
    if (ecs::entityIndex(toEntity(candidate)) == ecs::entityIndex(toEntity(first))) reused = candidate;
  }
  // Stops here if the index never came back; the expectations below would otherwise run on the
  // null id and say nothing about versions.
  ASSERT_NE(reused, toBlock(ecs::nullEntity)) << "the index of a destroyed block was not reused";
  // The indices are equal at this point, so a difference between the two ids can only come from
  // the version.
  ASSERT_NE(reused, first);
  EXPECT_TRUE(isInvalid(scene(), first).has_value());
  EXPECT_FALSE(isInvalid(scene(), reused).has_value());
}

// A fill made here has no parent and is not part of any page, yet it is a usable block. Validity
// must therefore not be tied to being placed in the scene.
TEST_F(BlocksTest, RenderBlocksPassTheBlockCheck) {
  auto fill = qor().createFill("color");
  ASSERT_TRUE(fill.hasValue());
  EXPECT_FALSE(isInvalid(scene(), fill.value()).has_value());
  EXPECT_TRUE(qor().isValid(fill.value()));
}

// The scene block counts as attached to itself although nothing is above it. The graphic sits
// below the page, so the check has to follow the parents upwards instead of looking at the direct
// parent alone.
TEST_F(BlocksTest, AttachmentCheckPassesForTheSceneAndBlocksBelowIt) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block inside = createBlockIn("//velmar.qor/graphic", page);
  // A valid block without a parent, so the error below concerns attachment and not the id.
  const Block loose = newBlock();

  EXPECT_FALSE(isNotAttachedToScene(scene(), sceneBlock).has_value());
  EXPECT_FALSE(isNotAttachedToScene(scene(), page).has_value());
  EXPECT_FALSE(isNotAttachedToScene(scene(), inside).has_value());
  auto error = isNotAttachedToScene(scene(), loose);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->id(), "BLOCK.NOT_ATTACHED_TO_SCENE");
  EXPECT_EQ(intParam(*error, "block"), static_cast<std::int64_t>(loose));
  EXPECT_EQ(messageOf(*error), "Block " + std::to_string(loose) + " is not attached to a scene.");
}

// The prefix test is a plain, case-sensitive comparison of the start of the key, and whatever
// fails it is prefixed unchanged. "//velmar.qor" has 12 characters against the prefix's 13, so it
// does not match and becomes "//velmar.qor///velmar.qor". The reverse function strips the block
// prefix only when it is whole and otherwise returns the key as it came.
TEST(TypeKeyNormalisers, AddTheirPrefixUnlessTheKeyStartsWithIt) {
  const struct {
    std::string (*normalise)(const std::string&);
    std::string key;
    std::string expected;
  } cases[] = {
      {&toBlockTypeURI, "graphic", "//velmar.qor/graphic"},
      {&toBlockTypeURI, "//velmar.qor/graphic", "//velmar.qor/graphic"},
      {&toBlockTypeURI, "", "//velmar.qor/"},
      // Every built-in key already carries the block prefix.
      {&toBlockTypeURI, "//velmar.qor/fill/color", "//velmar.qor/fill/color"},
      // A prefix that differs in case is not the prefix.
      {&toBlockTypeURI, "//Velmar.qor/graphic", "//velmar.qor///Velmar.qor/graphic"},
      // Shorter than the prefix.
      {&toBlockTypeURI, "//velmar.qor", "//velmar.qor///velmar.qor"},
      {&toFillTypeURI, "color", "//velmar.qor/fill/color"},
      {&toFillTypeURI, "//velmar.qor/effect/glow", "//velmar.qor/fill///velmar.qor/effect/glow"},
      {&toEffectTypeURI, "glow", "//velmar.qor/effect/glow"},
      {&toEffectTypeURI, "//velmar.qor/effect/glow", "//velmar.qor/effect/glow"},
      {&toBlurTypeURI, "uniform", "//velmar.qor/blur/uniform"},
      {&toShapeTypeURI, "star", "//velmar.qor/shape/star"},
      {&toShapeTypeURI, "", "//velmar.qor/shape/"},
      {&toAnimationTypeURI, "slide", "//velmar.qor/animation/slide"},
      {&fromBlockTypeURI, "//velmar.qor/fill/color", "fill/color"},
      {&fromBlockTypeURI, "//velmar.qor/", ""},
      {&fromBlockTypeURI, "graphic", "graphic"},
      {&fromBlockTypeURI, "//velmar.qo", "//velmar.qo"},
  };
  // The key is quoted in the failure text because some rows pass an empty one.
  for (const auto& c : cases) EXPECT_EQ(c.normalise(c.key), c.expected) << "key '" << c.key << "'";
}

// Comparing the whole list fixes its length as well as its order: a bare key is tried as a block
// first and as a blur last, and adding the shape or animation normaliser would fail here too.
TEST(TypeKeyNormalisers, PropertyKeyResolutionTriesBlockFillEffectBlurInOrder) {
  const auto& list = typeKeyNormalisers();
  std::vector<std::string> forms;
  for (auto normalise : list) forms.push_back(normalise("x"));
  EXPECT_EQ(forms, (std::vector<std::string>{"//velmar.qor/x", "//velmar.qor/fill/x", "//velmar.qor/effect/x",
                                             "//velmar.qor/blur/x"}));
}

// Which parts are checked depends on the colour space: sRGB looks at its channels and ignores the
// tint, CMYK looks at channels and then the tint, a spot colour looks at the tint alone. Channels
// go in order and the first bad one is reported, so green -1 hides blue 2 in the same colour.
TEST_F(BlocksTest, ColorRangeCheckReportsTheFirstBadChannelOrTheTint) {
  // NaN is neither below 0 nor above 1, so a check written as "less than 0 or greater than 1"
  // would let it through. The NaN rows require it to be refused.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto cmyk = [](float c, float m, float y, float k, float tint) {
    return types::Color{types::ColorSpace::CMYK, {c, m, y, k}, {}, tint, {}};
  };
  // All four channels are 5, far out of range, so a spot colour with a good tint passes only if
  // its channels are not read.
  const auto spot = [](float tint) { return types::Color{types::ColorSpace::SpotColor, {5, 5, 5, 5}, "Gold", tint, {}}; };
  const struct {
    const char* label;
    types::Color color;
    const char* id;  // nullptr: passes
    const char* component;
    // Ignored when the row passes or the reported value is NaN. Otherwise it must match the float
    // as widened to double: 1.0001f becomes a slightly different double than the literal 1.0001,
    // hence the cast in that row.
    double value;
  } cases[] = {
      {"valid sRGB", types::makeSRGBColor(1.0f, 0.0f, 0.5f, 1.0f), nullptr, nullptr, 0.0},
      {"negative zero", types::makeSRGBColor(-0.0f, 0.0f, 0.0f, 1.0f), nullptr, nullptr, 0.0},
      {"sRGB tint ignored", types::Color{types::ColorSpace::sRGB, {0, 0, 0, 1}, {}, 7.0f, {}}, nullptr, nullptr, 0.0},
      {"alpha above one", types::makeSRGBColor(1.0f, 0.0f, 0.5f, 1.0001f), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE",
       "Alpha", static_cast<double>(1.0001f)},
      {"first of two bad", types::makeSRGBColor(0.5f, -1.0f, 2.0f, 1.0f), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE",
       "Green", -1.0},
      {"NaN red", types::makeSRGBColor(nan, 0.0f, 0.0f, 1.0f), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE", "Red", 0.0},
      {"CMYK key", cmyk(0, 0, 0, 1.5f, 1), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE", "Key", 1.5},
      {"CMYK tint", cmyk(0.1f, 0.2f, 0.3f, 0.4f, 2.0f), "BLOCK.COLOR_TINT_OUT_OF_RANGE", nullptr, 2.0},
      {"spot ignores channels", spot(0.5f), nullptr, nullptr, 0.0},
      {"spot NaN tint", spot(nan), "BLOCK.COLOR_TINT_OUT_OF_RANGE", nullptr, 0.0},
      // A colour space that is none: a loaded document refuses it, so the
      // setters do, before its channels are looked at.
      {"colour space 3", types::Color{static_cast<types::ColorSpace>(3), {0, 0, 0, 1}, {}, 1.0f, {}},
       "BLOCK.COLOR_SPACE_INVALID", nullptr, 3.0},
      {"colour space 255", types::Color{static_cast<types::ColorSpace>(255), {nan, 0, 0, 1}, {}, 1.0f, {}},
       "BLOCK.COLOR_SPACE_INVALID", nullptr, 255.0},
  };
  for (const auto& c : cases) {
    auto error = hasInvalidColorRange(qor(), c.color);
    if (c.id == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.label;
      continue;
    }
    ASSERT_TRUE(error.has_value()) << c.label;
    EXPECT_EQ(error->id(), c.id) << c.label;
    // Errors about the tint or the colour space concern no single channel, so those rows have no
    // component to compare.
    if (c.component != nullptr) {
      EXPECT_EQ(stringParam(*error, "component"), c.component) << c.label;
    }
    auto value = doubleParam(*error, "value");
    ASSERT_TRUE(value.has_value()) << c.label;
    // NaN is unequal even to itself, so comparing it could not succeed; that the value is present
    // is all that can be asked.
    if (std::isnan(*value)) continue;
    EXPECT_DOUBLE_EQ(*value, c.value) << c.label;
  }
}

// The values 1.5 and -0.5 are exact in binary, so the number in the message carries no rounding
// digits.
TEST_F(BlocksTest, ColorRangeCheckMessagesNameTheChannel) {
  auto error = hasInvalidColorRange(qor(), types::makeSRGBColor(0.0f, 0.0f, 1.5f, 1.0f));
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(messageOf(*error), "Blue color component out of range [0, 1]: 1.5.");
  auto tint = hasInvalidColorRange(qor(), types::Color{types::ColorSpace::SpotColor, {}, "Gold", -0.5f, {}});
  ASSERT_TRUE(tint.has_value());
  EXPECT_EQ(messageOf(*tint), "Tint out of range [0, 1]: -0.5.");
}

// The limit is inclusive: with 4 set, "Gold" and "Ref1" pass at exactly four characters, while
// "Golden" with 6 and "Ref12" with 5 are refused. The message names the field, the length found
// and the setting.
TEST_F(BlocksTest, ColorRangeCheckKeepsTheNamesOfAColourToTheBudgetOfNames) {
  settings().text.maxNameLength = 4;
  EXPECT_FALSE(hasInvalidColorRange(qor(), types::Color{types::ColorSpace::SpotColor, {}, "Gold", 1.0f, "Ref1"}));
  auto name = hasInvalidColorRange(qor(), types::Color{types::ColorSpace::SpotColor, {}, "Golden", 1.0f, {}});
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(messageOf(*name), "spotColorName length 6 is above the limit of 4 set by \"text/maxNameLength\".");
  // An sRGB colour this time: the external reference is measured whatever the colour space, not
  // just for spot colours.
  auto reference = hasInvalidColorRange(qor(), types::Color{types::ColorSpace::sRGB, {0, 0, 0, 1}, {}, 1.0f, "Ref12"});
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(messageOf(*reference), "externalReference length 5 is above the limit of 4 set by \"text/maxNameLength\".");
}

// With enforcement off the gate answers before it looks at the setting, the block or the key. An
// empty result therefore does not prove that the block exists or that the scope is a real one;
// callers need their own block check.
TEST_F(BlocksTest, ScopeGateIsOpenWhileEnforcementIsOff) {
  const Block block = newBlock();
  settings().globalScopes.layer.move = types::GlobalScopeState::Deny;
  enforceScopes(false);
  EXPECT_FALSE(checkPermission(qor(), block, "layer/move").has_value());
  EXPECT_FALSE(checkPermission(qor(), 4294967295u, "layer/move").has_value());
  EXPECT_FALSE(checkPermission(qor(), block, "no/such/scope").has_value());
}

// Deny refuses outright, while Defer leaves the decision to the block's own flag, which is off for
// these scopes on a new block. Both end in the same error id and differ only in the sentence
// chosen for the scope.
TEST_F(BlocksTest, ScopeGateComposesTheDenial) {
  const Block block = newBlock();
  enforceScopes(true);
  settings().globalScopes.layer.move = types::GlobalScopeState::Deny;
  settings().globalScopes.layer.visibility = types::GlobalScopeState::Defer;
  settings().globalScopes.fill.changeType = types::GlobalScopeState::Defer;

  const struct {
    const char* scope;
    const char* message;
  } cases[] = {
      {"layer/move", "Modification of this block's position is not allowed. Missing scope: \"layer/move\""},
      {"layer/visibility", "Editing the visibility this block is not allowed. Missing scope: \"layer/visibility\""},
      {"fill/changeType", "Changing the fill type of this block is not allowed. Missing scope: \"fill/changeType\""},
      // Composite key: denied through "layer/move".
      {"design/arrange", "Modification of this block's layout properties is not allowed. Missing scope: "
                         "\"design/arrange\""},
      // Composite key without a sentence of its own.
      {"design/arrange/move", "Missing scope: \"design/arrange/move\""},
  };
  for (const auto& c : cases) {
    auto error = checkPermission(qor(), block, c.scope);
    ASSERT_TRUE(error.has_value()) << c.scope;
    EXPECT_EQ(error->id(), "BLOCK.SCOPE_PERMISSION_DENIED") << c.scope;
    EXPECT_EQ(messageOf(*error), c.message) << c.scope;
    // The scope parameter is the key that was asked for. For "design/arrange" it stays the
    // composite key, although "layer/move" is what decided.
    EXPECT_EQ(stringParam(*error, "scope"), c.scope);
    EXPECT_EQ(stringParam(*error, "message"), c.message);
  }

  // The block's own flag lets a deferred scope pass; Allow passes anyway.
  ASSERT_TRUE(qor().setScopeEnabled(block, "layer/visibility", true).hasValue());
  EXPECT_FALSE(checkPermission(qor(), block, "layer/visibility").has_value());
  EXPECT_FALSE(checkPermission(qor(), block, "layer/rotate").has_value());
}

// When no decision can be reached, the gate hands on the underlying error instead of reporting a
// denial, so a caller can tell a bad id or key from a missing permission.
TEST_F(BlocksTest, ScopeGatePassesDecisionErrorsOnUnchanged) {
  const Block block = newBlock();
  const Block destroyed = newBlock();
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(destroyed));
  enforceScopes(true);

  auto unknown = checkPermission(qor(), destroyed, "layer/move");
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->id(), "BLOCK.UNKNOWN");

  auto invalid = checkPermission(qor(), block, "layer/jump");
  ASSERT_TRUE(invalid.has_value());
  EXPECT_EQ(invalid->id(), "BLOCK.SCOPE_INVALID");
  EXPECT_EQ(stringParam(*invalid, "scope"), "layer/jump");

  // Done last, because the block can no longer hold scope flags afterwards. It is still a valid
  // block, which is why the error differs from the one for an unknown id.
  scene().registry.remove<designblocks::DesignBlockScopes>(toEntity(block));
  auto unsupported = checkPermission(qor(), block, "layer/move");
  ASSERT_TRUE(unsupported.has_value());
  EXPECT_EQ(unsupported->id(), "BLOCK.SCOPES_UNSUPPORTED");
}

TEST_F(BlocksTest, ScopeGateKeepsTheKeyAsPassed) {
  const Block block = newBlock();
  enforceScopes(true);
  // Keys are matched exactly: a key in other case names no scope.
  auto error = checkPermission(qor(), block, "Layer/Move");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->id(), "BLOCK.SCOPE_INVALID");
  EXPECT_EQ(stringParam(*error, "scope"), "Layer/Move");
  // Composing the sentence does not validate the key: one without its own wording, even one that
  // names no scope, gets just the bare "Missing scope" part.
  EXPECT_EQ(operations::scopeDenialMessage("Layer/Move"), "Missing scope: \"Layer/Move\"");
}

// The block is checked before the component. A live block that lacks the component gives the
// missing-component error, while the null id gives the unknown-block error whichever component is
// asked for.
TEST_F(BlocksTest, CheckedComponentReadCopiesOrNamesTheMissingComponent) {
  const Block block = newBlock();
  scene().registry.patch<designblocks::CommonDesignBlockProps>(
      toEntity(block), [](designblocks::CommonDesignBlockProps& props) { props.name = "Logo"; });
  auto props = getComponent<designblocks::CommonDesignBlockProps>(scene(), block);
  ASSERT_TRUE(props.hasValue());
  EXPECT_EQ(props->name, "Logo");

  auto missing = getComponent<designblocks::DesignBlockMetadata>(scene(), block);
  EXPECT_EQ(errorIdOf(missing), "BLOCK.MISSING_REQUESTED_COMPONENT");
  auto unknown = getComponent<designblocks::CommonDesignBlockProps>(scene(), 4294967295u);
  EXPECT_EQ(errorIdOf(unknown), "BLOCK.UNKNOWN");
}

}  // namespace
}  // namespace qor::testing
