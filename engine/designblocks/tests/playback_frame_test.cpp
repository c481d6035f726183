/*
 * Checks how updatePlaybackFrame turns a page's playback time into local times and exclusion tags
 * for the blocks below it. The fixture builds a 10 s page with a child running from 2 s to 5 s;
 * the tests set a time and options, run the update and read back LocalPlaybackTime and
 * ExcludedInCurrentPlaybackFrameTag. The registry keeps its state between the rows of a table, so
 * a row has to undo what the one before it left behind. Animations, solo blocks and export
 * hierarchies build on the same scene.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/animations/block_animation.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/playback/playback_frame.h"
#include "engine/entities/system_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

class PlaybackFrameTest : public ::testing::Test {
 protected:
  PlaybackFrameTest() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    types_ = &services.add(std::make_unique<DesignBlocksRegistry>());
    services.add(std::make_unique<entities::SystemService>());
    registerBuiltInBlockTypes(*types_);
    // A 10 s page of a scene with one child block.
    page_ = reg().create();
    reg().emplace<Page>(page_);
    reg().emplace<scene::SceneRef>(page_);
    reg().emplace<PlaybackTime>(page_, PlaybackTime{0.0});
    reg().emplace<Duration>(page_, Duration{10.0});
    block_ = reg().create();
    reg().emplace<TimeOffset>(block_, TimeOffset{2.0});
    reg().emplace<Duration>(block_, Duration{3.0});
    // The link is written from the page's side alone: this constructor gives the block no
    // scene::Parent.
    reg().emplace<scene::Children>(page_, scene::Children{{block_}});
  }
  ecs::Registry& reg() { return scene_->registry; }
  // Sets the page time first and updates afterwards. The update may write a clamped time back, so
  // PlaybackTime read after this call can differ from `t`.
  void at(double t, PlaybackFrameOptions options = {}) {
    reg().patch<PlaybackTime>(page_, [t](PlaybackTime& p) { p.value = t; });
    updatePlaybackFrame(*scene_, options);
  }
  // An empty result means the block has no LocalPlaybackTime, which the tests must tell apart from
  // a local time of 0.
  std::optional<double> local(Entity e) {
    const auto* l = reg().tryGet<LocalPlaybackTime>(e);
    return l ? std::optional<double>(l->value) : std::nullopt;
  }

  // Owns the services; scene_ and types_ point into it.
  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  DesignBlocksRegistry* types_ = nullptr;
  Entity page_ = ecs::nullEntity, block_ = ecs::nullEntity;
};

TEST_F(PlaybackFrameTest, PageTimeBecomesLocalTime) {
  struct Case {
    double pageTime;
    bool showAll;
    bool playing;
    std::optional<double> local;
    bool excluded;
  };
  const Case cases[] = {
      {3.0, false, false, 1.0, false},            // inside: 3 - 2
      {2.0, false, false, 0.0, false},            // the span is closed at its start
      {5.0, false, false, std::nullopt, true},    // open at its end
      {1.0, false, false, std::nullopt, true},    // before it
      {1.0, false, true, 0.0, true},              // before it while playing: waits at 0
      {1.0, true, false, 0.0, false},             // show all: the first frame
      {8.0, true, false, 3.0, false},             // show all: the last frame
  };
  for (const auto& c : cases) {
    // The tag outlives a row, so the row after the playing one has to take it off again before its
    // own update.
    if (c.playing) {
      reg().emplace<IsPlayingTag>(page_);
    } else if (reg().allOf<IsPlayingTag>(page_)) {
      reg().remove<IsPlayingTag>(page_);
    }
    // With showAllBlocks the local time is clamped into the block's span instead of the block
    // being excluded: 8 - 2 = 6 becomes 3, and 1 - 2 = -1 becomes 0.
    at(c.pageTime, {.exporting = false, .showAllBlocks = c.showAll});
    EXPECT_EQ(local(block_), c.local) << c.pageTime;
    EXPECT_EQ(reg().allOf<ExcludedInCurrentPlaybackFrameTag>(block_), c.excluded) << c.pageTime;
    EXPECT_EQ(local(page_), c.pageTime) << c.pageTime;
  }
  // Out-of-range page times are clamped back, except while exporting.
  at(-4.0);
  EXPECT_EQ(reg().get<PlaybackTime>(page_).value, 0.0);
  at(12.0, {.exporting = true});
  EXPECT_EQ(reg().get<PlaybackTime>(page_).value, 12.0);
  // Here the clamp still counts for the calculation but is not stored: the component stays at 12
  // while the page's local time is 10.
  at(12.0, {.exporting = false, .showAllBlocks = false, .writeBackClampedTime = false});
  EXPECT_EQ(reg().get<PlaybackTime>(page_).value, 12.0);
  EXPECT_EQ(local(page_), 10.0);
  at(12.0);
  EXPECT_EQ(reg().get<PlaybackTime>(page_).value, 10.0);
  // A block reaching the page's end stays inside at the last instant.
  reg().patch<Duration>(block_, [](Duration& d) { d.value = 8.0; });
  // 2 s + 8 s ends exactly at the page's 10 s. The open end seen in the table would exclude the
  // block at this instant, yet 10 - 2 = 8 is expected.
  at(10.0);
  EXPECT_EQ(local(block_), 8.0);
}

TEST_F(PlaybackFrameTest, ThePlaybackTimeDrivesTheAnimations) {
  const Entity block = DesignBlockActions::createBlock(services, "//velmar.qor/graphic");
  reg().emplaceOrReplace<DesignBlockFrame>(block, DesignBlockFrame{{0, 0, 0}, {10, 10, 0}});
  // createBlock may already have attached these components, hence emplaceOrReplace. With the
  // offset of 1 s, page time 1.5 gives local time 0.5, the middle of the 1 s animation.
  reg().emplaceOrReplace<TimeOffset>(block, TimeOffset{1.0});
  reg().emplaceOrReplace<Duration>(block, Duration{4.0});
  reg().patch<scene::Children>(page_, [block](scene::Children& c) { c.value.push_back(block); });
  const Entity fade = DesignBlockActions::createBlock(services, "//velmar.qor/animation/blur");
  reg().patch<Duration>(fade, [](Duration& d) { d.value = 1.0; });
  DesignBlockActions::setInAnimation(*scene_, block, fade, false);
  at(1.5);
  EXPECT_EQ(local(block), 0.5);
  // Asked after the update, so that the local time of 0.5 is in place when the animated state is
  // worked out.
  const auto state = animation::animatedBlockState(services, block);
  EXPECT_TRUE(state.animated);
  // The blur animation fades in from the target's opacity; half way here.
  EXPECT_GT(state.blurSigma, 0.0f);
}

TEST_F(PlaybackFrameTest, SoloBlocksUseTheirOwnClampedTime) {
  // This block is in no page's child list; its own PlaybackTime is the source of its local time,
  // with 7 clamped to its 5 s duration.
  const Entity solo = reg().create();
  reg().emplace<SoloPlaybackTag>(solo);
  reg().emplace<PlaybackTime>(solo, PlaybackTime{7.0});
  reg().emplace<Duration>(solo, Duration{5.0});
  updatePlaybackFrame(*scene_, {});
  EXPECT_EQ(local(solo), 5.0);
  // NaN compares false with both bounds, so a plain min/max clamp can let it through. The expected
  // result is 0.
  reg().patch<PlaybackTime>(solo, [](PlaybackTime& p) { p.value = std::nan(""); });
  updatePlaybackFrame(*scene_, {});
  EXPECT_EQ(local(solo), 0.0);
}

TEST_F(PlaybackFrameTest, AnExportedHierarchyKeepsTheRestInTheFrame) {
  // A second child from 6 s to 7 s; the first runs from 2 s to 5 s.
  const Entity other = reg().create();
  reg().emplace<TimeOffset>(other, TimeOffset{6.0});
  reg().emplace<Duration>(other, Duration{1.0});
  reg().patch<scene::Children>(page_, [other](scene::Children& c) { c.value.push_back(other); });
  struct Case {
    const char* what;
    bool exporting;
    std::vector<Entity> marked;
    double pageTime;
    std::optional<double> block, other;  // local times
    bool blockExcluded, otherExcluded;
  };
  // With just block_ marked, `other` gets 4 - 6 = -2 and stays in the frame, and 12 - 6 = 6
  // although it lasts 1 s. Marking the page as well brings the usual exclusion back. The last row
  // repeats the second without exporting, so the tags decide this and not the option.
  const Case cases[] = {
      {"no export hierarchy", true, {}, 4.0, 2.0, std::nullopt, false, true},
      // Outside the hierarchy: in the frame, the time unclamped.
      {"the block exported", true, {block_}, 4.0, 2.0, -2.0, false, false},
      {"the block exported beyond the page", true, {block_}, 12.0, std::nullopt, 6.0, true, false},
      {"the whole page exported", true, {page_, block_, other}, 4.0, 2.0, std::nullopt, false, true},
      {"marked outside an export", false, {block_}, 4.0, 2.0, -2.0, false, false},
  };
  for (const Case& c : cases) {
    // Drops the marks of the previous row, which would otherwise add to this row's hierarchy.
    reg().clear<InExportHierarchyTag>();
    for (const Entity e : c.marked) reg().emplace<InExportHierarchyTag>(e);
    PlaybackFrameOptions options;
    options.exporting = c.exporting;
    at(c.pageTime, options);
    EXPECT_EQ(local(block_), c.block) << c.what;
    EXPECT_EQ(local(other), c.other) << c.what;
    EXPECT_EQ(reg().allOf<ExcludedInCurrentPlaybackFrameTag>(block_), c.blockExcluded) << c.what;
    EXPECT_EQ(reg().allOf<ExcludedInCurrentPlaybackFrameTag>(other), c.otherExcluded) << c.what;
    EXPECT_FALSE(reg().allOf<ExcludedInCurrentPlaybackFrameTag>(page_)) << c.what;
  }
  // A block that outlasts an unexported page is not cut at its end while
  // exporting: from 8 s for 5 s.
  reg().clear<InExportHierarchyTag>();
  // The block now runs from 8 s to 13 s, past the page's 10 s. At 12.5 its local time is 12.5 - 8
  // = 4.5; at 13.5 its own end has passed and it is excluded.
  reg().patch<TimeOffset>(block_, [](TimeOffset& o) { o.value = 8.0; });
  reg().patch<Duration>(block_, [](Duration& d) { d.value = 5.0; });
  reg().emplace<InExportHierarchyTag>(block_);
  PlaybackFrameOptions exporting;
  exporting.exporting = true;
  at(12.5, exporting);
  EXPECT_EQ(local(block_), 4.5);
  at(13.5, exporting);
  EXPECT_TRUE(reg().allOf<ExcludedInCurrentPlaybackFrameTag>(block_));
}

}  // namespace
}  // namespace qor::designblocks
