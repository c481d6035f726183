#include "engine/audio/linear_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/float4.h"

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

// The steady part of the stereo wavefront in two vectors of four lanes,
// sections 0 and 1 and sections 2 and 3, each with both channels: every
// lane takes the same sums as the scalar step, so the output is the same.
// Each section's input is the output of the section before it one step
// earlier, so only the input frame comes from memory and only the last
// section's output goes back, until the loop ends and the sections' last
// outputs are stored where the scalar steps expect them.
void LinearResampler::steadyStereo(const Biquad* sections, float* frames, std::size_t f, std::size_t count,
                                   float (&z0)[kSections][2], float (&z1)[kSections][2]) {
  auto lanes = [&](float Biquad::*field, std::size_t first) {
    const float a = sections[first].*field, b = sections[first + 1].*field;
    return Float4{a, a, b, b};
  };
  using B = Biquad;
  const Float4 b0l = lanes(&B::b0, 0), b0h = lanes(&B::b0, 2), b1l = lanes(&B::b1, 0), b1h = lanes(&B::b1, 2);
  const Float4 b2l = lanes(&B::b2, 0), b2h = lanes(&B::b2, 2), a1l = lanes(&B::a1, 0), a1h = lanes(&B::a1, 2);
  const Float4 a2l = lanes(&B::a2, 0), a2h = lanes(&B::a2, 2);
  Float4 z0l{z0[0][0], z0[0][1], z0[1][0], z0[1][1]}, z0h{z0[2][0], z0[2][1], z0[3][0], z0[3][1]};
  Float4 z1l{z1[0][0], z1[0][1], z1[1][0], z1[1][1]}, z1h{z1[2][0], z1[2][1], z1[3][0], z1[3][1]};
  // What sections 0, 1 and 2 gave one step before: frames f - 1, f - 2, f - 3.
  const float* p = frames + (f - 3) * 2;
  Float4 yl{p[4], p[5], p[2], p[3]}, yh{p[0], p[1], 0.0f, 0.0f};
  for (; f < count; ++f) {
    float* frame = frames + f * 2;
    const Float4 xl{frame[0], frame[1], yl[0], yl[1]};
    const Float4 xh = __builtin_shufflevector(yl, yh, 2, 3, 4, 5);
    yl = b0l * xl + z0l;
    yh = b0h * xh + z0h;
    z0l = b1l * xl - a1l * yl + z1l;
    z0h = b1h * xh - a1h * yh + z1h;
    z1l = b2l * xl - a2l * yl;
    z1h = b2h * xh - a2h * yh;
    frame[-6] = yh[2];
    frame[-5] = yh[3];
  }
  float* end = frames + count * 2;
  end[-2] = yl[0];
  end[-1] = yl[1];
  end[-4] = yl[2];
  end[-3] = yl[3];
  end[-6] = yh[0];
  end[-5] = yh[1];
  for (std::size_t c = 0; c < 2; ++c) {
    z0[0][c] = z0l[c];
    z0[1][c] = z0l[2 + c];
    z0[2][c] = z0h[c];
    z0[3][c] = z0h[2 + c];
    z1[0][c] = z1l[c];
    z1[1][c] = z1l[2 + c];
    z1[2][c] = z1h[c];
    z1[3][c] = z1h[2 + c];
  }
}

// The sections over C channels of `count` frames (`stride` floats apart)
// as a wavefront: at step f section s takes frame f - s, which section
// s - 1 finished the step before, so the 4 C recurrences run side by side.
// Per sample the sums are those of one frame at a time through all
// sections. `z` holds the two delays per section and channel.
template <std::size_t C>
void LinearResampler::wavefront(const Biquad* sections, float* frames, std::size_t count, std::size_t stride,
                                float* z) {
  float z0[kSections][C], z1[kSections][C];
  for (std::size_t s = 0; s < kSections; ++s) {
    for (std::size_t c = 0; c < C; ++c) {
      z0[s][c] = z[(s * C + c) * 2];
      z1[s][c] = z[(s * C + c) * 2 + 1];
    }
  }
  auto step = [&](std::size_t s, float* frame) {
    const Biquad& b = sections[s];
    for (std::size_t c = 0; c < C; ++c) frame[c] = b.step(frame[c], z0[s][c], z1[s][c]);
  };
  const std::size_t last = count + kSections - 1;
  std::size_t f = 0;
  for (; f < std::min(kSections - 1, last); ++f) {
    for (std::size_t s = 0; s <= f; ++s) {
      if (f - s < count) step(s, frames + (f - s) * stride);
    }
  }
  // Every section busy: no bounds to test.
  if constexpr (C == 2) {
    if (f < count) {
      steadyStereo(sections, frames, f, count, z0, z1);
      f = count;
    }
  }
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

void LinearResampler::filter(float* frames, std::size_t count) {
  if (count == 1) {
    // One frame (the input going down takes them one by one): each sample
    // through the sections in turn, the same sums as the wavefront.
    for (std::uint32_t c = 0; c < channels_; ++c) {
      float x = frames[c];
      for (std::size_t s = 0; s < kSections; ++s) {
        float* z = &state_[(s * channels_ + c) * 2];
        x = sections_[s].step(x, z[0], z[1]);
      }
      frames[c] = x;
    }
    return;
  }
  if (channels_ == 2) return wavefront<2>(sections_.data(), frames, count, 2, state_.data());
  // Other layouts one channel at a time, each with its own delays.
  std::array<float, kSections * 2> z;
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
  if (channels_ == 2 && !filterInput_) {
    made = interpolateStereo(in, inFrames, consumed, out, outCapacity);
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

// The loop of process for two channels whose input needs no filter, with
// the two frames and the position in registers: the same sums, frame by
// frame. Returns the frames made; `consumed` moves on.
std::size_t LinearResampler::interpolateStereo(const float* in, std::size_t inFrames, std::size_t& consumed,
                                               float* out, std::size_t outCapacity) {
  float p0 = previous_[0], p1 = previous_[1], n0 = next_[0], n1 = next_[1];
  double position = position_;
  std::size_t made = 0;
  while (made < outCapacity) {
    while (position >= 1.0 && consumed < inFrames) {
      p0 = n0;
      p1 = n1;
      n0 = in[consumed * 2];
      n1 = in[consumed * 2 + 1];
      ++consumed;
      position -= 1.0;
    }
    if (position >= 1.0) break;
    const float t = float(position);
    out[made * 2] = p0 + (n0 - p0) * t;
    out[made * 2 + 1] = p1 + (n1 - p1) * t;
    ++made;
    position += step_;
  }
  previous_[0] = p0;
  previous_[1] = p1;
  next_[0] = n0;
  next_[1] = n1;
  position_ = position;
  return made;
}

}  // namespace qor::audio
