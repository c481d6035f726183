// The WAV file of audio exports: its header, and the size past which the
// format's 32-bit fields would wrap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/export/wav_file.h"

namespace qor::exports {
namespace {

TEST(WavFile, HeaderDescribesFloatStereoAt48kHz) {
  const std::vector<float> samples{0.5f, -0.5f, 0.25f, -0.25f};
  auto file = writeWavFile(samples);
  ASSERT_TRUE(file.hasValue());
  ASSERT_EQ(file.value().size, 58u + 16u);
  const auto* b = reinterpret_cast<const unsigned char*>(file.value().bytes.get());
  auto u32 = [&](int at) { return std::uint32_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)); };
  auto u16 = [&](int at) { return std::uint32_t(b[at] | (b[at + 1] << 8)); };
  EXPECT_EQ(std::memcmp(b, "RIFF", 4), 0);
  EXPECT_EQ(u32(4), 16u + 50u);
  EXPECT_EQ(std::memcmp(b + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32(16), 18u);
  EXPECT_EQ(u16(20), 3u);
  EXPECT_EQ(u16(22), 2u);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 384000u);
  EXPECT_EQ(u16(32), 8u);
  EXPECT_EQ(u16(34), 32u);
  EXPECT_EQ(u16(36), 0u);
  EXPECT_EQ(std::memcmp(b + 38, "fact", 4), 0);
  EXPECT_EQ(u32(42), 4u);
  EXPECT_EQ(u32(46), 2u);
  EXPECT_EQ(std::memcmp(b + 50, "data", 4), 0);
  EXPECT_EQ(u32(54), 16u);
  float first;
  std::memcpy(&first, b + 58, 4);
  EXPECT_EQ(first, 0.5f);
}

TEST(WavFile, FilesBeyondThe32BitSizesAreRefused) {
  // Never read: the size is refused before anything is copied.
  static const float sample = 0.0f;
  const std::size_t tooMany = (0xffffffffull - 58) / 4 + 1;
  auto file = writeWavFile(std::span<const float>(&sample, tooMany));
  ASSERT_FALSE(file.hasValue());
  EXPECT_EQ(file.error().id(), "ENCODE.INSUFFICIENT_RESOURCES");
}

}  // namespace
}  // namespace qor::exports
