/*
 * Reduces a stretch of audio to a fixed number of loudness values between 0 and 1 and hands them
 * out in chunks. Frames are summed into windows, a full window becomes one value per output
 * channel, and finish() must be called at the end of input to fill up what is missing.
 */
#include "engine/designblocks/playback/waveform_levels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qor::editor {

float waveformLevel(float x) {
  const float magnitude = std::abs(std::clamp(x, -1.0f, 1.0f));
  // Written as a negation so that NaN gives 0 as well as silence, whose logarithm would be minus
  // infinity.
  if (!(magnitude > 0.0f)) return 0.0f;
  const float decibels = 20.0f * std::log10(magnitude);
  if (decibels < -50.0f) return 0.0f;
  // Maps -50..0 dB to 0..1: an amplitude of 0.1 is -20 dB and gives 0.6.
  return (std::min(decibels, 0.0f) + 50.0f) / 50.0f;
}

WaveformLevels::WaveformLevels(const WaveformShape& shape, std::uint32_t sampleRate, std::uint32_t sourceChannels,
                               Chunk deliver)
    : shape_(shape), sourceChannels_(std::clamp<std::uint32_t>(sourceChannels, 1, 2)), deliver_(std::move(deliver)) {
  const double rate = double(sampleRate);
  firstFrame_ = std::uint64_t(std::floor(rate * std::max(shape.timeBegin, 0.0)));
  const auto last = std::uint64_t(std::floor(rate * std::max(shape.timeEnd, shape.timeBegin)));
  frameCount_ = last - firstFrame_ + 1;
  // At least one frame per window, even when more values than frames are asked for.
  window_ = std::max<std::uint64_t>(1, frameCount_ / std::uint64_t(std::max(shape.numberOfSamples, 1)));
}

std::int64_t WaveformLevels::chunkSamples() const {
  return std::int64_t(chunk_.size()) / std::max(shape_.numberOfChannels, 1);
}

void WaveformLevels::addFrames(const float* frames, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count && !finished(); ++i) {
    // Input is interleaved, with as many floats per frame as the clamped channel count, 1 or 2.
    const float* frame = frames + i * sourceChannels_;
    for (std::uint32_t c = 0; c < sourceChannels_; ++c) sums_[c] += waveformLevel(frame[c]);
    if (++inWindow_ == window_) completeWindow();
  }
}

void WaveformLevels::completeWindow() {
  const double frames = double(inWindow_);
  if (shape_.numberOfChannels == 1) {
    // Levels are averaged, not amplitudes: two stereo frames with sums 1.0 and 0.6 give 1.6 / 4 =
    // 0.4.
    chunk_.push_back(float((sums_[0] + (sourceChannels_ == 2 ? sums_[1] : 0.0)) / (frames * sourceChannels_)));
  } else {
    chunk_.push_back(float(sums_[0] / frames));
    chunk_.push_back(float((sourceChannels_ == 2 ? sums_[1] : sums_[0]) / frames));
  }
  sums_[0] = sums_[1] = 0.0;
  inWindow_ = 0;
  const std::int64_t delivered = std::int64_t(chunkIndex_) * shape_.samplesPerChunk;
  // The last chunk may be short: 250 values in chunks of 100 go out as 100, 100 and 50.
  if (chunkSamples() >= shape_.samplesPerChunk || delivered + chunkSamples() >= shape_.numberOfSamples) {
    deliverChunk();
  }
}

void WaveformLevels::deliverChunk() {
  std::vector<float> values = std::move(chunk_);
  chunk_.clear();
  deliver_(chunkIndex_++, std::move(values));
}

void WaveformLevels::finish() {
  while (!finished()) {
    const std::int64_t left = shape_.numberOfSamples - std::int64_t(chunkIndex_) * shape_.samplesPerChunk;
    // Keeps the values already in the chunk and pads with silence; a window only partly summed is
    // left out.
    chunk_.resize(std::size_t(std::min<std::int64_t>(shape_.samplesPerChunk, left) * shape_.numberOfChannels), 0.0f);
    deliverChunk();
  }
}

}  // namespace qor::editor
