// Effects through the facade: creating effect blocks, the effect list of a
// block and switching single effects.
#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// The effect list belongs to the block and the connections belong to the effect. Most tests here
// change the first and then check that the second still agrees.
class AppearanceEffectTest : public AppearanceTest {
 protected:
  Block effect() { return qor().createEffect("adjustments").value(); }
  // Holds the entities that list this effect. Being a set, it records that a block uses the
  // effect, not how often.
  const std::unordered_set<ecs::Entity>& connectionsOf(Block effect) {
    return reg().get<db::RenderBlockConnections>(toEntity(effect)).connections;
  }
};

// A short name and its full key must lead to the same block type, and a new effect starts without
// connections.
TEST_F(AppearanceEffectTest, CreateEffectNormalisesTheKey) {
  const auto bare = qor().createEffect("adjustments");
  const auto full = qor().createEffect("//velmar.qor/effect/adjustments");
  ASSERT_TRUE(bare.hasValue());
  ASSERT_TRUE(full.hasValue());
  for (const Block e : {bare.value(), full.value()}) {
    EXPECT_EQ(reg().get<db::DesignBlockType>(toEntity(e)).key, "//velmar.qor/effect/adjustments");
    EXPECT_TRUE(reg().allOf<db::EffectBlockTag>(toEntity(e)));
    EXPECT_TRUE(connectionsOf(e).empty());
  }
  struct Case {
    const char* type;
    const char* reported;
  };
  // A name that does not begin with the effect prefix gets it put in front, even when it is a full
  // key of another kind. That is why the fill key is reported with both prefixes joined.
  const Case cases[] = {{"sparkle", "//velmar.qor/effect/sparkle"},
                        {"//velmar.qor/fill/color", "//velmar.qor/effect///velmar.qor/fill/color"}};
  for (const auto& c : cases) {
    const auto failed = qor().createEffect(c.type);
    // The assertion stops the test on an unexpected success, since the next line reads error().
    ASSERT_EQ(errorIdOf(failed), "BLOCK.EFFECT_UNKNOWN_TYPE");
    EXPECT_EQ(stringParam(failed.error(), "type"), c.reported);
  }
}

TEST_F(AppearanceEffectTest, ListMethodsReplaceTheBlockErrorByTheirOwn) {
  const Block e = effect();
  const Block fill = detached("//velmar.qor/fill/color");
  // A destroyed block, a fill and a group all give the same error from the list methods, so
  // callers cannot tell a dead id from an unsuitable block there.
  for (const Block id : {destroyedBlock(), fill, detached("//velmar.qor/group")}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(errorIdOf(qor().getEffects(id)), "BLOCK.EFFECTS_UNSUPPORTED");
    EXPECT_EQ(errorIdOf(qor().appendEffect(id, e)), "BLOCK.EFFECTS_UNSUPPORTED");
    EXPECT_EQ(errorIdOf(qor().insertEffect(id, e, 0)), "BLOCK.EFFECTS_UNSUPPORTED");
    EXPECT_EQ(errorIdOf(qor().removeEffect(id, 0)), "BLOCK.EFFECTS_UNSUPPORTED");
  }
  const auto& entities = scene();
  // This is where the two cases differ: a destroyed block is an error, while a live block without
  // an effect list gives false.
  EXPECT_EQ(errorIdOf(QOR::supportsEffects(entities, destroyedBlock())), "BLOCK.UNKNOWN");
  EXPECT_FALSE(QOR::supportsEffects(entities, fill).value());
  EXPECT_TRUE(QOR::supportsEffects(entities, graphic()).value());
  // The refused calls must not have connected the effect to anything.
  EXPECT_TRUE(connectionsOf(e).empty());
}

