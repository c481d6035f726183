/*
 * Checks the path from encoded video to a finished MP4 file in pieces: Annex B access units turned
 * into MP4 samples, the muxer's boxes, and the encoder that makes the access units. The muxer
 * tests write a few tiny samples, close the file, compare fixed byte positions, and then parse the
 * same bytes with the MP4 reader, so writer and reader must agree. The encoder test ends by
 * passing its first access unit to the converter that the first test covers. Sample payloads are
 * made up, since the muxer tests decode no pictures or sound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/media/h264_access_unit.h"
#include "engine/media/mp4_box_reader.h"
#include "engine/media/mp4_muxer.h"
#include "engine/media/video_encoder.h"

namespace qor::media {
namespace {

using Bytes = std::vector<std::uint8_t>;

MP4ReadResult readMuxed(const Bytes& file) {
  return readMP4(file.size(), [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    // Comparing n with what is left after offset, rather than offset + n with the size, keeps a
    // huge offset or length from wrapping round and passing. The first half of the condition has
    // to come first, or the subtraction itself could wrap.
    if (offset > file.size() || n > file.size() - offset) return ReadStatus::Failed;
    std::memcpy(out, file.data() + offset, n);
    return ReadStatus::Ok;
  });
}

// Reads a big-endian box field. There is no bounds check: at + 3 must lie inside the buffer, which
// is why the tests assert a minimum file size before they use it.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The low five bits of a unit's first byte give its type: 0x67 is 7 (SPS), 0x68 is 8 (PPS), 0x09
// is 9 (AUD) and 0x65 is 5 (IDR, a key frame). In the first case just the IDR unit stays, behind
// the length 3. In the second, the zeros before a start code and at the end belong to no unit, so
// both slices have length 2. The zero inside the first case's SPS is data, which makes its size 4.
TEST(H264AccessUnitTest, StartCodesBecomeLengthsAndParameterSetsLeaveTheSample) {
  struct Case {
    const char* name;
    Bytes annexB;
    Bytes sample;
    bool keyFrame;
    std::size_t spsSize;
  } cases[] = {
      {"four-byte codes, AUD, SPS, PPS, IDR",
       {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x67, 0x42, 0, 0x1F, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x88, 0x84},
       {0, 0, 0, 3, 0x65, 0x88, 0x84},
       true,
       4},
      {"three-byte codes, two slices with trailing zeros",
       {0, 0, 1, 0x41, 0x9A, 0, 0, 0, 1, 0x01, 0x02, 0, 0},
       {0, 0, 0, 2, 0x41, 0x9A, 0, 0, 0, 2, 0x01, 0x02},
       false,
       0},
      {"no start code", {0x65, 0x88}, {}, false, 0},
  };
  for (const Case& c : cases) {
    const H264Sample sample = h264SampleFromAnnexB(c.annexB);
    EXPECT_EQ(sample.data, c.sample) << c.name;
    EXPECT_EQ(sample.keyFrame, c.keyFrame) << c.name;
    EXPECT_EQ(sample.sequenceParameters.size(), c.spsSize) << c.name;
  }
}

// The layout: the 24-byte file type box, the placeholder, the media data
// from byte 40 and the index after it; the engine's own reader finds both
// tracks with the samples where they were written.
TEST(Mp4MuxerTest, VideoAndAudioTracksReadBackWithTheirSamples) {
  Mp4Muxer muxer;
  muxer.setVideoTrack({64, 48, 90000});
  muxer.setAudioTrack({0x40, 48000, 2, 128000, {0x11, 0x90}});
  // As a sample this becomes a 4-byte length and the four bytes 0x65, 1, 2, 3, so 8 bytes; the SPS
  // and PPS go to the track's decoder configuration instead. The inter frame below becomes 4 + 3 =
  // 7 bytes.
  const Bytes idr = {0, 0, 0, 1, 0x67, 0x4D, 0x00, 0x34, 0xAA, 0, 0, 0, 1, 0x68, 0xEE, 0, 0, 0, 1, 0x65, 1, 2, 3};
  const Bytes inter = {0, 0, 0, 1, 0x41, 4, 5};
  muxer.writeVideoSample(idr, 3000);
  // The sound is written between two video frames on purpose: samples of both tracks share one
  // media data box in the order of the calls, so the offsets below depend on this order.
  muxer.writeAudioSample(Bytes{9, 9, 9}, 1024);
  muxer.writeVideoSample(inter, 3000);
  muxer.writeVideoSample(inter, 3003);
  EXPECT_EQ(muxer.videoSampleCount(), 3u);
  EXPECT_EQ(muxer.audioSampleCount(), 1u);
  auto closed = muxer.close();
  ASSERT_TRUE(closed.hasValue());
  const Bytes file = std::move(closed).value();
  const Bytes ftyp = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 0, 0, 0, 0, 'm', 'p', '4', '2', 'i', 's', 'o', 'm'};
  ASSERT_GT(file.size(), 40u);
  EXPECT_TRUE(std::equal(ftyp.begin(), ftyp.end(), file.begin()));
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "mdat");
  // The size field at byte 32 counts the box's own 8-byte header, so 32 + mdatSize is where the
  // next box starts and its type follows 4 bytes later.
  const std::uint32_t mdatSize = be32(file, 32);
  EXPECT_EQ(std::string(file.begin() + 32 + mdatSize + 4, file.begin() + 32 + mdatSize + 8), "moov");

  const MP4ReadResult read = readMuxed(file);
  ASSERT_EQ(read.status, ReadStatus::Ok);
  ASSERT_EQ(read.movie.tracks.size(), 2u);
  const MP4Track& video = read.movie.tracks[0];
  EXPECT_EQ(video.handler, fourCC("vide"));
  EXPECT_EQ(video.objectType, 0x21);
  EXPECT_EQ(video.width, 64);
  EXPECT_EQ(video.height, 48);
  // The sum of the three sample durations: 3000 + 3000 + 3003.
  EXPECT_EQ(video.duration, 9003u);
  EXPECT_EQ(video.durations, (std::vector<std::uint32_t>{3000, 3000, 3003}));
  // The reader numbers samples from 0, whereas the sync sample table in the file counts from 1.
  EXPECT_EQ(video.syncSamples, (std::vector<std::uint32_t>{0}));
  ASSERT_EQ(video.sizes.size(), 3u);
  EXPECT_EQ(video.offsets[0], 40u);
  EXPECT_EQ(video.sizes[0], 8u);
  // Skipping the 4-byte length lands on the unit's first byte, 0x41 for the inter frame.
  EXPECT_EQ(file[video.offsets[1] + 4], 0x41);
  // avcC: version, profile, compatibility and level from the SPS.
  ASSERT_GE(video.decoderConfig.size(), 4u);
  EXPECT_EQ(Bytes(video.decoderConfig.begin(), video.decoderConfig.begin() + 4), (Bytes{1, 0x4D, 0x00, 0x34}));
  const MP4Track& audio = read.movie.tracks[1];
  EXPECT_EQ(audio.handler, fourCC("soun"));
  EXPECT_EQ(audio.objectType, 0x40);
  EXPECT_EQ(audio.decoderConfig, (Bytes{0x11, 0x90}));
  ASSERT_EQ(audio.sizes.size(), 1u);
  // Directly after the first video sample: 40 + 8.
  EXPECT_EQ(audio.offsets[0], 48u);
  // Nothing is written once closed.
  muxer.writeVideoSample(inter, 3000);
  EXPECT_EQ(muxer.videoSampleCount(), 3u);
}

// An audio file says so in its file type box, with the brand players take
// for sound alone; its edit list skips the priming and presents the sound's
// frames, which the movie's duration follows, in the sound's time scale (a
// scale of 1,000 a second cut its 60.02 ms to 60). It takes no video track.
TEST(Mp4MuxerTest, AudioFileNamesItsBrandAndCarriesTheEditOfItsSound) {
  Mp4Muxer muxer(Mp4FileType::Audio);
  // Both this call and the later video sample must be ignored without harm to the sound: the
  // sample count stays 0 and the reader finds a single track.
  muxer.setVideoTrack({64, 48, 90000});
  muxer.setAudioTrack({0x40, 48000, 2, 128000, {0x11, 0x90}});
  for (int i = 0; i < 4; ++i) muxer.writeAudioSample(Bytes{1, 2, 3}, 1024);
  muxer.writeVideoSample(Bytes{0, 0, 0, 1, 0x65, 0x88}, 3000);
  EXPECT_EQ(muxer.videoSampleCount(), 0u);
  // Start and length in sound frames. Four samples hold 4 x 1024 = 4096 frames, while the edit
  // ends at 1024 + 2881 = 3905, so the last 191 frames are not presented.
  muxer.setAudioEdit(1024, 2881);
  const Bytes file = std::move(muxer.close()).value();
  // One brand more than the video file lists makes this box 28 bytes instead of 24, which moves
  // all that follows by 4: the placeholder starts at 28, the media data box at 36 and its first
  // sample at 44.
  const Bytes ftyp = {0,   0,   0,   28,  'f', 't', 'y', 'p', 'M', '4', 'A', ' ', 0,   0,
                      0,   0,   'M', '4', 'A', ' ', 'm', 'p', '4', '2', 'i', 's', 'o', 'm'};
  ASSERT_GT(file.size(), 44u);
  EXPECT_TRUE(std::equal(ftyp.begin(), ftyp.end(), file.begin()));
  EXPECT_EQ(std::string(file.begin() + 32, file.begin() + 36), "free");
  EXPECT_EQ(std::string(file.begin() + 40, file.begin() + 44), "mdat");
  const MP4ReadResult read = readMuxed(file);
  ASSERT_EQ(read.status, ReadStatus::Ok);
  ASSERT_EQ(read.movie.tracks.size(), 1u);
  const MP4Track& audio = read.movie.tracks[0];
  EXPECT_EQ(audio.offsets[0], 44u);
  EXPECT_EQ(audio.editList.entryCount, 1u);
  EXPECT_EQ(audio.editList.firstMediaTime, 1024);
  // In the movie's time scale, the sound's own: its frames exactly.
  EXPECT_EQ(audio.editList.firstSegmentDuration, 2881u);
  // The last frame lasts up to the end of the sound: 1024 + 2881 - 3 x 1024.
  EXPECT_EQ(audio.durations, (std::vector<std::uint32_t>{1024, 1024, 1024, 833}));
  const auto mvhd = std::search(file.begin(), file.end(), std::begin("mvhd"), std::begin("mvhd") + 4) - file.begin();
  // Counted from the box type: 4 bytes of type, 4 of version and flags, then 4 each for creation
  // and modification time put the time scale at 16 and the duration at 20. These are the positions
  // of a version 0 box, whose times are 32 bits wide.
  EXPECT_EQ(be32(file, std::size_t(mvhd) + 16), 48000u);
  EXPECT_EQ(be32(file, std::size_t(mvhd) + 20), 2881u);
}

TEST(VideoEncoderTest, DefaultBitrateFollowsTheShorterSideAndTheRate) {
  struct Case {
    std::uint32_t width, height;
    float fps;
    std::uint32_t bitrate;
  } cases[] = {{1920, 1080, 30, 8388608}, {3840, 2160, 60, 62914560}, {640, 360, 25, 1048576},
               {1080, 1080, 32, 8388608}, {1080, 1080, 32.01f, 12582912}, {8000, 7000, 30, 125829120}};
  for (const Case& c : cases) {
    EXPECT_EQ(codec::defaultVideoBitrate(c.width, c.height, c.fps), c.bitrate) << c.width << "x" << c.height;
  }
}

// Each row spoils one setting and leaves the others usable, so the error can come from that
// setting alone. An HEVC string is told apart from an unknown one: it is recognised but not
// supported here. NaN has its own row because it fails ordinary comparisons such as fps <= 0.
TEST(VideoEncoderTest, RefusesBadSettings) {
  struct Case {
    codec::VideoEncoderSettings settings;
    ErrorId error;
  } cases[] = {
      {{"avc1.4D0034", 0, 16, 30, 0}, ErrorId::CODEC_VIDEO_ENCODER_INVALID_RESOLUTION},
      {{"avc", 16, 16, 30, 0}, ErrorId::CODEC_UNKNOWN_CODEC_STRING},
      {{"vp09.00", 16, 16, 30, 0}, ErrorId::CODEC_UNKNOWN_CODEC_STRING},
      {{"hvc1.A1", 16, 16, 30, 0}, ErrorId::CODEC_UNSUPPORTED_CODEC_STRING},
      {{"avc1", 16, 16, 0, 0}, ErrorId::CODEC_VIDEO_ENCODER_CREATE_FAILED},
      {{"avc1", 16, 16, std::numeric_limits<float>::quiet_NaN(), 0}, ErrorId::CODEC_VIDEO_ENCODER_CREATE_FAILED},
  };
  for (const Case& c : cases) {
    auto made = codec::H264EncoderPipeline::create(c.settings);
    ASSERT_FALSE(made.hasValue()) << c.settings.codec;
    EXPECT_TRUE(made.error().contains(c.error)) << c.settings.codec;
  }
}

// A few frames through the encoder: one access unit per frame by the end
// of the stream, the first a key frame carrying the parameter sets.
TEST(VideoEncoderTest, EncodesEveryFrameIntoOneAccessUnit) {
  auto made = codec::H264EncoderPipeline::create({"avc1.4D0034", 32, 32, 30, 0});
  ASSERT_TRUE(made.hasValue()) << made.error().getMessage();
  auto& encoder = *made.value();
  std::vector<std::uint8_t> frame(32 * 32 * 4, 0x80);
  // A buffer one pixel short must be refused, as must the 16-byte shared one below. Neither may
  // count as a frame: the end of the test expects exactly the four good ones.
  EXPECT_FALSE(encoder.encode(frame.data(), frame.size() - 4).hasValue());
  // Frames shared with the encoder (the even ones) are let go once encoded.
  std::vector<std::shared_ptr<const std::byte[]>> shared;
  EXPECT_FALSE(encoder.encode(std::shared_ptr<const std::byte[]>(new std::byte[16]), 16).hasValue());
  for (int i = 0; i < 4; ++i) {
    std::fill(frame.begin(), frame.end(), std::uint8_t(40 * i));
    if (i % 2 == 1) {
      ASSERT_TRUE(encoder.encode(frame.data(), frame.size()).hasValue());
      continue;
    }
    std::shared_ptr<std::byte[]> pixels(new std::byte[frame.size()]);
    std::memcpy(pixels.get(), frame.data(), frame.size());
    // The list keeps one reference and the move below hands over the other, so a use count of 1 at
    // the end shows that the encoder has dropped its own.
    shared.emplace_back(pixels);
    ASSERT_TRUE(encoder.encode(std::move(pixels), frame.size()).hasValue());
  }
  encoder.finish();
  std::optional<Result<void>> end;
  // An empty poll means the stream has not ended yet. The wait is bounded at 500 x 10 ms, about 5
  // seconds, so a stalled encoder fails the test instead of hanging it.
  for (int i = 0; i < 500 && !end; ++i) {
    end = encoder.poll();
    if (!end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(end.has_value());
  ASSERT_TRUE(end->hasValue());
  for (const auto& pixels : shared) EXPECT_EQ(pixels.use_count(), 1);
  const auto units = encoder.takeAccessUnits();
  ASSERT_EQ(units.size(), 4u);
  const H264Sample first = h264SampleFromAnnexB(units[0]);
  EXPECT_TRUE(first.keyFrame);
  EXPECT_FALSE(first.sequenceParameters.empty());
  EXPECT_FALSE(first.pictureParameters.empty());
}

}  // namespace
}  // namespace qor::media
