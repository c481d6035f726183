// The playback systems through the facade: time passes for a playing page,
// and the page's time reaches the blocks' local times and their animations
// in every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/systems/animation_system.h"
#include "engine/designblocks/playback/playback_systems.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/types/component_values.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Follows playback through three stages by reading the components each one leaves in the registry:
// the page's time, the local time derived from it for each block, and the animated copies computed
// from that local time. The first test steps the clock by hand with chosen frame lengths. The next
// two let an update derive the local times and then run the animation system themselves, in that
// order, because the animations read what the update wrote. The last test changes components
// directly and expects a single update to carry each change into the local times.
class PlaybackSystemsTest : public AppearanceTest {
 protected:
  double local(Block block) { return local(toEntity(block)); }
  // A missing local time reads as -1.0. The times expected in these tests are zero or more, so
  // -1.0 can only mean that the entity has no component.
  double local(ecs::Entity entity) {
    const auto* t = reg().tryGet<db::LocalPlaybackTime>(entity);
    return t != nullptr ? t->value : -1.0;
  }
  bool excluded(Block block) { return reg().allOf<db::ExcludedInCurrentPlaybackFrameTag>(toEntity(block)); }
};

// The wrap and the stop start from the same point, 9.9 of 10 seconds with a step of 0.2, so that
// the looping flag alone decides between 0.1 and 10.0.
TEST_F(PlaybackSystemsTest, ProgressionAddsTimeWrapsAndStops) {
  auto& entities = scene();
  ASSERT_TRUE(qor().setDuration(page, 10.0).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 9.9).hasValue());
  ASSERT_TRUE(qor().setPlaying(page, true).hasValue());
  editor::advancePlayback(entities, 0.2);  // the first frame adds nothing
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 9.9);
  editor::advancePlayback(entities, 0.2);  // a page loops by default
  // 9.9 + 0.2 = 10.1 passes the end, and the 0.1 beyond it carries over into the next round. The
  // sum is not exact in floating point, hence the tolerance.
  EXPECT_NEAR(qor().getPlaybackTime(page).value(), 0.1, 1e-9);
  ASSERT_TRUE(qor().setLooping(page, false).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 9.9).hasValue());
  // The page is still playing, so this step counts at once, without another first frame that adds
  // nothing.
  editor::advancePlayback(entities, 0.2);
  // Exact equality holds here because the time lands on the duration itself, not on a computed
  // 10.1.
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 10.0);
  EXPECT_FALSE(qor().isPlaying(page).value());
  // Playback has stopped by now, and a step that is not a number leaves the time at the end.
  editor::advancePlayback(entities, std::nan(""));
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 10.0);
}

// Page time 1.5 less the block's offset of 1.0 gives local time 0.5, which is halfway through a
// fade of one second, so the opacity is 0.5.
TEST_F(PlaybackSystemsTest, PlaybackTimeReachesTheAnimationsEveryFrame) {
  const Block block = graphic();
  ASSERT_TRUE(qor().setTimeOffset(block, 1.0).hasValue());
  const Block fade = qor().createAnimation("fade").value();
  ASSERT_TRUE(qor().setInAnimation(block, fade).hasValue());
  ASSERT_TRUE(qor().setDuration(fade, 1.0).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 1.5).hasValue());
  qor().update();
  // The render group runs only while something is shown or exported: run
  // its animation system here.
  const animation::AnimationSystem system;
  system.update(services());
  EXPECT_DOUBLE_EQ(local(block), 0.5);
  const auto* opacity = reg().tryGet<animation::Animated<types::Opacity>>(toEntity(block));
  ASSERT_NE(opacity, nullptr);
  EXPECT_FLOAT_EQ(opacity->value, 0.5f);
  EXPECT_TRUE(getSingletonComponent<EngineState>(main().registry).blockAnimationsActive);
  // Switched off: the copies go once.
  ASSERT_TRUE(qor().setSettingBool("blockAnimations/enabled", false).hasValue());
  // The flag tells whether animated copies may exist. This run with the setting off removes them
  // and clears the flag.
  system.update(services());
  EXPECT_FALSE(getSingletonComponent<EngineState>(main().registry).blockAnimationsActive);
  EXPECT_FALSE(reg().allOf<animation::Animated<types::Opacity>>(toEntity(block)));
}