TEST_F(AppearanceEffectTest, InsertAppendAndRemoveKeepConnectionsInStep) {
  const Block block = graphic();
  const Block first = effect();
  const Block second = effect();
  const Block third = effect();

  // An insert index may equal the number of entries but not exceed it, so an empty list takes 0
  // and refuses 1.
  const auto outside = qor().insertEffect(block, first, 1);
  ASSERT_EQ(errorIdOf(outside), "BLOCK.EFFECT_INDEX_OUT_OF_BOUNDS");
  EXPECT_EQ(intParam(outside.error(), "index"), 1);
  EXPECT_EQ(intParam(outside.error(), "count"), 0);
  // The index is checked before the effect is connected; otherwise a refused insert would leave a
  // connection with no list entry behind it.
  EXPECT_TRUE(connectionsOf(first).empty());

  ASSERT_TRUE(qor().insertEffect(block, first, 0).hasValue());
  ASSERT_TRUE(qor().appendEffect(block, third).hasValue());
  // Inserting at 1 moves the third effect from place 1 to place 2.
  ASSERT_TRUE(qor().insertEffect(block, second, 1).hasValue());
  EXPECT_EQ(qor().getEffects(block).value(), (std::vector<Block>{first, second, third}));
  for (const Block e : {first, second, third}) EXPECT_TRUE(connectionsOf(e).contains(toEntity(block)));

  // This is -1 as an unsigned 32-bit number, as a host passing -1 would send it. It must fail as
  // out of bounds and not wrap to the end of the list; the error shows it as -1 again.
  const auto hostMinusOne = qor().insertEffect(block, first, 4294967295u);
  ASSERT_EQ(errorIdOf(hostMinusOne), "BLOCK.EFFECT_INDEX_OUT_OF_BOUNDS");
  EXPECT_EQ(intParam(hostMinusOne.error(), "index"), -1);
  EXPECT_EQ(intParam(hostMinusOne.error(), "count"), 3);

  // Removal has the tighter bound: with three entries, 3 is refused here although an insert would
  // accept it.
  const auto removeOutside = qor().removeEffect(block, 3);
  ASSERT_EQ(errorIdOf(removeOutside), "BLOCK.EFFECT_INDEX_OUT_OF_BOUNDS");
  EXPECT_EQ(intParam(removeOutside.error(), "index"), 3);
  EXPECT_EQ(intParam(removeOutside.error(), "count"), 3);

  ASSERT_TRUE(qor().removeEffect(block, 2).hasValue());
  EXPECT_EQ(qor().getEffects(block).value(), (std::vector<Block>{first, second}));
  // Removing an entry only disconnects the effect. The block stays alive and can be listed again.
  ASSERT_TRUE(reg().valid(toEntity(third)));
  EXPECT_TRUE(connectionsOf(third).empty());
}

TEST_F(AppearanceEffectTest, AnEffectListedTwiceStaysConnectedUntilItsLastEntryGoes) {
  const Block a = graphic();
  const Block b = graphic();
  const Block e = effect();
  ASSERT_TRUE(qor().appendEffect(a, e).hasValue());
  ASSERT_TRUE(qor().appendEffect(a, e).hasValue());
  ASSERT_TRUE(qor().appendEffect(b, e).hasValue());
  EXPECT_EQ(qor().getEffects(a).value(), (std::vector<Block>{e, e}));
  // Block a lists the effect twice but appears once among the connections.
  EXPECT_EQ(connectionsOf(e), (std::unordered_set<ecs::Entity>{toEntity(a), toEntity(b)}));

  // After the first removal the second entry moves to index 0, so the same index is used twice.
  // The connection may go only with the second call; dropping it earlier would leave a listed
  // effect that does not know its block.
  ASSERT_TRUE(qor().removeEffect(a, 0).hasValue());
  EXPECT_TRUE(connectionsOf(e).contains(toEntity(a)));
  ASSERT_TRUE(qor().removeEffect(a, 0).hasValue());
  EXPECT_EQ(connectionsOf(e), (std::unordered_set<ecs::Entity>{toEntity(b)}));
}

