// The level exports keep to: a quiet mix passes unchanged, a loud one is
// turned down smoothly to the ceiling, and only near its peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/export/mix_limiter.h"

namespace qor::exports {
namespace {

std::vector<float> stereoTone(double seconds, double level, double hz) {
  std::vector<float> samples(std::size_t(seconds * 48000) * 2);
  for (std::size_t f = 0; f < samples.size() / 2; ++f) {
    samples[2 * f] = float(level * std::sin(2.0 * std::numbers::pi * hz * double(f) / 48000.0));
    samples[2 * f + 1] = 0.5f * samples[2 * f];
  }
  return samples;
}

TEST(MixLimiter, AMixBelowTheCeilingStaysAsItIs) {
  const std::vector<float> quiet = stereoTone(0.5, 0.94, 440.0);
  std::vector<float> limited = quiet;
  limitMix(limited, 2, 48000);
  EXPECT_EQ(limited, quiet);
}

TEST(MixLimiter, ALoudToneIsTurnedDownEvenlyToTheCeiling) {
  const std::vector<float> loud = stereoTone(0.5, 1.164, 440.0);
  std::vector<float> limited = loud;
  limitMix(limited, 2, 48000);
  float peak = 0.0f;
  for (const float v : limited) peak = std::max(peak, std::abs(v));
  EXPECT_LE(peak, kMixCeiling);
  EXPECT_GT(peak, kMixCeiling * 0.999f);
  // The same gain on every frame and both channels: the tone's shape stays.
  const double gain = double(kMixCeiling) / 1.164;
  for (std::size_t i = 2000; i < limited.size() - 2000; i += 97) {
    ASSERT_NEAR(limited[i], loud[i] * gain, 2e-3) << "sample " << i;
  }
}

TEST(MixLimiter, AShortPeakTurnsDownOnlyItsSurroundings) {
  std::vector<float> mix = stereoTone(1.0, 0.5, 440.0);
  for (std::size_t f = 24000; f < 24048; ++f) mix[2 * f] = 1.5f;
  const std::vector<float> before = mix;
  limitMix(mix, 2, 48000);
  for (std::size_t f = 24000; f < 24048; ++f) EXPECT_LE(mix[2 * f], kMixCeiling);
  // More than 20 ms (twice the reach) away the mix is untouched.
  for (std::size_t f : {0u, 20000u, 23000u, 25100u, 47000u}) EXPECT_EQ(mix[2 * f + 1], before[2 * f + 1]) << f;
  // Within the reach the gain eases in: less turned down further away.
  const double near = mix[2 * 23990 + 1] / before[2 * 23990 + 1];
  const double far = mix[2 * 23700 + 1] / before[2 * 23700 + 1];
  EXPECT_LT(near, far);
}

}  // namespace
}  // namespace qor::exports
