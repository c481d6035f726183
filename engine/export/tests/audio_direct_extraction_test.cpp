// The direct copy of a block's audio: the trimmed window it copies, and the
// copy of a track's packets in a time range with the track's own settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/export/audio_direct_extraction.h"
#include "engine/export/audio_track_range.h"
#include "engine/media/av_container.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::encode {
namespace {

TEST(AudioTimeRange, TrimBlockDurationAndOptionsNarrowTheWindow) {
  const designblocks::Trim quarter{0.25, 0.5};
  const designblocks::Trim firstHalf{0.0, 0.5};
  const designblocks::Trim untrimmed{0.0, 0.0};
  const designblocks::Trim fromTwo{0.2, 0.0};
  struct Case {
    double media, block;
    const designblocks::Trim* trim;
    double offset, duration;
    bool empty;
    double start, end;
  } cases[] = {
      {10, 0, &quarter, 1, 0, false, 3.5, 7.5},
      {10, 2, &quarter, 1, 0, false, 3.5, 4.5},
      {10, 0, &firstHalf, 6, 0, true, 0, 0},
      {10, 0, nullptr, 2, 3, false, 2, 5},
      {10, 0, nullptr, 8, 5, false, 8, 10},
      {10, 4, nullptr, 1, 0, false, 1, 4},
      {10, 0, &untrimmed, 1, 0, false, 1, 10},
      {10, 3, &fromTwo, 0, 0, false, 2, 5},
  };
  for (const Case& c : cases) {
    const auto range = audioTimeRange(c.media, c.block, c.trim, c.offset, c.duration);
    ASSERT_EQ(!range, c.empty) << c.offset;
    if (!range) continue;
    EXPECT_DOUBLE_EQ(range->start, c.start);
    EXPECT_DOUBLE_EQ(range->end, c.end);
  }
}

// Two audio tracks of 1024-sample packets: the first stereo at 48000 Hz,
// the second mono at 44100 Hz with a configuration of its own.
class TwoTrackContainer : public compute::IAVContainer {
 public:
  TwoTrackContainer() {
    for (std::uint8_t i = 0; i < 20; ++i) payload_.push_back(std::vector<std::uint8_t>(8, i));
  }
  compute::AVContainerType getContainerType() const override { return compute::AVContainerType::MP4; }
  const types::Data& getData() const override { return data_; }
  bool hasVideo() const override { return false; }
  bool hasAudio() const override { return true; }
  bool hasEncodedAudio() const override { return true; }
  double getDuration() const override { return 1.0; }
  bool supportsFrameAccess() const override { return false; }
  std::int32_t getAudioTrackCount() const override { return 2; }
  AudioTrackInfo getAudioTrack(std::int32_t track) const override {
    const std::int32_t rate = track == 0 ? 48000 : 44100;
    return {codec, track == 0 ? 2 : 1, rate, 20 * 1024.0 / rate, 20, 20 * 1024, "", track + 1, ""};
  }
  compute::AVSample getAudioTrackPacket(std::int32_t packet, std::int32_t) const override {
    compute::AVSample s;
    s.decodeTime = s.presentationTime = std::int64_t(packet) * 1024;
    s.duration = 1024;
    s.size = 8;
    s.data = payload_[std::size_t(packet)].data();
    return s;
  }
  const std::vector<std::uint8_t>& getAudioTrackCodecConfiguration(std::int32_t track) const override {
    return track == 0 ? stereo_ : mono_;
  }
  std::string codec = "mp4a.40.2";

 private:
  types::Data data_;
  std::vector<std::vector<std::uint8_t>> payload_;
  std::vector<std::uint8_t> stereo_{0x11, 0x90};
  std::vector<std::uint8_t> mono_{0x12, 0x08};
};

std::size_t find(const std::vector<std::uint8_t>& file, std::string_view what) {
  const auto at = std::search(file.begin(), file.end(), what.begin(), what.end());
  return at == file.end() ? 0 : std::size_t(at - file.begin());
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

TEST(AudioTrackRange, CopiesThePacketsOfTheRangeWithTheTracksOwnSettings) {
  const TwoTrackContainer container;
  // Packets of 1024 / 44100 s: [0.05, 0.1) touches packets 2 to 4; packet 1
  // comes along for the decoder, and the edit list starts the file 2205 -
  // 1024 frames into it and ends it 0.05 s (2205 frames) later.
  auto file = extractAudioTrackWithTimeRange(container, 1, 0.05, 0.1);
  ASSERT_TRUE(file.hasValue()) << file.error().getMessage();
  const std::vector<std::uint8_t>& bytes = file.value();
  const std::size_t mp4a = find(bytes, "mp4a");
  ASSERT_NE(mp4a, 0u);
  EXPECT_EQ(bytes[mp4a + 20] << 8 | bytes[mp4a + 21], 1) << "the mono track's channel count";
  EXPECT_EQ(be32(bytes, mp4a + 28) >> 16, 44100u);
  const std::vector<std::uint8_t> mono{0x05, 0x02, 0x12, 0x08};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), mono.begin(), mono.end()), bytes.end()) << "its own configuration";
  const std::size_t stsz = find(bytes, "stsz");
  ASSERT_NE(stsz, 0u);
  EXPECT_EQ(be32(bytes, stsz + 12), 4u);
  const std::size_t mdat = find(bytes, "mdat");
  ASSERT_NE(mdat, 0u);
  EXPECT_EQ(bytes[mdat + 4], 1);
  EXPECT_EQ(bytes[mdat + 4 + 24], 4);
  const std::size_t elst = find(bytes, "elst");
  ASSERT_NE(elst, 0u);
  EXPECT_EQ(be32(bytes, elst + 8), 1u);
  EXPECT_EQ(be32(bytes, elst + 12), 2205u) << "0.05 s in the movie's time scale, the sound's";
  EXPECT_EQ(be32(bytes, elst + 16), 2205u - 1024u);
}

TEST(AudioTrackRange, RefusesWhatItCannotCopy) {
  TwoTrackContainer container;
  struct Case {
    std::int32_t track;
    double start, end;
    ErrorId error;
  } cases[] = {
      {2, 0.0, 0.1, ErrorId::ENCODE_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS},
      {-1, 0.0, 0.1, ErrorId::ENCODE_AUDIO_TRACK_INDEX_OUT_OF_BOUNDS},
      {0, -0.1, 0.1, ErrorId::ENCODE_AUDIO_START_TIME_OUT_OF_BOUNDS},
      {0, 0.5, 0.1, ErrorId::ENCODE_AUDIO_START_TIME_OUT_OF_BOUNDS},
      {0, 0.2, 0.2, ErrorId::ENCODE_AUDIO_TIME_RANGE_INVALID},
  };
  for (const Case& c : cases) {
    auto file = extractAudioTrackWithTimeRange(container, c.track, c.start, c.end);
    ASSERT_FALSE(file.hasValue());
    EXPECT_TRUE(file.error().contains(c.error)) << file.error().getMessage();
  }
  container.codec = "mp3";
  auto mp3 = extractAudioTrackWithTimeRange(container, 0, 0.0, 0.1);
  ASSERT_FALSE(mp3.hasValue());
  EXPECT_TRUE(mp3.error().contains(ErrorId::UTILS_MP4_AUDIO_CODEC_UNSUPPORTED));
}

}  // namespace
}  // namespace qor::encode
