#include "engine/audio/linear_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::audio {

LinearResampler::LinearResampler(std::uint32_t inRate, std::uint32_t outRate, std::uint32_t channels)
    : inRate_(inRate), outRate_(outRate), channels_(channels), step_(double(inRate) / double(outRate)) {
  previous_.assign(channels, 0.0f);
  next_.assign(channels, 0.0f);
  filterInput_ = inRate > outRate;
  filterOutput_ = outRate > inRate;
  const double filterRate = filterInput_ ? double(inRate) : double(outRate);
  const double cutoff = 0.45 * double(std::min(inRate, outRate));
  const double k = std::tan(std::numbers::pi * cutoff / filterRate);
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    // The Butterworth poles of an eighth-order filter, in pairs.
    const double q = 1.0 / (2.0 * std::cos(std::numbers::pi * (2.0 * double(s) + 1.0) / 16.0));
    const double norm = 1.0 / (1.0 + k / q + k * k);
    Biquad& b = sections_[s];
    b.b0 = float(k * k * norm);
    b.b1 = 2.0f * b.b0;
    b.b2 = b.b0;
    b.a1 = float(2.0 * (k * k - 1.0) * norm);
    b.a2 = float((1.0 - k / q + k * k) * norm);
  }
  state_.assign(sections_.size() * channels * 2, 0.0f);
}

void LinearResampler::reset() {
  position_ = 0.0;
  primed_ = false;
  std::fill(previous_.begin(), previous_.end(), 0.0f);
  std::fill(next_.begin(), next_.end(), 0.0f);
  std::fill(state_.begin(), state_.end(), 0.0f);
}

namespace {

constexpr std::size_t kSections = 4;

// The sections over C channels of `count` frames (`stride` floats apart)
// as a wavefront: at step f section s takes frame f - s, which section
// s - 1 finished the step before, so the 4 C recurrences run side by side.
// Per sample the sums are those of one frame at a time through all
// sections. `z` holds the two delays per section and channel.
template <std::size_t C>
void wavefront(const LinearResampler::Biquad* sections, float* frames, std::size_t count, std::size_t stride,
               float* z) {
  float z0[kSections][C], z1[kSections][C];
  for (std::size_t s = 0; s < kSections; ++s) {
    for (std::size_t c = 0; c < C; ++c) {
      z0[s][c] = z[(s * C + c) * 2];
      z1[s][c] = z[(s * C + c) * 2 + 1];
    }
  }
  auto step = [&](std::size_t s, float* frame) {
    const LinearResampler::Biquad& b = sections[s];
    for (std::size_t c = 0; c < C; ++c) {
      const float x = frame[c];
      const float y = b.b0 * x + z0[s][c];
      z0[s][c] = b.b1 * x - b.a1 * y + z1[s][c];
      z1[s][c] = b.b2 * x - b.a2 * y;
      frame[c] = y;
    }
  };
  const std::size_t last = count + kSections - 1;
  std::size_t f = 0;
  for (; f < std::min(kSections - 1, last); ++f) {
    for (std::size_t s = 0; s <= f; ++s) {
      if (f - s < count) step(s, frames + (f - s) * stride);
    }
  }
  // Every section busy: no bounds to test.
  for (; f < count; ++f) {
    for (std::size_t s = 0; s < kSections; ++s) step(s, frames + (f - s) * stride);
  }
  for (; f < last; ++f) {
    for (std::size_t s = f - count + 1; s < kSections; ++s) step(s, frames + (f - s) * stride);
  }
  for (std::size_t s = 0; s < kSections; ++s) {
    for (std::size_t c = 0; c < C; ++c) {
      z[(s * C + c) * 2] = z0[s][c];
      z[(s * C + c) * 2 + 1] = z1[s][c];
    }
  }
}

}  // namespace

void LinearResampler::filter(float* frames, std::size_t count) {
  if (channels_ == 2) return wavefront<2>(sections_.data(), frames, count, 2, state_.data());
  // Other layouts one channel at a time, each with its own delays.
  std::vector<float> z(kSections * 2);
  for (std::uint32_t c = 0; c < channels_; ++c) {
    for (std::size_t s = 0; s < kSections; ++s) {
      z[2 * s] = state_[(s * channels_ + c) * 2];
      z[2 * s + 1] = state_[(s * channels_ + c) * 2 + 1];
    }
    wavefront<1>(sections_.data(), frames + c, count, channels_, z.data());
    for (std::size_t s = 0; s < kSections; ++s) {
      state_[(s * channels_ + c) * 2] = z[2 * s];
      state_[(s * channels_ + c) * 2 + 1] = z[2 * s + 1];
    }
  }
}

std::size_t LinearResampler::requiredInput(std::size_t outFrames) const {
  if (outFrames == 0) return 0;
  const double needed = position_ + step_ * double(outFrames - 1);
  return std::size_t(std::ceil(needed)) + (primed_ ? 0 : 1);
}

std::pair<std::size_t, std::size_t> LinearResampler::process(const float* in, std::size_t inFrames, float* out,
                                                             std::size_t outCapacity) {
  std::size_t consumed = 0;
  std::size_t made = 0;
  auto take = [&]() {
    previous_.swap(next_);
    std::copy(in + consumed * channels_, in + (consumed + 1) * channels_, next_.begin());
    if (filterInput_) filter(next_.data(), 1);
    ++consumed;
  };
  if (!primed_) {
    if (inFrames == 0) return {0, 0};
    take();
    std::copy(next_.begin(), next_.end(), previous_.begin());
    primed_ = true;
  }
  while (made < outCapacity) {
    while (position_ >= 1.0 && consumed < inFrames) {
      take();
      position_ -= 1.0;
    }
    if (position_ >= 1.0) break;
    float* frame = out + made * channels_;
    const float t = float(position_);
    for (std::uint32_t c = 0; c < channels_; ++c) frame[c] = previous_[c] + (next_[c] - previous_[c]) * t;
    ++made;
    position_ += step_;
  }
  if (filterOutput_) filter(out, made);
  return {consumed, made};
}

}  // namespace qor::audio
