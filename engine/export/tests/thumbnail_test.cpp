#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/export/thumbnail_job.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/export/waveform_levels.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/surface.h"

namespace qor::exports {
namespace {

// The byte count is formed in 64 bits: sizes whose 32-bit product would
// wrap to a small buffer are refused, as are sizes beyond the cap.
TEST(ThumbnailSizeTest, ByteCountsAreCheckedInSixtyFourBits) {
  struct Case {
    std::int64_t width, height;
    std::optional<std::uint32_t> bytes;
  };
  const Case cases[] = {
      {160, 90, 57600u},
      {1, 1, 4u},
      {0, 90, std::nullopt},
      {160, -1, std::nullopt},
      {65536, 16384, std::nullopt},  // 2^32 bytes: wraps to 0 in 32 bits
      {65537, 16384, std::nullopt},  // wraps to 65536 bytes in 32 bits
      {8192, 8192, 268435456u},      // the cap itself
      {8193, 8192, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thumbnailByteSize(c.width, c.height), c.bytes) << c.width << " x " << c.height;
  }
}

TEST(ThumbnailSizeTest, WidthsKeepTheAspectRatio) {
  struct Case {
    std::int32_t height;
    float aspect;
    bool roundUp;
    std::int32_t width;
  };
  const Case cases[] = {
      {90, 16.0f / 9.0f, false, 160}, {100, 1000.0f / 999.0f, false, 100}, {100, 1000.0f / 999.0f, true, 101},
      {1, 16.0f / 9.0f, false, 2},    {10, 0.01f, false, 1},              {10, NAN, false, 1},
      {2000000000, 4.0f, false, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(thumbnailWidth(c.height, c.aspect, c.roundUp), c.width) << c.height;
}

TEST(ThumbnailSizeTest, GridsWhoseCellCountOverflowsAreRefused) {
  EXPECT_EQ(atlasCellCount(4, 3).value(), 12);
  for (const auto [columns, rows] : {std::pair{0, 3}, {3, -1}, {65536, 65536}, {2147483647, 2}}) {
    auto cells = atlasCellCount(columns, rows);
    ASSERT_FALSE(cells.hasValue()) << columns << " x " << rows;
    EXPECT_TRUE(cells.error().contains(ErrorId::MEDIA_GRID_DIMENSIONS_INVALID));
  }
}

// A surface whose pixels cannot be read in full (one without pixels of its
// size) gives an error, never a buffer partly left as it was allocated.
TEST(ThumbnailPixelsTest, AFailedReadIsAnError) {
  auto unreadable = gfx::Surface::makeNull(4, 4);
  ASSERT_TRUE(unreadable);
  auto pixels = readThumbnailPixels(*unreadable);
  ASSERT_FALSE(pixels.hasValue());
  EXPECT_TRUE(pixels.error().contains(ErrorId::MEDIA_THUMBNAIL_UPSCALE_FAILED));

  auto surface = gfx::Surface::makeRaster(2, 1);
  surface->getCanvas()->clear({1.0f, 0.0f, 0.0f, 0.5f});
  auto read = readThumbnailPixels(*surface);
  ASSERT_TRUE(read.hasValue());
  ASSERT_EQ(read.value().size, 8u);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(read.value().bytes.get());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{255, 0, 0, 128}));
}

TEST(WaveformLevelsTest, LevelsMapDecibelsOntoZeroToOne) {
  const std::pair<float, float> cases[] = {{0.0f, 0.0f},   {1.0f, 1.0f},  {-1.0f, 1.0f},
                                           {2.0f, 1.0f},   {0.001f, 0.0f}, {0.5f, (20.0f * std::log10(0.5f) + 50.0f) / 50.0f},
                                           {0.003f, 0.0f}, {0.01f, 0.2f}};
  for (const auto& [x, level] : cases) EXPECT_NEAR(waveformLevel(x), level, 1e-5f) << x;
}

struct Delivered {
  std::vector<std::pair<std::int32_t, std::vector<float>>> chunks;
  WaveformLevels::Chunk sink() {
    return [this](std::int32_t index, std::vector<float> values) { chunks.emplace_back(index, std::move(values)); };
  }
};

// Ten stereo samples in chunks of four from a source of 100 frames at
// 100 Hz over one second (101 frames asked: windows of 10 frames).
TEST(WaveformLevelsTest, WindowsAndChunks) {
  Delivered delivered;
  WaveformLevels levels({10, 2, 4, 0.0, 1.0}, 100, 2, delivered.sink());
  EXPECT_EQ(levels.frameCount(), 101u);
  EXPECT_EQ(levels.windowFrames(), 10u);
  std::vector<float> frames(200);
  for (std::size_t i = 0; i < 100; ++i) frames[2 * i] = i >= 50 ? 1.0f : 0.0f;  // left loud in the second half
  levels.addFrames(frames.data(), 100);
  ASSERT_TRUE(levels.finished());
  ASSERT_EQ(delivered.chunks.size(), 3u);
  std::vector<float> values;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(delivered.chunks[k].first, std::int32_t(k));
    EXPECT_EQ(delivered.chunks[k].second.size(), k < 2 ? 8u : 4u);
    values.insert(values.end(), delivered.chunks[k].second.begin(), delivered.chunks[k].second.end());
  }
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ(values[2 * i], i >= 5 ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(values[2 * i + 1], 0.0f) << i;
  }
}

// A mono waveform of a stereo source averages both channels; a source that
// ends early still delivers every chunk, filled up with zeros.
TEST(WaveformLevelsTest, MonoAveragesAndEarlyEndPads) {
  Delivered delivered;
  WaveformLevels levels({6, 1, 4, 0.0, 0.59}, 100, 2, delivered.sink());
  EXPECT_EQ(levels.windowFrames(), 10u);
  std::vector<float> frames(40);
  for (std::size_t i = 0; i < 20; ++i) frames[2 * i] = 1.0f;
  levels.addFrames(frames.data(), 20);
  levels.finish();
  ASSERT_EQ(delivered.chunks.size(), 2u);
  EXPECT_EQ(delivered.chunks[0].second, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(delivered.chunks[1].second, (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace qor::exports
