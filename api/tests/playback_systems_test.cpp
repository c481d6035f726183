// The playback systems through the facade: time passes for a playing page,
// and the page's time reaches the blocks' local times and their animations
// in every frame.
#include <gtest/gtest.h>

#include <cmath>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/systems/animation_system.h"
#include "engine/designblocks/systems/playback_systems.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

class PlaybackSystemsTest : public AppearanceTest {
 protected:
  double local(Block block) {
    const auto* t = reg().tryGet<db::LocalPlaybackTime>(toEntity(block));
    return t != nullptr ? t->value : -1.0;
  }
};

TEST_F(PlaybackSystemsTest, ProgressionAddsTimeWrapsAndStops) {
  auto& entities = scene();
  ASSERT_TRUE(qor().setDuration(page, 10.0).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 9.9).hasValue());
  ASSERT_TRUE(qor().setPlaying(page, true).hasValue());
  editor::advancePlayback(entities, 0.2);  // the first frame adds nothing
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 9.9);
  editor::advancePlayback(entities, 0.2);  // a page loops by default
  EXPECT_NEAR(qor().getPlaybackTime(page).value(), 0.1, 1e-9);
  ASSERT_TRUE(qor().setLooping(page, false).hasValue());
  ASSERT_TRUE(qor().setPlaybackTime(page, 9.9).hasValue());
  editor::advancePlayback(entities, 0.2);
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 10.0);
  EXPECT_FALSE(qor().isPlaying(page).value());
  editor::advancePlayback(entities, std::nan(""));
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 10.0);
}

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
  system.update(services());
  EXPECT_FALSE(getSingletonComponent<EngineState>(main().registry).blockAnimationsActive);
  EXPECT_FALSE(reg().allOf<animation::Animated<types::Opacity>>(toEntity(block)));
}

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
  EXPECT_TRUE(reg().allOf<animation::Animated<scene::LocalToWorld>>(toEntity(block)));
  EXPECT_FLOAT_EQ(reg().get<scene::Scale>(toEntity(block)).value.x, 1.0f) << "the block's own scale stays";
  ASSERT_TRUE(qor().setSelected(block, true).hasValue());
  qor().setEditMode("Text", "");
  system.update(services());
  EXPECT_FALSE(reg().allOf<animation::Animated<scene::Scale>>(toEntity(block)));
  qor().setEditMode("Transform", "");
  system.update(services());
  EXPECT_TRUE(reg().allOf<animation::Animated<scene::Scale>>(toEntity(block)));
}

}  // namespace
}  // namespace qor::testing::appearance
