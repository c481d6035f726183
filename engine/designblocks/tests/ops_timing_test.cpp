/*
 * Checks the time arithmetic of DesignBlockUtils: how long a page or other block lasts, which
 * second of a source belongs to a playback time, and whether a block's animation is running. The
 * fixture builds bare entities in the registry of OpsServices, and the tests hand the scene or the
 * whole service set to the function under test. They then add, patch or remove components and ask
 * again, so the order of steps within a test decides what an expectation sees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/timing.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/media/video_load_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/video_cache.h"

namespace qor::designblocks {
namespace {

namespace utils = DesignBlockUtils;

class TimingTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  ecs::Registry& r() { return s.registry(); }

  ecs::Entity page() {
    const ecs::Entity p = r().create();
    r().emplace<Page>(p);
    r().emplace<scene::Children>(p);
    return p;
  }
  // Links both ways, by PageRef on the clip and by an entry in the parent's Children. The parent
  // must already hold Children, as one from page() does, because the list is patched and not
  // created here.
  ecs::Entity clip(ecs::Entity parent, double offset, double duration) {
    const ecs::Entity c = r().create();
    r().emplace<TimeOffset>(c, TimeOffset{offset});
    r().emplace<Duration>(c, Duration{duration});
    r().emplace<PageRef>(c, PageRef{parent});
    r().patch<scene::Children>(parent, [c](scene::Children& ch) { ch.value.push_back(c); });
    return c;
  }
  // Offset and length are fractions of the source, not seconds: 0.2 and 0.5 of a 10 s source
  // select the stretch from 2 s to 7 s.
  ecs::Entity video(bool looping, double offset, double length) {
    const ecs::Entity v = r().create();
    PlaybackControl control;
    control.looping = looping;
    r().emplace<PlaybackControl>(v, control);
    r().emplace<Trim>(v, Trim{offset, length});
    return v;
  }
};

TEST_F(TimingTest, PageDurations) {
  const ecs::Entity p = page();
  const ecs::Entity first = clip(p, 1.0, 2.0);
  clip(p, 1.0, 4.0);
  const ecs::Entity generated = clip(p, 0.0, 100.0);
  r().emplace<GeneratedDesignBlockTag>(generated);
  const ecs::Entity endless = clip(p, 0.0, std::numeric_limits<double>::infinity());
  // The latest end counts: 1 + 2 = 3 and 1 + 4 = 5, so 5. The generated block, ending at 100, and
  // the endless one are left out.
  EXPECT_DOUBLE_EQ(utils::computePageDuration(*s.scene, p), 5.0);
  r().emplace<PageDurationSourceTag>(first);
  // A tagged child sets the duration alone, so its end, 1 + 2 = 3, wins over the later 5.
  EXPECT_DOUBLE_EQ(utils::computePageDuration(*s.scene, p), 3.0);
  r().remove<PageDurationSourceTag>(first);
  r().emplace<PageDurationSourceTag>(endless);
  // An endless source gives 0; there is no falling back to the clips that do end.
  EXPECT_DOUBLE_EQ(utils::computePageDuration(*s.scene, p), 0.0);

  EXPECT_DOUBLE_EQ(utils::computePageDuration(*s.scene, first), 0.0);
  EXPECT_DOUBLE_EQ(utils::computePageDuration(*s.scene, ecs::nullEntity), 0.0);
}

TEST_F(TimingTest, TotalDurations) {
  const ecs::Entity clipBlock = r().create();
  r().emplace<Duration>(clipBlock, Duration{4.5});
  EXPECT_DOUBLE_EQ(utils::collectTimedMediaBlocks(s.services, clipBlock), 4.5);
  const ecs::Entity plain = r().create();
  EXPECT_DOUBLE_EQ(utils::collectTimedMediaBlocks(s.services, plain), 0.0);
  const ecs::Entity p = page();
  clip(p, 0.0, 2.0);
  EXPECT_DOUBLE_EQ(utils::collectTimedMediaBlocks(s.services, p), 2.0);

  // A video fill source lasts as long as its container, once there is one.
  struct Video final : compute::IAVContainer {
    compute::AVContainerType getContainerType() const override { return compute::AVContainerType{}; }
    const types::Data& getData() const override { return data; }
    bool hasVideo() const override { return true; }
    bool hasAudio() const override { return false; }
    bool hasEncodedAudio() const override { return false; }
    double getDuration() const override { return 7.25; }
    bool supportsFrameAccess() const override { return false; }
    types::Data data;
  };
  s.services.add(std::make_unique<compute::VideoCache>());
  s.services.add(std::make_unique<compute::VideoLoadService>());
  const ecs::Entity fill = r().create();
  r().emplace<VideoFillSource>(fill);
  EXPECT_DOUBLE_EQ(utils::collectTimedMediaBlocks(s.services, fill), 0.0) << "no source yet";
  r().patch<VideoFillSource>(fill, [](VideoFillSource& source) { source.currentURI = "file:///clip.mp4"; });
  // Stored under the same string as currentURI, which ties the container to the fill; the result
  // is then the 7.25 of getDuration().
  s.services.get<compute::VideoCache>().add("file:///clip.mp4", std::make_shared<Video>());
  EXPECT_DOUBLE_EQ(utils::collectTimedMediaBlocks(s.services, fill), 7.25);
}

TEST_F(TimingTest, SourceTimes) {
  struct Case {
    const char* name;
    bool looping;
    double time;
    double sourceDuration;
    double trimLength;
    SourceTime expected;
  };
  // With offset 0.2 and a 10 s source the trim starts at 2 s, and length 0.5 makes it 5 s long.
  // Looping, 6 s wraps to 1 s and gives 2 + 1 = 3; without looping it stops at 2 + 5 = 7 and
  // reports the end. A trim length of zero or less holds the start, 2. A NaN time counts as 0,
  // while a NaN trim length drops the offset too: 1 s maps to 1, not 3.
  const Case cases[] = {
      {"loops within the trim", true, 6.0, 10.0, 0.5, {false, 3.0}},
      {"ends without looping", false, 6.0, 10.0, 0.5, {true, 7.0}},
      {"before the end", false, 1.0, 10.0, 0.5, {false, 3.0}},
      {"zero trim length", true, 6.0, 10.0, 0.0, {false, 2.0}},
      {"negative trim length", true, 6.0, 10.0, -0.5, {false, 2.0}},
      {"zero source", true, 6.0, 0.0, 0.5, {false, 0.0}},
      {"infinite source", true, 6.0, std::numeric_limits<double>::infinity(), 0.5, {false, 0.0}},
      {"NaN time", true, std::numeric_limits<double>::quiet_NaN(), 10.0, 0.5, {false, 2.0}},
      {"NaN trim", true, 1.0, 10.0, std::numeric_limits<double>::quiet_NaN(), {false, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ecs::Entity v = video(c.looping, 0.2, c.trimLength);
    const SourceTime got = utils::mapToSourceTime(*s.scene, v, c.time, c.sourceDuration);
    EXPECT_EQ(got.ended, c.expected.ended);
    EXPECT_NEAR(got.sourceTime, c.expected.sourceTime, 1e-5);
    EXPECT_TRUE(std::isfinite(got.sourceTime));
  }
}

TEST_F(TimingTest, PlaybackRate) {
  const ecs::Entity v = video(false, 0.0, 1.0);
  r().patch<PlaybackControl>(v, [](PlaybackControl& c) { c.speed = 2.0f; });
  // The trim spans the whole 10 s, so the result is not cut: 3 s at speed 2 is 6 s.
  EXPECT_DOUBLE_EQ(utils::mapToSourceTime(*s.scene, v, 3.0, 10.0).sourceTime, 6.0);
  r().patch<PlaybackControl>(v, [](PlaybackControl& c) { c.speed = -2.0f; });
  // A negative speed does not run backwards; it counts as 1, so 3 s stays 3 s.
  EXPECT_DOUBLE_EQ(utils::mapToSourceTime(*s.scene, v, 3.0, 10.0).sourceTime, 3.0);
  EXPECT_EQ(utils::mapToSourceTime(*s.scene, ecs::nullEntity, 3.0, 10.0), SourceTime{});
}

TEST_F(TimingTest, ActiveAnimations) {
  const ecs::Entity block = s.block();
  r().emplace<Duration>(block, Duration{5.0});
  r().emplace<LocalPlaybackTime>(block, LocalPlaybackTime{0.0});
  const ecs::Entity in = r().create();
  r().emplace<Duration>(in, Duration{0.6});
  animation::BlockAnimations animations;
  animations.in = in;
  r().emplace<animation::BlockAnimations>(block, animations);
  r().emplace<selection::SelectedTag>(block);
  EXPECT_TRUE(utils::isAnimationActive(*s.scene, block));
  EXPECT_TRUE(utils::isAnySelectedBlockAnimating(*s.scene));
  // The end of the in animation is exclusive: at exactly 0.6 it is over.
  r().replace<LocalPlaybackTime>(block, LocalPlaybackTime{0.6});
  EXPECT_FALSE(utils::isAnimationActive(*s.scene, block));

  const ecs::Entity out = r().create();
  r().emplace<Duration>(out, Duration{1.0});
  r().patch<animation::BlockAnimations>(block, [out](animation::BlockAnimations& a) { a.out = out; });
  // The out animation is aligned to the block's end, so it starts at 5 - 1 = 4, and that instant
  // already counts.
  r().replace<LocalPlaybackTime>(block, LocalPlaybackTime{4.0});
  EXPECT_TRUE(utils::isAnimationActive(*s.scene, block));

  const ecs::Entity loop = r().create();
  r().patch<animation::BlockAnimations>(block, [loop](animation::BlockAnimations& a) { a.loop = loop; });
  // 2.0 lies after the in animation's end at 0.6 and before the out animation's start at 4, so the
  // loop alone makes the block active, even without a Duration.
  r().replace<LocalPlaybackTime>(block, LocalPlaybackTime{2.0});
  EXPECT_TRUE(utils::isAnimationActive(*s.scene, block));
  r().remove<selection::SelectedTag>(block);
  // The block is still animating at this time; losing the selection is what turns the answer
  // false.
  EXPECT_FALSE(utils::isAnySelectedBlockAnimating(*s.scene));
}

}  // namespace
}  // namespace qor::designblocks
