// The values of an audio waveform: every sample becomes a level in [0, 1]
// (its loudness in decibels, -50 dB and below 0, full scale 1), the levels
// are averaged over windows of source frames into one value per output
// channel (mono: all channels together; stereo: left, then right, a mono
// source giving the same value twice), and the values are handed out in
// chunks of a fixed number of waveform samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qor::editor {

// The level of one sample x in [-1, 1].
float waveformLevel(float x);

struct WaveformShape {
  std::int32_t numberOfSamples = 1;   // waveform samples over the range
  std::int32_t numberOfChannels = 1;  // 1 or 2
  std::int32_t samplesPerChunk = 1;
  double timeBegin = 0.0;
  double timeEnd = 0.0;
};

class WaveformLevels {
 public:
  using Chunk = std::function<void(std::int32_t index, std::vector<float> values)>;

  // `sourceChannels` is 1 or 2; `deliver` gets each full chunk in order.
  WaveformLevels(const WaveformShape& shape, std::uint32_t sampleRate, std::uint32_t sourceChannels, Chunk deliver);

  // The source frame the range starts at and the number it covers.
  std::uint64_t firstFrame() const { return firstFrame_; }
  std::uint64_t frameCount() const { return frameCount_; }
  std::uint64_t windowFrames() const { return window_; }
  bool finished() const { return std::int64_t(chunkIndex_) * shape_.samplesPerChunk >= shape_.numberOfSamples; }

  // Interleaved frames of the source, read from firstFrame() on.
  void addFrames(const float* frames, std::uint64_t count);
  // The source has ended: the chunks still owed are handed out, filled up
  // with zeros.
  void finish();

 private:
  void completeWindow();
  void deliverChunk();
  std::int64_t chunkSamples() const;

  WaveformShape shape_;
  std::uint32_t sourceChannels_;
  Chunk deliver_;
  std::uint64_t firstFrame_ = 0;
  std::uint64_t frameCount_ = 0;
  std::uint64_t window_ = 1;
  std::uint64_t inWindow_ = 0;
  double sums_[2] = {0.0, 0.0};
  std::int32_t chunkIndex_ = 0;
  std::vector<float> chunk_;
};

}  // namespace qor::editor