// Page time 0 puts the block at the very start of its zoom, where the scale differs most clearly
// from its own: 2.5 against 1.0.
TEST_F(PlaybackSystemsTest, MovedBlocksGetAnimatedTransformsUnlessSelectedWhileEditingText) {
  const Block block = graphic();
  const Block zoom = qor().createAnimation("zoom").value();
  ASSERT_TRUE(qor().setInAnimation(block, zoom).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 0.0).hasValue());
  qor().update();  // lays the block out
  const animation::AnimationSystem system;
  system.update(services());
  const auto* scale = reg().tryGet<animation::Animated<scene::Scale>>(toEntity(block));
  ASSERT_NE(scale, nullptr);
  EXPECT_FLOAT_EQ(scale->value.x, 2.5f);
  // The animated scale also needs a world transform of its own, kept beside the block's like the
  // scale.
  EXPECT_TRUE(reg().allOf<animation::Animated<scene::LocalToWorld>>(toEntity(block)));
  EXPECT_FLOAT_EQ(reg().get<scene::Scale>(toEntity(block)).value.x, 1.0f) << "the block's own scale stays";
  ASSERT_TRUE(qor().setSelected(block, true).hasValue());
  // The block is now both selected and in text editing, and its animated transform goes. Leaving
  // the mode at the next step brings it back while the block stays selected.
  qor().setEditMode("Text", "");
  system.update(services());
  EXPECT_FALSE(reg().allOf<animation::Animated<scene::Scale>>(toEntity(block)));
  qor().setEditMode("Transform", "");
  system.update(services());
  EXPECT_TRUE(reg().allOf<animation::Animated<scene::Scale>>(toEntity(block)));
}

