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
               {29.97f, 0, 1.0, 0, 30}, {30, 0, -5, 0, 1},
               // Before the page's start: the nearest frame as after it.
               {30, -0.4, 1.0, -12, 30}, {30, -0.41, 1.0, -12, 30}, {30, -0.39, 1.0, -12, 30}, {25, -1.5, 1.0, -37, 25}};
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

// At 30 fps the first AAC frame goes first (both may go, and it ends at
// 21333 us, before the video sample's 33333 us), so a video chunk that
// arrives first waits for it; from then on the track whose next chunk ends
// first goes, and a chunk of the other track waits.
TEST(VideoChunkInterleaver, TheChunkWhoseTurnItIsGoesWhicheverArrivesFirst) {
  media::Mp4Muxer muxer;
  muxer.setVideoTrack({16, 16, 90000});
  muxer.setAudioTrack({});
  VideoChunkInterleaver interleaver(muxer, 1.0 / 30.0);
  interleaver.addVideo(kUnit);
  EXPECT_EQ(muxer.videoSampleCount(), 0u);
  EXPECT_EQ(interleaver.pendingVideo(), 1u);
  interleaver.addAudio(kAac);
  EXPECT_EQ(muxer.audioSampleCount(), 1u);
  EXPECT_EQ(muxer.videoSampleCount(), 1u);
  // The second video sample (ends at 66667 us) waits for the AAC frames
  // ending at 42667 and 64000 us.
  interleaver.addVideo(kUnit);
  interleaver.addAudio(kAac);
  EXPECT_EQ(muxer.videoSampleCount(), 1u);
  interleaver.addAudio(kAac);
  EXPECT_EQ(muxer.videoSampleCount(), 2u);
  EXPECT_EQ(interleaver.pendingVideo(), 0u);
  // An AAC frame that is ahead of the video waits until the end.
  for (int i = 0; i < 3; ++i) interleaver.addAudio(kAac);
  EXPECT_EQ(muxer.audioSampleCount(), 4u);
  EXPECT_EQ(interleaver.pendingAudio(), 2u);
  interleaver.write(true);
  EXPECT_EQ(muxer.audioSampleCount(), 6u);
}

// The same chunks in any order of arrival give the same file.
TEST(VideoChunkInterleaver, ArrivalOrderDoesNotChangeTheFile) {
  auto file = [](const std::vector<bool>& arrivals) {
    media::Mp4Muxer muxer;
    muxer.setVideoTrack({16, 16, 90000});
    muxer.setAudioTrack({});
    VideoChunkInterleaver interleaver(muxer, 1.0 / 30.0);
    std::uint8_t video = 0, audio = 0;
    for (const bool isVideo : arrivals) {
      if (isVideo) {
        interleaver.addVideo(std::vector<std::uint8_t>{0, 0, 0, 1, 0x41, video++});
      } else {
        interleaver.addAudio(std::vector<std::uint8_t>{7, audio++});
      }
    }
    interleaver.write(true);
    return std::move(muxer.close()).value();
  };
  // 30 video frames and 47 AAC frames: video first, audio first, and by
  // the bits of a fixed pattern.
  std::vector<bool> videoFirst(30, true), audioFirst(47, false), mixed;
  videoFirst.insert(videoFirst.end(), 47, false);
  audioFirst.insert(audioFirst.end(), 30, true);
  std::uint32_t pattern = 0x9E3779B9u;
  for (int v = 30, a = 47; v > 0 || a > 0; pattern = pattern * 1664525u + 1013904223u) {
    const bool pickVideo = a == 0 || (v > 0 && (pattern >> 31) != 0);
    mixed.push_back(pickVideo);
    (pickVideo ? v : a) -= 1;
  }
  const auto reference = file(videoFirst);
  EXPECT_EQ(file(audioFirst), reference);
  EXPECT_EQ(file(mixed), reference);
}

}  // namespace
}  // namespace qor::exports
