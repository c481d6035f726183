// The frame span of a video export and the order in which its chunks enter
// the MP4 file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/export/video_chunk_interleaver.h"
#include "engine/export/video_encode_service.h"
#include "engine/media/mp4_muxer.h"

namespace qor::encode {
namespace {

TEST(VideoFrameSpan, FirstFrameCountAndDuration) {
  struct Case {
    float rate;
    double offset, duration;
    std::int32_t start, total;
  } cases[] = {{30, 1.0, 2.0, 30, 60}, {30, 0, 0, 0, 1}, {30, 0, 0.04, 0, 1}, {30, 0, 0.05, 0, 2},
               {29.97f, 0, 1.0, 0, 30}, {30, 0, -5, 0, 1}};
  for (const Case& c : cases) {
    auto span = videoFrameSpan(c.rate, c.offset, c.duration);
    ASSERT_TRUE(span.hasValue()) << c.duration;
    EXPECT_EQ(span.value().startFrame, c.start) << c.duration;
    EXPECT_EQ(span.value().totalFrames, c.total) << c.duration;
    EXPECT_DOUBLE_EQ(span.value().frameDuration, 1.0 / double(c.rate));
  }
}

TEST(VideoFrameSpan, RefusesRatesAndSpansWithoutAFrameCount) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    float rate;
    double offset, duration;
    ErrorId error;
  } cases[] = {{0, 0, 1, ErrorId::ENCODE_VIDEO_FRAMERATE_INVALID},
               {-30, 0, 1, ErrorId::ENCODE_VIDEO_FRAMERATE_INVALID},
               {std::numeric_limits<float>::quiet_NaN(), 0, 1, ErrorId::ENCODE_VIDEO_FRAMERATE_INVALID},
               {std::numeric_limits<float>::infinity(), 0, 1, ErrorId::ENCODE_VIDEO_FRAMERATE_INVALID},
               {30, 0, inf, ErrorId::ENCODE_VIDEO_DURATION_INVALID},
               {30, nan, 1, ErrorId::ENCODE_VIDEO_DURATION_INVALID},
               {30, 0, 1e9, ErrorId::ENCODE_VIDEO_DURATION_INVALID},
               {30, 7e7, 1e7, ErrorId::ENCODE_VIDEO_DURATION_INVALID}};
  for (const Case& c : cases) {
    auto span = videoFrameSpan(c.rate, c.offset, c.duration);
    ASSERT_FALSE(span.hasValue()) << c.rate << " " << c.offset << " " << c.duration;
    EXPECT_TRUE(span.error().contains(c.error));
  }
}

}  // namespace
}  // namespace qor::encode

namespace qor::exports {
namespace {

const std::vector<std::uint8_t> kUnit = {0, 0, 0, 1, 0x41, 1};
const std::vector<std::uint8_t> kAac = {7, 7};

// At 30 fps the first video chunk goes at once (0 < 21333 us), the second
// waits for an AAC frame (33333 us is not below 21333 us) and goes after it
// (33333 < 42667 us).
TEST(VideoChunkInterleaver, VideoWaitsForTheAudioThatEndsFirst) {
  media::Mp4Muxer muxer;
  muxer.setVideoTrack({16, 16, 90000});
  muxer.setAudioTrack({});
  VideoChunkInterleaver interleaver(muxer, 1.0 / 30.0);
  interleaver.addVideo(kUnit);
  EXPECT_EQ(muxer.videoSampleCount(), 1u);
  interleaver.addVideo(kUnit);
  EXPECT_EQ(muxer.videoSampleCount(), 1u);
  EXPECT_EQ(interleaver.pendingVideo(), 1u);
  interleaver.addAudio(kAac);
  EXPECT_EQ(muxer.audioSampleCount(), 1u);
  EXPECT_EQ(muxer.videoSampleCount(), 2u);
  EXPECT_EQ(interleaver.pendingVideo(), 0u);
  // Audio goes while it starts before the next video sample would end
  // (100000 us after two samples): AAC frames start at 21333, 42667, 64000
  // and 85333 us; the one at 106667 us waits until the end.
  for (int i = 0; i < 5; ++i) interleaver.addAudio(kAac);
  EXPECT_EQ(muxer.audioSampleCount(), 5u);
  EXPECT_EQ(interleaver.pendingAudio(), 1u);
  interleaver.write(true);
  EXPECT_EQ(muxer.audioSampleCount(), 6u);
}

}  // namespace
}  // namespace qor::exports
