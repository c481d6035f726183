// The resampler against what a listener hears: a tone keeps its level and
// its frequency, a tone above the lower Nyquist rate is filtered away, and
// the output does not depend on how the input is cut into calls, in stereo
// and in mono.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/linear_resampler.h"

namespace qor::audio {
namespace {

std::vector<float> monoTone(double hz, double rate, std::size_t frames) {
  std::vector<float> out(frames);
  for (std::size_t f = 0; f < frames; ++f) out[f] = float(0.5 * std::sin(2.0 * std::numbers::pi * hz * double(f) / rate));
  return out;
}

// The right channel is the left at half the level, inverted, so that
// channels that change places or leak into each other show.
std::vector<float> stereoTone(double hz, double rate, std::size_t frames) {
  const std::vector<float> left = monoTone(hz, rate, frames);
  std::vector<float> out(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    out[2 * f] = left[f];
    out[2 * f + 1] = -0.5f * left[f];
  }
  return out;
}

// All of `in`, `chunk` frames per call (0: one call), as much output as it
// makes.
std::vector<float> resample(LinearResampler& r, const std::vector<float>& in, std::size_t chunk,
                            std::size_t channels = 2) {
  std::vector<float> out;
  std::vector<float> part(4096 * channels);
  const std::size_t frames = in.size() / channels;
  std::size_t at = 0;
  while (at < frames) {
    const std::size_t take = chunk == 0 ? frames - at : std::min(chunk, frames - at);
    const auto [used, made] = r.process(in.data() + at * channels, take, part.data(), 4096);
    out.insert(out.end(), part.begin(), part.begin() + std::ptrdiff_t(made * channels));
    at += used;
    if (used == 0 && made == 0) break;
  }
  return out;
}

double rms(const std::vector<float>& frames, std::size_t channel, std::size_t from, std::size_t channels = 2) {
  const std::size_t count = frames.size() / channels;
  double sum = 0.0;
  for (std::size_t f = from; f < count; ++f) sum += double(frames[channels * f + channel]) * frames[channels * f + channel];
  return std::sqrt(sum / double(count - from));
}

TEST(LinearResampler, ToneKeepsItsLevelAndAToneAboveTheLowerNyquistGoes) {
  struct Case {
    std::uint32_t in, out;
    double hz;
    double level;  // RMS of the output relative to the input's
    double tolerance;
  };
  const Case cases[] = {
      {44100, 48000, 1000.0, 1.0, 0.02}, {48000, 44100, 1000.0, 1.0, 0.02}, {22050, 48000, 440.0, 1.0, 0.02},
      {48000, 22050, 15000.0, 0.0, 0.01},  // above 11025 Hz: removed before going down
      {22050, 48000, 6000.0, 0.85, 0.1},  // higher in the band: the interpolation takes a little
  };
  for (const Case& c : cases) {
    LinearResampler r(c.in, c.out, 2);
    const std::vector<float> in = stereoTone(c.hz, c.in, c.in);  // one second
    const std::vector<float> out = resample(r, in, 0);
    ASSERT_NEAR(double(out.size() / 2), double(c.out), 2.0) << c.in << " -> " << c.out;
    const double level = rms(out, 0, c.out / 10) / (0.5 / std::sqrt(2.0));
    EXPECT_NEAR(level, c.level, c.tolerance) << c.in << " -> " << c.out << " at " << c.hz << " Hz";
    EXPECT_NEAR(rms(out, 1, c.out / 10), 0.5 * rms(out, 0, c.out / 10), 1e-4) << "the channels stay apart";
  }
}

TEST(LinearResampler, OutputDoesNotDependOnHowTheInputIsCut) {
  for (const auto& [in, out] : {std::pair<std::uint32_t, std::uint32_t>{44100, 48000}, {48000, 44100}}) {
    const std::vector<float> tone = stereoTone(3000.0, in, in / 4);
    LinearResampler whole(in, out, 2);
    const std::vector<float> expected = resample(whole, tone, 0);
    for (const std::size_t chunk : {1u, 7u, 441u}) {
      LinearResampler cut(in, out, 2);
      const std::vector<float> got = resample(cut, tone, chunk);
      ASSERT_EQ(got.size(), expected.size()) << chunk;
      for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "chunk " << chunk << " at " << i;
    }
  }
}

TEST(LinearResampler, OneChannelKeepsItsLevelWhicheverWayTheInputIsCut) {
  struct Case {
    std::uint32_t in, out;
    double hz;
    double level;  // RMS of the output relative to the input's
    double tolerance;
  };
  const Case cases[] = {
      {44100, 48000, 1000.0, 1.0, 0.02},
      {48000, 44100, 1000.0, 1.0, 0.02},
      {48000, 22050, 15000.0, 0.0, 0.01},  // above 11025 Hz: removed before going down
  };
  for (const Case& c : cases) {
    const std::vector<float> tone = monoTone(c.hz, c.in, c.in);  // one second
    LinearResampler whole(c.in, c.out, 1);
    const std::vector<float> expected = resample(whole, tone, 0, 1);
    ASSERT_NEAR(double(expected.size()), double(c.out), 2.0) << c.in << " -> " << c.out;
    const double level = rms(expected, 0, c.out / 10, 1) / (0.5 / std::sqrt(2.0));
    EXPECT_NEAR(level, c.level, c.tolerance) << c.in << " -> " << c.out << " at " << c.hz << " Hz";
    for (const std::size_t chunk : {1u, 7u, 441u}) {
      LinearResampler cut(c.in, c.out, 1);
      const std::vector<float> got = resample(cut, tone, chunk, 1);
      ASSERT_EQ(got.size(), expected.size()) << chunk;
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << c.in << " -> " << c.out << ", chunk " << chunk << " at " << i;
      }
    }
  }
}

TEST(LinearResampler, RequiredInputMakesTheFramesAsked) {
  LinearResampler r(44100, 48000, 2);
  const std::vector<float> tone = stereoTone(440.0, 44100, 44100);
  std::vector<float> out(480 * 2);
  std::size_t at = 0;
  for (int period = 0; period < 50; ++period) {
    const std::size_t need = r.requiredInput(480);
    const auto [used, made] = r.process(tone.data() + at * 2, need, out.data(), 480);
    ASSERT_EQ(made, 480u) << period;
    ASSERT_LE(used, need);
    at += used;
  }
}

}  // namespace
}  // namespace qor::audio
