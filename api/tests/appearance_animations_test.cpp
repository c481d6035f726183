// Animation slots through the facade: creating animation blocks, which
// blocks can be animated, and filling and reading the in, loop and out slots.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;
using animation::BlockAnimations;

// Tests act through the facade and check the registry underneath. BlockAnimations on a block names
// the animation in each slot, and RenderBlockConnections on an animation names the blocks that use
// it; the two have to agree after a slot is set or replaced.
class AppearanceAnimationTest : public AppearanceTest {
 protected:
  // Answers the null block after a failure, because a function that returns a value cannot use the
  // fatal ASSERT macros. The test then goes on with an id that the setters refuse.
  Block anim(const char* type) {
    const auto created = qor().createAnimation(type);
    EXPECT_TRUE(created.hasValue()) << type;
    return created.hasValue() ? created.value() : kNullBlock;
  }
  // Differs from graphic() by the Text component alone, so a setter that accepts this block and
  // refuses a plain graphic goes by that component.
  Block textBlock() {
    const Block block = graphic();
    reg().emplace<db::Text>(toEntity(block));
    return block;
  }
  // The animation must be alive and carry the component. The result is a reference into the
  // registry, so compare it at once and do not hold it while blocks are created or destroyed.
  const std::unordered_set<ecs::Entity>& connectionsOf(Block animation) {
    return reg().get<db::RenderBlockConnections>(toEntity(animation)).connections;
  }
  // Answers a copy. A block without the component gives a default record, so tests that care
  // whether the component exists ask allOf instead.
  BlockAnimations slotsOf(Block block) {
    const auto* slots = reg().tryGet<BlockAnimations>(toEntity(block));
    return slots ? *slots : BlockAnimations{};
  }
};

