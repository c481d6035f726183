// Durations, time offsets and the playback settings through the facade and
// the "playback/..." keys; playing a page switches the edit mode.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/core/action_registry.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/editor/editor_components.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Sets durations, time offsets and playback settings through facade calls and through their
// "playback/..." keys, and checks that both ways reach the same value. Refused values are followed
// by a read that shows the old value still in place. Later tests start and stop a page and follow
// the edit mode, both as stored in the editor state and as the facade names it, and run the speed
// and trim actions on the selected blocks.
class TimelinePlaybackTest : public AppearanceTest {
 protected:
  std::string editMode() { return getSingletonComponent<editor::EditorState>(main().registry).editMode; }
  std::string runAction(const std::string& key, const std::string& arguments) {
    std::string answer = "<none>";
    services().get<core::ActionRegistry>().runAction(
        key, arguments, [&](const std::string& result, const std::optional<std::string>&) { answer = result; });
    return answer;
  }
};

TEST_F(TimelinePlaybackTest, DurationsThroughTheFacadeAndTheKey) {
  const Block block = graphic();
  ASSERT_TRUE(qor().setDuration(block, 3.0).hasValue());
  EXPECT_EQ(qor().getDuration(block).value(), 3.0);
  ASSERT_TRUE(qor().setDouble(block, "playback/duration", 2.5).hasValue());
  EXPECT_EQ(qor().getDouble(block, "playback/duration").value(), 2.5);
  const double inf = std::numeric_limits<double>::infinity();
  // NaN has an error of its own, separate from infinity. A colour fill has no duration to set, and
  // a destroyed block is refused with the same error as such a fill.
  const struct {
    Block block;
    double seconds;
    const char* error;
  } refused[] = {
      {block, -0.001, "EDITOR.NEGATIVE_DURATION"},
      {block, std::nan(""), "BLOCK.VALUE_NOT_NUMBER"},
      {block, inf, "BLOCK.VALUE_NOT_FINITE"},
      {qor().createFill("color").value(), 1.0, "EDITOR.BLOCK_NO_DURATION_SUPPORT"},
      {destroyedBlock(), 1.0, "EDITOR.BLOCK_NO_DURATION_SUPPORT"},
  };
  for (const auto& c : refused) EXPECT_EQ(errorIdOf(qor().setDuration(c.block, c.seconds)), c.error) << c.seconds;
  EXPECT_EQ(errorIdOf(qor().setDouble(block, "playback/duration", inf)), "BLOCK.VALUE_NOT_FINITE");
  // The value 2.5 was written through the key, so this read also shows that the key and
  // getDuration share one value.
  EXPECT_EQ(qor().getDuration(block).value(), 2.5) << "a refused value changes nothing";
  EXPECT_EQ(errorIdOf(qor().getDuration(qor().createFill("color").value())), "EDITOR.BLOCK_NO_DURATION");
  // The scene's duration is the sum of its pages'.
  ASSERT_TRUE(qor().setDuration(page, 4.0).hasValue());
  // The new page joins the scene's existing one, so the sum is 4 + 3 = 7.
  const Block second = createBlockIn("//velmar.qor/page", sceneId);
  ASSERT_TRUE(qor().setDuration(second, 3.0).hasValue());
  EXPECT_EQ(qor().getDuration(sceneId).value(), 7.0);
  // This call wants the scene itself; a page is refused even though it belongs to one.
  EXPECT_EQ(errorIdOf(qor().getTotalSceneDuration(page)), "EDITOR.NO_SCENE_AVAILABLE");
}

TEST_F(TimelinePlaybackTest, APagesExplicitDurationMakesItItsOwnSource) {
  const Block child = graphic();
  ASSERT_TRUE(qor().setDuration(child, 2.0).hasValue());
  // From here the child's 2 seconds count for the page, until the page is given a duration of its
  // own. That call takes the role away from the child, so the page reads 6 and not 2.
  ASSERT_TRUE(qor().setPageDurationSource(page, child).hasValue());
  ASSERT_TRUE(qor().setDuration(page, 6.0).hasValue());
  EXPECT_TRUE(qor().isPageDurationSource(page).value());
  EXPECT_FALSE(qor().isPageDurationSource(child).value());
  EXPECT_EQ(qor().getDuration(page).value(), 6.0);
}

TEST_F(TimelinePlaybackTest, ABlocksDurationFitsItsAnimations) {
  const Block block = graphic();
  const Block in = qor().createAnimation("fade").value();
  const Block out = qor().createAnimation("zoom").value();
  ASSERT_TRUE(qor().setInAnimation(block, in).hasValue());
  ASSERT_TRUE(qor().setOutAnimation(block, out).hasValue());
  ASSERT_TRUE(qor().setDouble(in, "playback/duration", 2.0).hasValue());
  // The duration is set last, when the entry animation alone takes 2 seconds, so a block of 1
  // second has to shorten its animations. The small tolerance allows for rounding in the sum.
  ASSERT_TRUE(qor().setDuration(block, 1.0).hasValue());
  EXPECT_LE(qor().getDuration(in).value() + qor().getDuration(out).value(), 1.0 + 1e-9);
}

