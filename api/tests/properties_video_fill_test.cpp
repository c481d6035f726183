// The file URI and source set keys of video fills: what the writes store
// and where they point the playback source, and the checks of reads and
// writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/qor.h"
#include "api/fills_effects/qor_video_fill.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/types/value_types.h"

namespace qor::testing::appearance {
namespace {

using designblocks::VideoFill;
using designblocks::VideoFillSource;

// Writes a video fill's file URI and source set through the facade, then reads the components
// straight from the registry to see what was stored. Two components matter: VideoFill keeps the
// file URI, and VideoFillSource keeps the URI that is played. The helpers fetch the component anew
// on each call, so an expectation placed after a write sees its effect.
class VideoFillKeysTest : public AppearanceTest {
 public:
  Block videoFill() { return qor().createFill("video").value(); }
  const VideoFillSource& sourceOf(Block b) { return scene().registry.get<VideoFillSource>(toEntity(b)); }
  const VideoFill& fillOf(Block b) { return scene().registry.get<VideoFill>(toEntity(b)); }
};

// The steps build on one another and share one fill, so their order matters: the first write must
// happen before a source set exists, the second after.
TEST_F(VideoFillKeysTest, FileURIPointsThePlaybackSourceOnlyWithoutASourceSet) {
  const Block fill = videoFill();
  ASSERT_TRUE(qor().setString(fill, "fill/video/fileURI", "https://a.test/one.mp4").hasValue());
  EXPECT_EQ(qor().getString(fill, "fill/video/fileURI").value(), "https://a.test/one.mp4");
  EXPECT_EQ(sourceOf(fill).currentURI, "https://a.test/one.mp4");
  EXPECT_EQ(sourceOf(fill).thumbnailURI, "https://a.test/one.mp4");

  // Narrowest first: the 640-wide source is played.
  ASSERT_TRUE(setVideoFillSourceSet(qor(), fill, {{"https://a.test/960.mp4", 960, 540}, {"https://a.test/640.mp4", 640, 360}})
                  .hasValue());
  // The 640 source is given second, so its width decides and not its place in the list.
  EXPECT_EQ(sourceOf(fill).currentURI, "https://a.test/640.mp4");
  // Setting the source set leaves the stored file URI alone, so the two values may differ from
  // here on.
  EXPECT_EQ(fillOf(fill).fileURI, "https://a.test/one.mp4");
  EXPECT_EQ(getVideoFillSourceSet(qor(), fill).value().size(), 2u);

  // With a source set the file URI changes alone.
  ASSERT_TRUE(setVideoFillFileURI(qor(), fill, "https://a.test/two.mp4").hasValue());
  EXPECT_EQ(fillOf(fill).fileURI, "https://a.test/two.mp4");
  EXPECT_EQ(sourceOf(fill).currentURI, "https://a.test/640.mp4");

  // An empty set is refused and changes nothing.
  EXPECT_EQ(errorIdOf(setVideoFillSourceSet(qor(), fill, {})), "BLOCK.SOURCE_SET_EMPTY");
  EXPECT_EQ(getVideoFillSourceSet(qor(), fill).value().size(), 2u);
  // Still the earlier choice, so the refusal happens before the playback source is touched.
  EXPECT_EQ(sourceOf(fill).currentURI, "https://a.test/640.mp4");
}

// Reads and writes check different things, so the same bad target can give different errors.
TEST_F(VideoFillKeysTest, ReadsNeedTheFillWritesAlsoAValidBlockAndItsSource) {
  const Block other = graphic();
  EXPECT_EQ(errorIdOf(getVideoFillFileURI(qor(), other)), "BLOCK.TARGET_NOT_A_VIDEO_FILL");
  EXPECT_EQ(errorIdOf(setVideoFillFileURI(qor(), other, "x")), "BLOCK.TARGET_NOT_A_VIDEO_FILL");
  // A write checks the handle first and reports it as unknown. The read on the same handle, in the
  // next line, merely finds no video fill there.
  EXPECT_EQ(errorIdOf(setVideoFillFileURI(qor(), kNeverIssued, "x")), "BLOCK.UNKNOWN");
  EXPECT_EQ(errorIdOf(getVideoFillSourceSet(qor(), kNeverIssued)), "BLOCK.TARGET_NOT_A_VIDEO_FILL");

  const Block fill = videoFill();
  // Leaves a fill with its VideoFill but without its playback source: reads still work, both
  // writes are refused.
  scene().registry.remove<VideoFillSource>(toEntity(fill));
  EXPECT_TRUE(getVideoFillFileURI(qor(), fill).hasValue());
  EXPECT_EQ(errorIdOf(setVideoFillFileURI(qor(), fill, "x")), "BLOCK.TARGET_NOT_A_VIDEO_FILL");
  EXPECT_EQ(errorIdOf(setVideoFillSourceSet(qor(), fill, {{"y", 1, 1}})), "BLOCK.TARGET_NOT_A_VIDEO_FILL");
  // The fill started with no URI, so an empty value shows that the refused write did not store "x"
  // before failing.
  EXPECT_TRUE(fillOf(fill).fileURI.empty());
}

}  // namespace
}  // namespace qor::testing::appearance
