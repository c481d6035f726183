#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/pcm_file_decoder.h"

namespace qor::audio {
namespace pcm_file_decoder_test {
namespace {

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The 16-bit sample of channel `c` of frame `f`: distinct for the first
// channels, so that the output shows which channel it took.
std::int16_t sampleOf(std::uint32_t f, std::uint32_t c) { return std::int16_t(1000 * (c % 8 + 1) + f % 100); }

// A WAV file of `frames` frames: 16-bit samples from sampleOf, other sizes
// of zeros; format 1 (integer PCM) or 3 (float).
types::Data wavFile(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t frames,
                    std::uint16_t format = 1) {
  const std::uint32_t frameBytes = std::uint32_t(channels) * (bits / 8);
  std::vector<std::uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + frames * frameBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * frameBytes);
  put16(b, frameBytes & 0xFFFF);
  put16(b, bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, frames * frameBytes);
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      if (bits == 16) {
        put16(b, std::uint16_t(sampleOf(f, c)));
      } else {
        b.insert(b.end(), bits / 8, 0);
      }
    }
  }
  auto bytes = std::make_unique<std::byte[]>(b.size());
  std::memcpy(bytes.get(), b.data(), b.size());
  return types::Data(std::move(bytes), std::uint32_t(b.size()));
}

struct HeaderCase {
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  std::uint16_t format;
  int maxChannels;
  // Empty: the file opens and decodes; else the error's message begins so.
  std::string refusal;
};

// Each header opens or is refused before a sample is read; those that open
// decode their first channels at the output's rate and stereo.
TEST(PcmFileDecoderTest, WavHeadersOpenWithinTheChannelLimit) {
  const std::string above = "The number of channels ";
  const std::vector<HeaderCase> cases = {
      {1, 48000, 16, 1, 64, ""},
      {2, 44100, 16, 1, 64, ""},
      {2, 48000, 24, 1, 64, ""},
      {6, 48000, 32, 3, 64, ""},
      {8, 96000, 8, 1, 64, ""},
      {64, 48000, 16, 1, 64, ""},
      {65, 48000, 16, 1, 64, above + "65 is above the limit of 64 set by \"audioDecoding/maxChannels\"."},
      {32768, 768000, 16, 1, 64, above + "32768 is above the limit of 64"},
      {65535, 768000, 16, 1, 64, above + "65535 is above the limit of 64"},
      {65535, 768000, 16, 1, 0, ""},
      {300, 48000, 16, 1, 0, ""},
      {2, 768001, 16, 1, 64, "Mini Audio decoder initialization failed"},
      {2, 48000, 16, 3, 64, "Mini Audio decoder initialization failed"},
  };
  for (const HeaderCase& c : cases) {
    const std::string what = std::to_string(c.channels) + " channels, " + std::to_string(c.rate) + " Hz, " +
                             std::to_string(c.bits) + " bits";
    constexpr std::uint32_t kFrames = 10;
    auto decoder = PcmFileDecoder::open(wavFile(c.channels, c.rate, c.bits, kFrames, c.format), "wav", c.rate, 2,
                                        c.maxChannels);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(decoder.hasValue()) << what;
      EXPECT_TRUE(decoder.error().getMessage().starts_with(c.refusal)) << what << ": " << decoder.error().getMessage();
      continue;
    }
    ASSERT_TRUE(decoder.hasValue()) << what << ": " << decoder.error().getMessage();
    // Far more frames asked than the file holds: what it holds comes out.
    std::vector<float> out(2 * 48000, 7.0f);
    ASSERT_EQ(decoder.value()->read(out.data(), 48000), kFrames) << what;
    if (c.bits != 16) continue;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
      const float left = float(sampleOf(f, 0)) / 32768.0f;
      const float right = float(sampleOf(f, c.channels > 1 ? 1 : 0)) / 32768.0f;
      EXPECT_EQ(out[2 * f], left) << what << ", frame " << f;
      EXPECT_EQ(out[2 * f + 1], right) << what << ", frame " << f;
    }
  }
}

// A file of many channels is read in slices of at most kSliceBytes: every
// frame comes out, in order, across the slices, also through the resampler.
TEST(PcmFileDecoderTest, ManyChannelsAreReadSliceBySlice) {
  constexpr std::uint16_t kChannels = 300;
  constexpr std::uint32_t kFrames = 2000;
  static_assert(std::size_t(kFrames) * kChannels * 4 > 4 * PcmFileDecoder::kSliceBytes);
  auto decoder = PcmFileDecoder::open(wavFile(kChannels, 48000, 16, kFrames), "wav", 48000, 2, 0);
  ASSERT_TRUE(decoder.hasValue());
  std::vector<float> out(2 * kFrames);
  ASSERT_EQ(decoder.value()->read(out.data(), kFrames), kFrames);
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    ASSERT_EQ(out[2 * f], float(sampleOf(f, 0)) / 32768.0f) << f;
    ASSERT_EQ(out[2 * f + 1], float(sampleOf(f, 1)) / 32768.0f) << f;
  }
  auto resampled = PcmFileDecoder::open(wavFile(kChannels, 96000, 16, kFrames), "wav", 48000, 2, 0);
  ASSERT_TRUE(resampled.hasValue());
  std::vector<float> half(2 * kFrames);
  const std::size_t made = resampled.value()->read(half.data(), kFrames);
  EXPECT_NEAR(double(made), kFrames / 2.0, 2.0);
}

}  // namespace
}  // namespace pcm_file_decoder_test
}  // namespace qor::audio