TEST_F(TimelinePlaybackTest, TimeOffsetsAndPlaybackKeys) {
  const Block block = graphic();
  // Offsets may be negative, unlike durations.
  ASSERT_TRUE(qor().setDouble(block, "playback/timeOffset", -1.5).hasValue());
  EXPECT_EQ(qor().getTimeOffset(block).value(), -1.5);
  EXPECT_EQ(errorIdOf(qor().setTimeOffset(page, 1.0)), "EDITOR.BLOCK_NO_TIME_OFFSET_SUPPORT");
  ASSERT_TRUE(qor().setDouble(page, "playback/time", 2.0).hasValue());
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 2.0);
  // Times that no document can hold are refused and change nothing.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    const auto offset = qor().setTimeOffset(block, bad);
    ASSERT_FALSE(offset.hasValue()) << bad;
    // The time offset tells NaN from infinity, while the playback time below reports both as not
    // finite.
    EXPECT_EQ(offset.error().id(), std::isnan(bad) ? "BLOCK.VALUE_NOT_NUMBER" : "BLOCK.VALUE_NOT_FINITE");
    EXPECT_EQ(errorIdOf(qor().setPlaybackTime(page, bad)), "BLOCK.VALUE_NOT_FINITE") << bad;
  }
  EXPECT_EQ(qor().getTimeOffset(block).value(), -1.5);
  EXPECT_EQ(qor().getPlaybackTime(page).value(), 2.0);
  // Pages carry playback control: looping, mute and a clamped volume.
  ASSERT_TRUE(qor().setBool(page, "playback/looping", false).hasValue());
  EXPECT_FALSE(qor().isLooping(page).value());
  ASSERT_TRUE(qor().setBool(page, "playback/muted", true).hasValue());
  EXPECT_TRUE(qor().getBool(page, "playback/muted").value());
  // Volumes are limited to the range 0 to 1 rather than refused: 2 is stored as 1, -1 as 0, and
  // 0.1 stays as it is.
  const struct {
    float set;
    float read;
  } volumes[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.1f, 0.1f}};
  for (const auto& v : volumes) {
    ASSERT_TRUE(qor().setFloat(page, "playback/volume", v.set).hasValue());
    EXPECT_EQ(qor().getVolume(page).value(), v.read);
  }
  EXPECT_EQ(qor().getPlaybackSpeed(page).value(), 1.0f);
  // Forced muting is a separate state: the page was muted through its key just above, yet this
  // still reads false.
  EXPECT_FALSE(qor().isForceMuted(page).value());
  EXPECT_EQ(errorIdOf(qor().isLooping(block)), "EDITOR.BLOCK_NO_PLAYBACK_CONTROL_SUPPORT");
  EXPECT_EQ(errorIdOf(qor().setVolume(destroyedBlock(), 1.0f)), "BLOCK.NOT_VALID");
  // The keys are listed only where the block supports them.
  const auto keys = qor().findAllProperties(block).value();
  // A graphic has a duration but no playback control, so the first key is listed and the volume
  // key is not.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "playback/duration"), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "playback/volume"), keys.end());
}

TEST_F(TimelinePlaybackTest, PlayingAPageEntersThePlaybackEditMode) {
  ASSERT_TRUE(qor().setPlaying(page, true).hasValue());
  EXPECT_EQ(editMode(), "qor/editMode/playback");
  EXPECT_EQ(qor().getEditMode(), "Playback");
  EXPECT_TRUE(reg().allOf<db::BeganPlaybackTag>(toEntity(page)));
  // Stopping through the key has the same effect on the mode as setPlaying and brings back the
  // transform mode.
  ASSERT_TRUE(qor().setBool(page, "playback/playing", false).hasValue());
  EXPECT_EQ(editMode(), "qor/editMode/transform");
  // Leaving the playback mode stops whatever plays.
  ASSERT_TRUE(qor().setPlaying(page, true).hasValue());
  // The empty second argument means that the mode has no base.
  qor().setEditMode("Text", "");
  EXPECT_FALSE(qor().isPlaying(page).value());
  EXPECT_FALSE(reg().allOf<db::BeganPlaybackTag>(toEntity(page)));
  // A custom mode keeps its base's identifier and shows its own name.
  qor().setEditMode("Sketch", "Crop");
  EXPECT_EQ(editMode(), "qor/editMode/crop");
  EXPECT_EQ(qor().getEditMode(), "Sketch");
  // Without a base there is no other identifier to keep, so the custom name itself is stored.
  qor().setEditMode("Sketch", "");
  EXPECT_EQ(editMode(), "Sketch");
}

// The speed and trim actions set a value or add a delta to the current one
// on every selected block; what the facade refuses fails the block. (A
// page has no medium of its own: the facade stores its speed, then answers
// the missing medium's duration as the error, so the action reports false.)
TEST_F(TimelinePlaybackTest, SpeedAndTrimActionsTakeAValueOrADelta) {
  const Block block = graphic();
  ASSERT_TRUE(qor().setSelected(page, true).hasValue());
  const struct {
    const char* arguments;
    float speed;
  } speeds[] = {
      {R"({"value":2})", 2.0f},       {R"({"delta":0.5})", 2.5f}, {R"({"value":1.5,"delta":1})", 1.5f},
      {R"({"value":0.2})", 1.5f},     {R"({"delta":"1"})", 1.5f}, {"[1]", 1.5f},
  };
  for (const auto& c : speeds) {
    EXPECT_EQ(runAction("playbackSpeed", c.arguments), "false") << c.arguments;
    EXPECT_FLOAT_EQ(qor().getPlaybackSpeed(page).value(), c.speed) << c.arguments;
  }
  // A graphic has no trim.
  ASSERT_TRUE(qor().setSelected(page, false).hasValue());
  ASSERT_TRUE(qor().setSelected(block, true).hasValue());
  for (const char* key : {"trim.offset", "trim.length"}) {
    EXPECT_EQ(runAction(key, R"({"value":1})"), "false") << key;
    EXPECT_EQ(runAction(key, R"({"delta":1})"), "false") << key;
  }
}

}  // namespace
}  // namespace qor::testing::appearance