// A short name is completed with the animation prefix and a full key is taken as it is. A refusal
// reports the completed key, not the text passed in.
TEST_F(AppearanceAnimationTest, CreateAnimationCompletesTheKeyAndRefusesUnknownTypes) {
  struct Case {
    const char* type;
    const char* expectedKey;  // the created block's type, or the error's "type"
    bool created;
  };
  // The prefix "//velmar.qor/animation/" has 23 characters. The graphic key has 20, so it cannot
  // start with the prefix and is appended to it, which gives the three slashes in a row.
  const Case cases[] = {
      {"blur", "//velmar.qor/animation/blur", true},
      {"//velmar.qor/animation/blur", "//velmar.qor/animation/blur", true},
      {"blur_loop", "//velmar.qor/animation/blur_loop", true},
      {"unknown", "//velmar.qor/animation/unknown", false},
      // Shorter than the prefix: it gets the prefix too.
      {"//velmar.qor/graphic", "//velmar.qor/animation///velmar.qor/graphic", false},
      {"", "//velmar.qor/animation/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Counted before the call, so that a refused creation can be shown to leave no half-built
    // entity behind.
    const std::size_t before = reg().alive();
    const auto created = qor().createAnimation(c.type);
    if (c.created) {
      ASSERT_TRUE(created.hasValue());
      const ecs::Entity e = toEntity(created.value());
      EXPECT_EQ(reg().get<db::DesignBlockType>(e).key, c.expectedKey);
      EXPECT_TRUE(reg().allOf<db::AnimationBlockTag>(e));
      EXPECT_TRUE(connectionsOf(created.value()).empty());
    } else {
      // Fatal, because the next line reads the error, which a successful result does not have.
      ASSERT_EQ(errorIdOf(created), "BLOCK.ANIMATION_TYPE_NOT_REGISTERED");
      EXPECT_EQ(stringParam(created.error(), "type"), c.expectedKey);
      EXPECT_EQ(reg().alive(), before);
    }
  }
}

// A block that cannot be animated is a normal answer of false, not an error. A parent is not
// needed: the detached graphic answers true.
TEST_F(AppearanceAnimationTest, SupportsAnimationExcludesCamerasScenesAndRenderBlocks) {
  const Block camera = detached("//velmar.qor/camera");
  struct Case {
    const char* name;
    Block block;
    bool supported;
  };
  const Case cases[] = {
      {"scene", sceneId, false},
      {"camera", camera, false},
      {"video fill", detached("//velmar.qor/fill/video"), false},
      {"shape", qor().createShape("rect").value(), false},
      {"animation", anim("blur"), false},
      {"page", page, true},
      {"graphic", graphic(), true},
      {"text", textBlock(), true},
      {"detached graphic", detached("//velmar.qor/graphic"), true},
  };
  // Makes sure the block really is a camera to the registry; otherwise its false answer would
  // prove nothing about cameras.
  ASSERT_TRUE(reg().allOf<db::Camera>(toEntity(camera)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto supported = qor().supportsAnimation(c.block);
    ASSERT_TRUE(supported.hasValue());
    EXPECT_EQ(supported.value(), c.supported);
  }
}

TEST_F(AppearanceAnimationTest, UnknownBlocksFailEveryMethodWithTheBlockCheck) {
  // Both animations are valid and of the right kind for the slots they are passed to below, so the
  // target block is the one thing left to refuse.
  const Block blur = anim("blur");
  const Block loop = anim("blur_loop");
  // Three ways for an id to name no block: it was destroyed, it was never handed out, or it is
  // null.
  for (const Block id : {destroyedBlock(), kNeverIssued, kNullBlock}) {
    SCOPED_TRACE(id);
    const auto supported = qor().supportsAnimation(id);
    ASSERT_EQ(errorIdOf(supported), "BLOCK.UNKNOWN");
    EXPECT_EQ(intParam(supported.error(), "block"), static_cast<std::int64_t>(id));
    EXPECT_EQ(errorIdOf(qor().getInAnimation(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().getLoopAnimation(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().getOutAnimation(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setInAnimation(id, blur)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setLoopAnimation(id, loop)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setOutAnimation(id, blur)), "BLOCK.UNKNOWN");
  }
  // The failed setters must not have connected the animations to a block that does not exist.
  EXPECT_TRUE(connectionsOf(blur).empty());
  EXPECT_TRUE(connectionsOf(loop).empty());
}

TEST_F(AppearanceAnimationTest, SlotsFillIndependentlyAndConnectTheAnimation) {
  const Block block = graphic();
  // A block that never had an animation reads the null id in every slot.
  EXPECT_EQ(qor().getInAnimation(block).value(), kNullBlock);
  EXPECT_EQ(qor().getLoopAnimation(block).value(), kNullBlock);
  EXPECT_EQ(qor().getOutAnimation(block).value(), kNullBlock);
  // Reading the empty slots must not add the component as a side effect.
  EXPECT_FALSE(reg().allOf<BlockAnimations>(toEntity(block)));

  const Block in = anim("blur");
  ASSERT_TRUE(qor().setInAnimation(block, in).hasValue());
  EXPECT_EQ(qor().getInAnimation(block).value(), in);
  EXPECT_EQ(qor().getLoopAnimation(block).value(), kNullBlock);
  EXPECT_EQ(qor().getOutAnimation(block).value(), kNullBlock);
  // The connection runs the other way from the slot: the animation holds the block that uses it.
  EXPECT_EQ(connectionsOf(in), std::unordered_set<ecs::Entity>{toEntity(block)});

  const Block loop = anim("breathing_loop");
  const Block out = anim("baseline");
  ASSERT_TRUE(qor().setLoopAnimation(block, loop).hasValue());
  ASSERT_TRUE(qor().setOutAnimation(block, out).hasValue());
  // The record lists its slots in the order in, loop, out. Comparing it whole also shows that the
  // later setters left the in slot alone.
  EXPECT_EQ(slotsOf(block), (BlockAnimations{toEntity(in), toEntity(loop), toEntity(out)}));
  EXPECT_EQ(qor().getLoopAnimation(block).value(), loop);
  EXPECT_EQ(qor().getOutAnimation(block).value(), out);
  EXPECT_EQ(connectionsOf(loop), std::unordered_set<ecs::Entity>{toEntity(block)});
  EXPECT_EQ(connectionsOf(out), std::unordered_set<ecs::Entity>{toEntity(block)});

  // Pages can be animated too.
  const Block pageIn = anim("crop_zoom");
  ASSERT_TRUE(qor().setInAnimation(page, pageIn).hasValue());
  EXPECT_EQ(qor().getInAnimation(page).value(), pageIn);
}

TEST_F(AppearanceAnimationTest, ReplacingAnAnimationKeepsTheOldOneAliveAndUnconnected) {
  const Block block = graphic();
  const Block old = anim("blur");
  ASSERT_TRUE(qor().setInAnimation(block, old).hasValue());
  const Block replacement = anim("baseline");
  // Created after the first animation is set, so it counts just the signals of the replacement.
  AppearanceSignalCounter<BlockAnimations> signals(reg());

  ASSERT_TRUE(qor().setInAnimation(block, replacement).hasValue());
  EXPECT_EQ(qor().getInAnimation(block).value(), replacement);
  // At least one update has to be announced; the exact number is left open.
  EXPECT_GE(signals.updated(), 1);
  ASSERT_TRUE(reg().valid(toEntity(old)));
  EXPECT_TRUE(qor().isValid(old));
  // Replacing an animation takes the block out of the old one's connections but does not destroy
  // it: the caller still owns it.
  EXPECT_TRUE(connectionsOf(old).empty());
  EXPECT_EQ(connectionsOf(replacement), std::unordered_set<ecs::Entity>{toEntity(block)});

  // Setting the animation a slot already holds keeps it in place.
  ASSERT_TRUE(qor().setInAnimation(block, replacement).hasValue());
  EXPECT_EQ(qor().getInAnimation(block).value(), replacement);
  // Order matters inside the setter when old and new are the same block: connecting first and
  // disconnecting afterwards would leave this set empty.
  EXPECT_EQ(connectionsOf(replacement), std::unordered_set<ecs::Entity>{toEntity(block)});

  // The replaced block can still be used elsewhere, and destroyed by the caller.
  const Block other = graphic();
  ASSERT_TRUE(qor().setOutAnimation(other, old).hasValue());
  EXPECT_EQ(connectionsOf(old), std::unordered_set<ecs::Entity>{toEntity(other)});
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(old));
  // Destroying an animation in use empties the slot that held it, so the getter answers the null
  // id and not a stale one. The first block's slot, which held it earlier, keeps its replacement.
  EXPECT_EQ(qor().getOutAnimation(other).value(), kNullBlock);
  EXPECT_EQ(qor().getInAnimation(block).value(), replacement);
}

// The kind check covers more than in/out against loop: a fill, a destroyed block, the null id and
// an id never issued get the same error as a wrong animation, named after the slot and not
// BLOCK.UNKNOWN.
TEST_F(AppearanceAnimationTest, SettersRefuseTheWrongKindOfAnimationAndChangeNothing) {
  const Block block = graphic();
  const Block inOut = anim("blur");
  const Block loop = anim("blur_loop");
  const Block fill = detached("//velmar.qor/fill/color");
  const Block dead = anim("baseline");
  // Created and then destroyed, so the id was once a valid animation of a fitting kind and is
  // refused for being dead.
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(dead));

  struct Case {
    const char* name;
    // A member pointer, so that one table can drive the three setters.
    QORResult<void> (QOR::*setter)(Block, Block);
    Block animation;
    const char* error;
    // Null where the text is not checked and the error id is enough.
    const char* message;  // with {id} for the animation's id
  };
  const Case cases[] = {
      {"loop as in", &QOR::setInAnimation, loop, "BLOCK.ANIMATION_NOT_IN_TYPE",
       "The animation {id} cannot be used as an \"in\" animation."},
      {"loop as out", &QOR::setOutAnimation, loop, "BLOCK.ANIMATION_NOT_OUT_TYPE",
       "The animation {id} cannot be used as an \"out\" animation."},
      {"in/out as loop", &QOR::setLoopAnimation, inOut, "BLOCK.ANIMATION_NOT_LOOP_TYPE",
       "The animation {id} cannot be used as a \"loop\" animation."},
      {"fill as in", &QOR::setInAnimation, fill, "BLOCK.ANIMATION_NOT_IN_TYPE", nullptr},
      {"dead as out", &QOR::setOutAnimation, dead, "BLOCK.ANIMATION_NOT_OUT_TYPE", nullptr},
      {"null as loop", &QOR::setLoopAnimation, kNullBlock, "BLOCK.ANIMATION_NOT_LOOP_TYPE", nullptr},
      {"never issued as in", &QOR::setInAnimation, kNeverIssued, "BLOCK.ANIMATION_NOT_IN_TYPE", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = (qor().*c.setter)(block, c.animation);
    ASSERT_EQ(errorIdOf(result), c.error);
    // Here "blockId" carries the animation's id, not that of the block being animated.
    EXPECT_EQ(intParam(result.error(), "blockId"), static_cast<std::int64_t>(c.animation));
    if (c.message != nullptr) {
      std::string expected = c.message;
      // The 4 is the length of "{id}". A message in the table without that mark would make replace
      // throw, as find then answers npos.
      expected.replace(expected.find("{id}"), 4, std::to_string(c.animation));
      EXPECT_EQ(result.error().getMessage(), expected + "\n");
    }
    // Stricter than an empty slot: a refused setter must not even add the component to the block.
    EXPECT_FALSE(reg().allOf<BlockAnimations>(toEntity(block)));
  }
  EXPECT_TRUE(connectionsOf(inOut).empty());
  EXPECT_TRUE(connectionsOf(loop).empty());
}

TEST_F(AppearanceAnimationTest, TextAnimationsGoOnlyInTheInAndOutSlotsOfTextBlocks) {
  const Block plain = graphic();
  const Block text = textBlock();
  const Block swipe = anim("block_swipe_text");
  // The refusals below rest on this tag, so the test first checks that the created animation
  // carries it.
  ASSERT_TRUE(reg().allOf<animation::TextAnimationTag>(toEntity(swipe)));

  // The same animation is refused in both slots of the plain block and is then accepted by the
  // text block, so a refusal leaves it usable.
  for (auto setter : {&QOR::setInAnimation, &QOR::setOutAnimation}) {
    const auto refused = (qor().*setter)(plain, swipe);
    ASSERT_EQ(errorIdOf(refused), "BLOCK.ANIMATION_TEXT_ONLY");
    EXPECT_EQ(intParam(refused.error(), "blockId"), static_cast<std::int64_t>(swipe));
    EXPECT_EQ(refused.error().getMessage(),
              "The animation " + std::to_string(swipe) + " can only be added to text blocks.\n");
  }
  EXPECT_FALSE(reg().allOf<BlockAnimations>(toEntity(plain)));
  EXPECT_TRUE(connectionsOf(swipe).empty());

  ASSERT_TRUE(qor().setInAnimation(text, swipe).hasValue());
  EXPECT_EQ(qor().getInAnimation(text).value(), swipe);
  const Block swipeOut = anim("block_swipe_text");
  ASSERT_TRUE(qor().setOutAnimation(text, swipeOut).hasValue());
  EXPECT_EQ(qor().getOutAnimation(text).value(), swipeOut);

  // The loop slot has no text rule: a text-tagged loop animation is accepted
  // on any block.
  const Block loop = anim("blur_loop");
  // The tag is added by hand to a loop animation that plain blocks accept, so that a refusal could
  // come from the tag alone.
  reg().emplace<animation::TextAnimationTag>(toEntity(loop));
  EXPECT_TRUE(qor().setLoopAnimation(plain, loop).hasValue());
}

TEST_F(AppearanceAnimationTest, ADeniedScopeStopsOnlyTheSettersAndComesBeforeTheKindCheck) {
  const Block block = graphic();
  const Block before = anim("blur");
  // Set while the scope is still open, so that the denied calls have an existing value they could
  // wrongly overwrite.
  ASSERT_TRUE(qor().setInAnimation(block, before).hasValue());
  const Block in = anim("baseline");
  const Block loop = anim("blur_loop");

  // The denial takes both parts: enforcement switched on and the global state set to Deny.
  enforceScopes();
  settings().globalScopes.appearance.animation = types::GlobalScopeState::Deny;
  struct Case {
    const char* name;
    QORResult<void> (QOR::*setter)(Block, Block);
    Block animation;
  };
  // The last row breaks two rules at once, an in/out animation in the loop slot without
  // permission, and has to report the scope.
  const Case cases[] = {
      {"in", &QOR::setInAnimation, in},
      {"loop", &QOR::setLoopAnimation, loop},
      {"out", &QOR::setOutAnimation, in},
      // The scope is checked before the kind of the animation.
      {"wrong kind", &QOR::setLoopAnimation, in},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto denied = (qor().*c.setter)(block, c.animation);
    ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
    EXPECT_EQ(stringParam(denied.error(), "scope"), "appearance/animation");
  }
  // The in slot still holds the animation set before the denial, and the other two were not
  // filled.
  EXPECT_EQ(slotsOf(block), (BlockAnimations{toEntity(before), ecs::nullEntity, ecs::nullEntity}));
  EXPECT_TRUE(connectionsOf(in).empty());

  // Reading and creating are not guarded by the scope.
  EXPECT_EQ(qor().getInAnimation(block).value(), before);
  EXPECT_EQ(qor().getLoopAnimation(block).value(), kNullBlock);
  EXPECT_TRUE(qor().supportsAnimation(block).value());
  EXPECT_TRUE(qor().createAnimation("blur").hasValue());

  // The block's own grant opens the scope again.
  settings().globalScopes.appearance.animation = types::GlobalScopeState::Defer;
  // With the global state on Defer the decision falls to the block, so its own grant lets through
  // the same loop animation that was refused above.
  ASSERT_TRUE(qor().setScopeEnabled(block, "appearance/animation", true).hasValue());
  ASSERT_TRUE(qor().setLoopAnimation(block, loop).hasValue());
  EXPECT_EQ(qor().getLoopAnimation(block).value(), loop);
}

TEST_F(AppearanceAnimationTest, AnAnimationBlockInItsOwnSlotIsDestroyedCleanly) {
  // The setters do not ask supportsAnimation: an animation block can be put
  // in its own slot. Destroying it must clear the slot before it goes.
  const Block blur = anim("blur");
  ASSERT_TRUE(qor().setInAnimation(blur, blur).hasValue());
  EXPECT_EQ(qor().getInAnimation(blur).value(), blur);
  // The block is both the owner of the slot and the animation in it, so it appears in its own
  // connections.
  EXPECT_EQ(connectionsOf(blur), std::unordered_set<ecs::Entity>{toEntity(blur)});
  const std::size_t before = reg().alive();
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(blur));
  EXPECT_FALSE(reg().valid(toEntity(blur)));
  // Exactly one entity goes: the self-reference must neither keep the block alive nor take another
  // entity with it.
  EXPECT_EQ(reg().alive(), before - 1);
}

}  // namespace
}  // namespace qor::testing::appearance