// The playback frame runs only after a change of what it reads, or of what it
// writes when someone else wrote it: each such change, made straight on the
// registry (the facade's playback setters refresh the frame themselves),
// reaches the local times at the next update.
TEST_F(PlaybackSystemsTest, TheFrameFollowsEachChangeItWatchesAtTheNextUpdate) {
  auto& r = reg();
  const ecs::Entity pageEntity = toEntity(page);
  ASSERT_TRUE(qor().setDuration(page, 10.0).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 3.0).hasValue());
  const Block block = graphic();
  const ecs::Entity blockEntity = toEntity(block);
  // With the page at 3.0 and an offset of 2.0 the local time is 1.0, inside the duration of 3.0.
  r.emplaceOrReplace<db::TimeOffset>(blockEntity, db::TimeOffset{2.0});
  r.emplaceOrReplace<db::Duration>(blockEntity, db::Duration{3.0});
  qor().update();
  ASSERT_DOUBLE_EQ(local(block), 1.0);
  qor().update();  // settled: nothing to do
  ASSERT_DOUBLE_EQ(local(block), 1.0);

  // Declared outside the table because the steps capture them by reference: a later step works on
  // what an earlier one created, such as the child that is made, then moved, then connected.
  Block child = 0;
  Block generated = 0;
  ecs::Entity solo = ecs::nullEntity;
  ecs::Entity unmarkedPage = ecs::nullEntity;
  ecs::Entity unlinkedPage = ecs::nullEntity;
  ecs::Entity exportRoot = ecs::nullEntity;
  // One change and its expected result. Both functions return nothing, which the ASSERT macros
  // inside them require.
  struct Step {
    const char* change;
    std::function<void()> make;
    std::function<void()> check;
  };
  // The steps build on each other, so their order matters: every expected number follows from the
  // state the earlier steps left. The page time stays at 4.0 from the first step on.
  const Step steps[] = {
      {"page time", [&] { r.patch<db::PlaybackTime>(pageEntity, [](db::PlaybackTime& t) { t.value = 4.0; }); },
       [&] { EXPECT_DOUBLE_EQ(local(block), 2.0); }},
      {"time offset", [&] { r.replace<db::TimeOffset>(blockEntity, db::TimeOffset{3.0}); },
       [&] { EXPECT_DOUBLE_EQ(local(block), 1.0); }},
      {"duration", [&] { r.replace<db::Duration>(blockEntity, db::Duration{0.5}); },
       [&] {
         // The block now spans 3.0 to 3.5, and page time 4.0 lies past it. It is excluded and
         // loses its local time.
         EXPECT_TRUE(excluded(block));
         EXPECT_EQ(local(block), -1.0);
       }},
      {"playing",
       [&] {
         // While the page plays, the block outside its span holds local time 0.0 instead of none;
         // the next step stops the page and the component goes again.
         r.emplace<db::BeganPlaybackTag>(pageEntity);  // the first frame adds no time
         r.emplace<db::IsPlayingTag>(pageEntity);
       },
       [&] { EXPECT_DOUBLE_EQ(local(block), 0.0); }},
      {"stopped", [&] { r.remove<db::IsPlayingTag>(pageEntity); }, [&] { EXPECT_EQ(local(block), -1.0); }},
      {"show-all setting", [&] { ASSERT_TRUE(qor().setSettingBool("playback/showAllBlocks", true).hasValue()); },
       [&] {
         EXPECT_FALSE(excluded(block));
         // The unclamped local time would be 4.0 - 3.0 = 1.0; shown outside its span, the block is
         // held at its duration, 0.5.
         EXPECT_DOUBLE_EQ(local(block), 0.5);
       }},
      {"export",
       [&] {
         exportRoot = r.create();
         r.emplace<scene::ExportSceneTag>(exportRoot);
       },
       [&] { EXPECT_TRUE(excluded(block)) << "an export shows only the blocks in their span"; }},
      {"export done", [&] { r.remove<scene::ExportSceneTag>(exportRoot); },
       [&] { EXPECT_FALSE(excluded(block)); }},
      {"show-all off", [&] { ASSERT_TRUE(qor().setSettingBool("playback/showAllBlocks", false).hasValue()); },
       [&] { EXPECT_TRUE(excluded(block)); }},
      {"exclusion taken away", [&] { r.remove<db::ExcludedInCurrentPlaybackFrameTag>(blockEntity); },
       [&] { EXPECT_TRUE(excluded(block)); }},
      {"export hierarchy", [&] { r.emplace<db::InExportHierarchyTag>(pageEntity); },
       [&] {
         // Only the page carries the tag, not the block. Its local time is then the plain 4.0 -
         // 3.0 = 1.0, not held at the duration of 0.5 as with the show-all setting.
         EXPECT_FALSE(excluded(block)) << "outside the exported hierarchy";
         EXPECT_DOUBLE_EQ(local(block), 1.0);
       }},
      {"export hierarchy gone", [&] { r.remove<db::InExportHierarchyTag>(pageEntity); },
       [&] { EXPECT_TRUE(excluded(block)); }},
      {"local time taken away",
       [&] {
         r.replace<db::Duration>(blockEntity, db::Duration{3.0});
         // With the short duration the block had no local time to take away. The longer one puts
         // page time back in its span, and this update creates the component that the next line
         // removes.
         qor().update();
         r.remove<db::LocalPlaybackTime>(blockEntity);
       },
       [&] { EXPECT_DOUBLE_EQ(local(block), 1.0); }},
      {"children", [&] { child = graphic(); }, [&] { EXPECT_DOUBLE_EQ(local(child), 4.0); }},
      {"moved into a group that starts later", [&] {
         const Block group = createBlockIn("//velmar.qor/group", page);
         r.emplaceOrReplace<db::TimeOffset>(toEntity(group), db::TimeOffset{1.0});
         // Settles the new group and its offset first, so that the edited child lists are the only
         // change left for the update under test. The child's time then drops from 4.0 to 4.0 -
         // 1.0 = 3.0.
         qor().update();
         // Only the lists change: the scene stays the same.
         r.patch<scene::Children>(pageEntity, [&](scene::Children& c) { std::erase(c.value, toEntity(child)); });
         r.patch<scene::Children>(toEntity(group), [&](scene::Children& c) { c.value.push_back(toEntity(child)); });
       },
       [&] { EXPECT_DOUBLE_EQ(local(child), 3.0); }},
      {"generated mark", [&] {
         generated = graphic();
         // Marked before any update has run, so the block never receives a local time; removing
         // the mark in the next step gives it the page's 4.0.
         r.emplace<db::GeneratedDesignBlockTag>(toEntity(generated));
       },
       [&] { EXPECT_EQ(local(generated), -1.0) << "generated blocks are not walked"; }},
      {"generated mark gone", [&] { r.remove<db::GeneratedDesignBlockTag>(toEntity(generated)); },
       [&] { EXPECT_DOUBLE_EQ(local(generated), 4.0); }},
      {"solo", [&] {
         solo = r.create();
         r.emplace<db::PlaybackTime>(solo, db::PlaybackTime{0.75});
         // A playback time alone gives the entity no local time. The update proves that, and
         // leaves the tag as the only change to be noticed; the entity then runs on its own 0.75,
         // apart from the page.
         qor().update();
         EXPECT_EQ(local(solo), -1.0) << "not solo yet";
         r.emplace<db::SoloPlaybackTag>(solo);
       },
       [&] { EXPECT_DOUBLE_EQ(local(solo), 0.75); }},
      {"render block connections",
       [&] { r.emplace<db::RenderBlockConnections>(solo, db::RenderBlockConnections{{toEntity(child)}}); },
       [&] { EXPECT_DOUBLE_EQ(local(child), 0.75); }},
      {"page", [&] {
         // Has everything but the page component, so that adding it is the single change. The next
         // step does the same with the scene reference as the missing part.
         unmarkedPage = r.create();
         r.emplace<scene::SceneRef>(unmarkedPage, scene::SceneRef{toEntity(sceneId)});
         r.emplace<db::PlaybackTime>(unmarkedPage, db::PlaybackTime{2.5});
         r.emplace<db::Duration>(unmarkedPage, db::Duration{10.0});
         qor().update();
         EXPECT_EQ(local(unmarkedPage), -1.0) << "not a page yet";
         r.emplace<db::Page>(unmarkedPage);
       },
       [&] { EXPECT_DOUBLE_EQ(local(unmarkedPage), 2.5); }},
      {"scene reference", [&] {
         unlinkedPage = r.create();
         r.emplace<db::Page>(unlinkedPage);
         r.emplace<db::PlaybackTime>(unlinkedPage, db::PlaybackTime{1.5});
         r.emplace<db::Duration>(unlinkedPage, db::Duration{10.0});
         qor().update();
         EXPECT_EQ(local(unlinkedPage), -1.0) << "in no scene yet";
         r.emplace<scene::SceneRef>(unlinkedPage, scene::SceneRef{toEntity(sceneId)});
       },
       [&] { EXPECT_DOUBLE_EQ(local(unlinkedPage), 1.5); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    // Exactly one update lies between a change and its check, so a change noticed a frame late
    // fails under the step's name.
    qor().update();
    step.check();
  }
}

}  // namespace
}  // namespace qor::testing::appearance
