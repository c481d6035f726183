#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/designblocks/playback/waveform_levels.h"

namespace qor::editor {
namespace {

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
}  // namespace qor::editor
