#include "engine/export/mix_limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace qor::exports {

namespace {

// The gain each frame needs to stay under the ceiling (1 for most).
std::vector<float> neededGains(std::span<const float> samples, std::uint32_t channels) {
  const std::size_t frames = samples.size() / channels;
  std::vector<float> gains(frames, 1.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < channels; ++c) peak = std::max(peak, std::abs(samples[f * channels + c]));
    if (peak > kMixCeiling) gains[f] = kMixCeiling / peak;
  }
  return gains;
}

// The smallest value within `reach` frames on either side of each frame.
std::vector<float> windowMinimum(const std::vector<float>& values, std::size_t reach) {
  std::vector<float> out(values.size());
  std::deque<std::size_t> candidates;  // indices of increasing values
  std::size_t next = 0;
  for (std::size_t f = 0; f < values.size(); ++f) {
    for (; next < values.size() && next <= f + reach; ++next) {
      while (!candidates.empty() && values[candidates.back()] >= values[next]) candidates.pop_back();
      candidates.push_back(next);
    }
    while (candidates.front() + reach < f) candidates.pop_front();
    out[f] = values[candidates.front()];
  }
  return out;
}

}  // namespace

void limitMix(std::span<float> samples, std::uint32_t channels, std::uint32_t sampleRate) {
  if (channels == 0 || samples.size() < channels) return;
  const std::vector<float> needed = neededGains(samples, channels);
  if (std::all_of(needed.begin(), needed.end(), [](float g) { return g == 1.0f; })) return;
  const std::size_t reach = std::max<std::size_t>(1, std::size_t(sampleRate) / 100);
  // The mean over the same reach of the window minima: every term is at
  // most the frame's own need, so the smooth gain never lets a peak pass.
  const std::vector<float> floor = windowMinimum(needed, reach);
  std::vector<double> sums(floor.size() + 1, 0.0);
  for (std::size_t f = 0; f < floor.size(); ++f) sums[f + 1] = sums[f] + double(floor[f]);
  for (std::size_t f = 0; f < floor.size(); ++f) {
    const std::size_t first = f >= reach ? f - reach : 0;
    const std::size_t last = std::min(floor.size(), f + reach + 1);
    const auto gain = float((sums[last] - sums[first]) / double(last - first));
    for (std::uint32_t c = 0; c < channels; ++c) {
      float& v = samples[f * channels + c];
      v = std::clamp(v * gain, -kMixCeiling, kMixCeiling);
    }
  }
}

}  // namespace qor::exports
