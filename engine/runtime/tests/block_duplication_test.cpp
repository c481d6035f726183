// Duplication of blocks in a running engine: the copy is written to a real
// blocks document and read back, then placed beside its source.
#include <gtest/gtest.h>

#include <vector>

#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/block_duplication.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;
using scene::duplicateBlock;

constexpr const char* kGraphic = "//velmar.qor/graphic";
constexpr const char* kPage = "//velmar.qor/page";
constexpr const char* kTrack = "//velmar.qor/track";

// Each test gets a fresh engine through the fixture, so blocks and settings from one test cannot
// reach the next.
class BlockDuplicationTest : public ::testing::Test {
 protected:
  EngineHarness h;

  ecs::Registry& reg() { return h.scene().registry; }
  Entity create(const char* key) { return db::DesignBlockActions::createBlock(h.services(), key); }
  // A failed ASSERT returns from this helper but not from the calling test, which then goes on
  // with the failure recorded.
  void attach(Entity child, Entity parent) {
    ASSERT_TRUE(db::DesignBlockActions::addToParent(h.scene(), child, parent).hasValue());
  }
  // Lists the children in their stored order and leaves out those the engine generated itself, so
  // the tests can compare against exactly the blocks they made.
  std::vector<Entity> children(Entity parent) {
    std::vector<Entity> out;
    for (const Entity child : reg().get<scene::Children>(parent).value) {
      if (!reg().allOf<db::GeneratedDesignBlockTag>(child)) out.push_back(child);
    }
    return out;
  }
  // A page holding a track with three two-second clips, one after another.
  struct Clips {
    Entity page;
    Entity track;
    std::vector<Entity> clips;
  };
  Clips makeTrack() {
    // Braced initialisers are evaluated from left to right, so the page is created before the
    // track.
    Clips made{create(kPage), create(kTrack), {}};
    attach(made.track, made.page);
    for (int i = 0; i < 3; ++i) {
      made.clips.push_back(create(kGraphic));
      attach(made.clips.back(), made.track);
      // The offsets become 0, 2 and 4, and with a duration of 2 the clips cover 0 to 2, 2 to 4 and
      // 4 to 6 without gaps. Because replace is used, the blocks must already carry both
      // components when they are created.
      reg().replace<db::TimeOffset>(made.clips.back(), db::TimeOffset{2.0 * i});
      reg().replace<db::Duration>(made.clips.back(), db::Duration{2.0});
    }
    return made;
  }
};

// Covers both values of the last argument: false gives a copy without a parent, true puts the copy
// into the source's parent directly after the source.
TEST_F(BlockDuplicationTest, ADuplicateSitsRightAboveItsSourceWithItsProperties) {
  const Entity page = create(kPage);
  const Entity a = create(kGraphic);
  attach(a, page);
  const Entity b = create(kGraphic);
  attach(b, page);
  // A value set by hand shows that properties are carried over and not reset to what a new block
  // gets.
  reg().replace<types::Opacity>(a, types::Opacity{0.25f});

  Result<Entity> loose = duplicateBlock(h.services(), a, false);
  ASSERT_TRUE(loose.hasValue()) << loose.error().getFullMessage();
  EXPECT_FALSE(reg().anyOf<scene::Parent>(loose.value()));
  EXPECT_FLOAT_EQ(reg().get<types::Opacity>(loose.value()).value, 0.25f);

  Result<Entity> copy = duplicateBlock(h.services(), a, true);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getFullMessage();
  EXPECT_NE(copy.value(), a);
  // The copy lands between a and b, not at the end. The loose copy made earlier is absent from the
  // list, which confirms that it was not attached.
  EXPECT_EQ(children(page), (std::vector<Entity>{a, copy.value(), b}));
  EXPECT_FLOAT_EQ(reg().get<types::Opacity>(copy.value()).value, 0.25f);
  // The attached copy also has to know the page it belongs to, besides being in the child list.
  EXPECT_EQ(reg().get<db::PageRef>(copy.value()).value, page);
}

TEST_F(BlockDuplicationTest, ABlockThatIsGoneGivesAnErrorAndNoBlock) {
  const Entity block = create(kGraphic);
  reg().destroy(block);
  // The count is taken after the destroy, so the comparison at the end shows whether the failed
  // call left a half-made block behind.
  const std::size_t before = reg().entities().size();
  Result<Entity> copy = duplicateBlock(h.services(), block, true);
  ASSERT_FALSE(copy.hasValue());
  EXPECT_TRUE(copy.error().contains(ErrorId::SCENE_BLOCKS_INPUT_INVALID));
  EXPECT_EQ(reg().entities().size(), before);
}