TEST_F(AppearanceEffectTest, OnlyLiveRenderBlocksCanBeListed) {
  const Block block = graphic();
  const Block dead = effect();
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(dead));
  // A destroyed effect, a live block of the wrong kind and the null block share one error. Index 0
  // is valid for the empty list, so the candidate alone can cause the failure.
  for (const Block candidate : {dead, graphic(), kNullBlock}) {
    EXPECT_EQ(errorIdOf(qor().appendEffect(block, candidate)), "BLOCK.EFFECT_NOT_AN_EFFECT");
    EXPECT_EQ(errorIdOf(qor().insertEffect(block, candidate, 0)), "BLOCK.EFFECT_NOT_AN_EFFECT");
  }
  EXPECT_TRUE(qor().getEffects(block).value().empty());
}

TEST_F(AppearanceEffectTest, SwitchingEffects) {
  const Block block = graphic();
  const Block e = effect();
  ASSERT_TRUE(qor().appendEffect(block, e).hasValue());
  // Tells whether the block can be switched as an effect, not whether it is on: true for an
  // effect, false for a graphic, an error for a destroyed block.
  EXPECT_TRUE(qor().hasEffectEnabled(e).value());
  EXPECT_FALSE(qor().hasEffectEnabled(block).value());
  EXPECT_EQ(errorIdOf(qor().hasEffectEnabled(destroyedBlock())), "BLOCK.UNKNOWN");

  // An effect is off when it carries DisabledTag, so the counter sees switching off as a
  // construction and switching on as a destruction.
  AppearanceSignalCounter<db::DisabledTag> disabled(reg());
  EXPECT_TRUE(qor().isEffectEnabled(e).value());
  ASSERT_TRUE(qor().setEffectEnabled(e, false).hasValue());
  // Repeating the call must not add the tag again, since listeners would otherwise hear of a
  // change that did not happen.
  ASSERT_TRUE(qor().setEffectEnabled(e, false).hasValue());
  EXPECT_EQ(disabled.constructed(), 1);
  EXPECT_FALSE(qor().isEffectEnabled(e).value());
  ASSERT_TRUE(qor().setEffectEnabled(e, true).hasValue());
  EXPECT_TRUE(qor().isEffectEnabled(e).value());
  EXPECT_EQ(disabled.destroyed(), 1);

  // The switching methods replace the block's own error, so a destroyed block also reads as not an
  // effect, and the error carries no parameters.
  for (const Block notAnEffect : {block, destroyedBlock(), detached("//velmar.qor/fill/color")}) {
    const auto result = qor().setEffectEnabled(notAnEffect, true);
    ASSERT_EQ(errorIdOf(result), "BLOCK.EFFECT_NOT_AN_EFFECT");
    EXPECT_EQ(paramCount(result.error()), 0u);
    EXPECT_EQ(errorIdOf(qor().isEffectEnabled(notAnEffect)), "BLOCK.EFFECT_NOT_AN_EFFECT");
  }
}

TEST_F(AppearanceEffectTest, OnlyTheListMethodsConsultTheEffectScope) {
  const Block block = graphic();
  const Block e = effect();
  ASSERT_TRUE(qor().appendEffect(block, e).hasValue());
  enforceScopes();
  // Denied after the first append, so the list already has one entry that the refused calls must
  // leave alone.
  settings().globalScopes.appearance.effect = types::GlobalScopeState::Deny;

  const Block other = effect();
  const auto appended = qor().appendEffect(block, other);
  ASSERT_EQ(errorIdOf(appended), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(appended.error(), "scope"), "appearance/effect");
  EXPECT_TRUE(connectionsOf(other).empty());
  // The scope comes before the index check.
  EXPECT_EQ(errorIdOf(qor().insertEffect(block, other, 9)), "BLOCK.SCOPE_PERMISSION_DENIED");
  // The list has one entry, so index 9 is out of bounds too; the scope error must win here as
  // well.
  EXPECT_EQ(errorIdOf(qor().removeEffect(block, 9)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(qor().getEffects(block).value(), (std::vector<Block>{e}));

  // Switching is not covered by this scope and still works while the list is locked. Reading the
  // list, as above, is not refused either.
  EXPECT_TRUE(qor().setEffectEnabled(e, false).hasValue());
  EXPECT_FALSE(qor().isEffectEnabled(e).value());
}

}  // namespace
}  // namespace qor::testing::appearance