// The copy is unlocked for the adopter role while the source keeps its scopes.
TEST_F(BlockDuplicationTest, AnAdopterDuplicatesLockedBlocksAsEditable) {
  getSingletonComponent<settings::QORSettings>(h.main().registry).role = core::EditorRole::Adopter;
  const Entity block = create(kGraphic);
  // Default scopes deny destroying, which the following assertion confirms. Without that
  // precondition the later checks on the copy would prove nothing.
  reg().replace<db::DesignBlockScopes>(block, db::DesignBlockScopes{});
  ASSERT_FALSE(reg().get<db::DesignBlockScopes>(block).lifecycle.destroy);
  Result<Entity> copy = duplicateBlock(h.services(), block, false);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getFullMessage();
  EXPECT_TRUE(reg().get<db::DesignBlockScopes>(copy.value()).lifecycle.destroy);
  EXPECT_TRUE(reg().get<db::DesignBlockScopes>(copy.value()).layer.move);
  // Only the copy gains rights; duplicating must not open up the locked source.
  EXPECT_FALSE(reg().get<db::DesignBlockScopes>(block).lifecycle.destroy);
}

// The copy starts where its source ends, 0 + 2 = 2, and the clips behind it move on by the same
// two seconds: from 2 to 4 and from 4 to 6. The sequence stays free of overlaps.
TEST_F(BlockDuplicationTest, InATrackThatSetsThePageDurationLaterClipsShift) {
  const Clips t = makeTrack();
  // This tag is the one difference in setup from the ordinary track tested below, and it brings
  // about the shift.
  reg().emplace<db::PageDurationSourceTag>(t.track);
  Result<Entity> copy = duplicateBlock(h.services(), t.clips[0], true);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getFullMessage();
  EXPECT_EQ(children(t.track), (std::vector<Entity>{t.clips[0], copy.value(), t.clips[1], t.clips[2]}));
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(t.clips[0]).value, 0.0);
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(copy.value()).value, 2.0);
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(t.clips[1]).value, 4.0);
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(t.clips[2]).value, 6.0);
}

// The copy of a clip in an ordinary track stays in the track, right after
// the clip, at the clip's time.
TEST_F(BlockDuplicationTest, InAnOrdinaryTrackTheCopyStaysRightAfterTheClip) {
  const Clips t = makeTrack();
  Result<Entity> copy = duplicateBlock(h.services(), t.clips[1], true);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getFullMessage();
  // The middle clip is used so that there is a sibling on each side, which tells insertion after
  // the source apart from insertion at either end.
  EXPECT_EQ(children(t.track), (std::vector<Entity>{t.clips[0], t.clips[1], copy.value(), t.clips[2]}));
  // The page still has the track as its one child, so no second track was created for the copy.
  EXPECT_EQ(children(t.page), (std::vector<Entity>{t.track}));
  // Source and copy both start at 2 and thus overlap, and the clip behind them keeps its start at
  // 4.
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(copy.value()).value, 2.0);
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(t.clips[2]).value, 4.0);
}

// The copy goes next to its source in the child order, and no time is shifted: the second clip
// still starts at 2, where the page duration track would have moved it to 4.
TEST_F(BlockDuplicationTest, ADuplicatedCaptionStaysInItsCaptionTrack) {
  const Clips t = makeTrack();
  // The track is turned into a caption track by replacing its type. Just the first clip becomes a
  // caption, as it is the one being duplicated.
  reg().replace<db::DesignBlockType>(t.track, db::DesignBlockType{"//velmar.qor/captionTrack"});
  reg().emplace<db::Caption>(t.clips[0]);
  Result<Entity> copy = duplicateBlock(h.services(), t.clips[0], true);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getFullMessage();
  EXPECT_EQ(children(t.track), (std::vector<Entity>{t.clips[0], copy.value(), t.clips[1], t.clips[2]}));
  EXPECT_DOUBLE_EQ(reg().get<db::TimeOffset>(t.clips[1]).value, 2.0);
}

}  // namespace
}  // namespace qor::testing
