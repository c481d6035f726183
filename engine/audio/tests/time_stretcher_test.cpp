// The stretcher's transform, windows and streaming against the numbers they
// are built from: FFT sizes, the Kaiser window, a naive DFT, and a tone that
// keeps its pitch when it is played faster.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/audio/fft_plan.h"
#include "engine/audio/stft.h"
#include "engine/audio/time_stretcher.h"

namespace qor::audio {
namespace {

// Each expected size is at least the block length. Lengths that are already such sizes, 384 and
// 16, come back unchanged, while one sample more than 384 moves up to 512.
TEST(StftFftSize, BlockLengthsGiveSizesOfTwoThreeAndFive) {
  const std::pair<std::size_t, std::size_t> cases[] = {{5760, 6144}, {5292, 6144}, {3840, 4096}, {2880, 3072},
                                                       {1323, 1536}, {400, 512},   {384, 384},   {385, 512},
                                                       {100, 128},   {17, 32},     {16, 16},     {5, 8},
                                                       {1, 4}};
  for (const auto& [block, size] : cases) EXPECT_EQ(stftFftSize(block), size) << block;
}

// The expected numbers follow from a block of 5760 and an interval of 1440. The input ring holds
// 5760 + 1440 + 1 = 7201 samples, and both windows peak in the middle of the block, at 2880.
TEST(StftWindow, KaiserWindowAtFortyEightKilohertz) {
  Stft stft;
  stft.configure(2, 5760, 1440);
  EXPECT_EQ(stft.fftSize, 6144u);
  EXPECT_EQ(stft.inputRingLength, 7201u);
  EXPECT_EQ(stft.analysisWindowPeak, 2880u);
  EXPECT_EQ(stft.synthesisWindowPeak, 2880u);
  EXPECT_NEAR(stft.synthesisWindow[2880], 0.816129f, 1e-5f);
  // The raw window is 0.018920 at 0; the normalisation scales phase 0 like
  // the peak's phase (2880 = 2 x 1440).
  EXPECT_NEAR(stft.synthesisWindow[0] / stft.synthesisWindow[2880], 0.018920f, 1e-5f);
  EXPECT_EQ(stft.inputPosition, 5760u);
  EXPECT_EQ(stft.outputPosition, 1440u);
  // These slots hold the same tiny floor that emitFrame writes back after a frame is read, so
  // dividing by a slot no block has reached is still defined.
  for (std::size_t i = 0; i < 1440; ++i) ASSERT_EQ(stft.windowSum[i], 1e-30f) << i;
}

// Every bin of short frames, every 37th of long ones.
std::vector<std::complex<double>> naiveHalfBinDft(const std::vector<float>& x, std::size_t every) {
  const std::size_t n = x.size();
  // Skipped bins stay zero, so a caller must compare with the same step it passed as `every`.
  std::vector<std::complex<double>> out(n / 2);
  for (std::size_t k = 0; k < n / 2; k += every) {
    for (std::size_t t = 0; t < n; ++t) {
      out[k] += double(x[t]) * std::polar(1.0, -2.0 * std::numbers::pi * double(t) * (double(k) + 0.5) / double(n));
    }
  }
  return out;
}

TEST(FftPlan, MatchesANaiveDftAndInvertsToNTimesTheFrame) {
  // All sizes are even, because n / 2 complex bins fill the n floats of `bins`. 28 is the one size
  // with the factor 7, and 36 the shortest with 3 twice.
  for (std::size_t n : {4, 6, 8, 10, 12, 20, 24, 28, 32, 36, 40, 64, 128, 384, 3840, 4096, 5120, 6144}) {
    FftPlan plan;
    plan.prepare(n);
    std::vector<float> x(n);
    // The phase grows with the square of i, which spreads the signal over many bins. A plain tone
    // would leave most of them near zero and hide errors there.
    for (std::size_t i = 0; i < n; ++i) x[i] = float(std::sin(0.37 * double(i * i) + 1.0));
    std::vector<float> bins(n);
    plan.forward(x.data(), bins.data());
    const std::size_t every = n > 1000 ? 37 : 1;
    const auto expected = naiveHalfBinDft(x, every);
    const double tolerance = 1e-4 * double(n);
    for (std::size_t k = 0; k < n / 2; k += every) {
      ASSERT_NEAR(bins[2 * k], expected[k].real(), tolerance) << n << " bin " << k;
      ASSERT_NEAR(bins[2 * k + 1], expected[k].imag(), tolerance) << n << " bin " << k;
    }
    std::vector<float> back(n);
    plan.inverse(bins.data(), back.data());
    // The inverse does not divide by n, so the round trip returns n times the frame, and the
    // tolerance grows with n as well.
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], float(n) * x[i], tolerance) << n << " at " << i;
  }
}

// The first plan has to be replaced, not extended: a size of 24 gives 12 work slots, half its
// length, and anything left over from 40 would raise the counts.
TEST(FftPlan, ReplanningKeepsOnlyTheNewSize) {
  FftPlan plan;
  plan.prepare(40);
  plan.prepare(24);
  EXPECT_EQ(plan.workSlots(), 12u);
  EXPECT_EQ(plan.foldTwiddleCount(), 7u);
  EXPECT_EQ(plan.packTwiddleCount(), 12u);
  EXPECT_EQ(plan.steps().size(), 6u);
}

// Zero crossings per second of one channel of interleaved frames.
double crossingFrequency(const std::vector<float>& frames, std::size_t channels, std::size_t from, std::size_t to,
                         double rate) {
  std::size_t crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t f = from + 1; f < to; ++f) {
    const float a = frames[(f - 1) * channels], b = frames[f * channels];
    if (a < 0.0f && b >= 0.0f) {
      if (crossings == 0) first = f;
      last = f;
      ++crossings;
    }
  }
  // N upward crossings enclose N - 1 periods. Crossings 48 frames apart at 48000 Hz give 1000 Hz.
  // Fewer than two span no period, and returning 0 avoids dividing by zero.
  return crossings < 2 ? 0.0 : double(crossings - 1) * rate / double(last - first);
}

TEST(TimeStretcher, ToneKeepsItsPitchAndTheOutputItsLength) {
  for (const double speed : {1.5, 0.75, 0.4}) {
    TimeStretcher stretcher;
    stretcher.configure(2, 5760, 1440);
    stretcher.setTransposeFactor(1.0f, 8000.0f / 48000.0f);
    stretcher.seedRandom(7);
    const std::size_t outPerCall = 480;
    // The input per call sets the speed: 720, 360 and 192 frames for 480 frames of output.
    const std::size_t inPerCall = std::size_t(double(outPerCall) * speed);
    std::vector<float> all;
    std::uint64_t inputAt = 0;
    for (int call = 0; call < 120; ++call) {
      std::vector<float> in(inPerCall * 2), out(outPerCall * 2);
      // inputAt runs on across calls, so the tone has no phase jump at a call boundary that would
      // disturb the crossings.
      for (std::size_t f = 0; f < inPerCall; ++f, ++inputAt) {
        const float v = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(inputAt) / 48000.0));
        in[2 * f] = in[2 * f + 1] = v;
      }
      ASSERT_EQ(stretcher.process(2, inPerCall, outPerCall, in.data(), out.data()), outPerCall);
      all.insert(all.end(), out.begin(), out.end());
    }
    ASSERT_EQ(all.size(), 120u * outPerCall * 2);
    // Measuring starts at frame 20000 of 57600, past the start-up. The peak loop below starts at
    // the same frame, which is index 40000 in stereo.
    const double hz = crossingFrequency(all, 2, 20000, 120 * outPerCall, 48000.0);
    EXPECT_NEAR(hz, 1000.0, 10.0) << "speed " << speed;
    float peak = 0.0f;
    for (std::size_t i = 40000; i < all.size(); ++i) peak = std::max(peak, std::abs(all[i]));
    EXPECT_GT(peak, 0.3f) << "speed " << speed;
    EXPECT_LT(peak, 0.8f) << "speed " << speed;
  }
}

TEST(TimeStretcher, SameSeedSameOutputBelowHalfSpeed) {
  // Each run builds its own stretcher, so the seed is the only thing that differs. 192 frames in
  // for 480 out is a speed of 0.4.
  auto run = [](std::uint64_t seed) {
    TimeStretcher stretcher;
    stretcher.configure(1, 5760, 1440);
    stretcher.seedRandom(seed);
    std::vector<float> in(192), out(480), all;
    for (int call = 0; call < 40; ++call) {
      for (std::size_t f = 0; f < in.size(); ++f) in[f] = float(std::sin(0.05 * double(call * 192 + int(f))));
      stretcher.process(1, in.size(), out.size(), in.data(), out.data());
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  };
  EXPECT_EQ(run(11), run(11));
  // Equal outputs here would mean that the seed has no effect at this speed, and the check above
  // would then prove nothing about it.
  EXPECT_NE(run(11), run(12));
}

// Without a frequency map the lock reads the spectrum at one shift for all
// bins; with a map that sends every bin to itself it reads the same values
// through the map. Channels of unrelated spectra make the loudest channel
// change from bin to bin.
TEST(TimeStretcher, PhaseLockWithoutAMapMatchesTheLockThroughAnIdentityMap) {
  TimeStretcher plain;
  plain.configure(2, 400, 100);  // 256 bins, a lock 5 bins wide
  std::uint32_t state = 12345;
  // A fixed starting state repeats the same values in every run. The top 24 bits divided by 2^23
  // lie in [0, 2), so the result lies in [-1, 1).
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 23) - 1.0f;
  };
  for (SpectralBin& bin : plain.spectralBins) {
    bin.current = {next(), next()};
    bin.previous = {next(), next()};
    bin.output = {next(), next()};
  }
  plain.timeRatio = 1.5f;
  plain.spectralStepCount = 11;  // energies, two predictions, eight lock steps
  // Steps 0 to 2 run before the copy is made, so both stretchers enter the lock with identical
  // energies and predictions.
  for (std::uint64_t step = 0; step < 3; ++step) plain.processSpectrumStep(step);
  TimeStretcher mapped = plain;
  mapped.mapActive = true;
  mapped.spectralStepCount = 15;  // the map's five steps first
  // The lock begins at step 1 + 2 = 3 without a map and at 5 + 2 = 7 with one. The offsets must
  // follow the step order that beginBlock counts.
  for (std::uint64_t eighth = 0; eighth < 8; ++eighth) {
    plain.processSpectrumStep(3 + eighth);
    mapped.processSpectrumStep(7 + eighth);
  }
  // Counts the bins where the louder channel is not the same as in the bin below; entry 256 + k is
  // bin k of the second channel. The assertion makes sure that such changes really occur in the
  // data.
  int refChanges = 0;
  for (std::size_t k = 0; k < 256; ++k) {
    refChanges += (plain.binTargets[k].energy > plain.binTargets[256 + k].energy) !=
                  (k > 0 && plain.binTargets[k - 1].energy > plain.binTargets[256 + k - 1].energy);
  }
  ASSERT_GT(refChanges, 50);
  for (std::size_t i = 0; i < plain.spectralBins.size(); ++i) {
    const ComplexF a = plain.spectralBins[i].output, b = mapped.spectralBins[i].output;
    // The tolerance is absolute for small values and relative for large ones.
    ASSERT_NEAR(a.re, b.re, 1e-3f * (1.0f + std::abs(b.re))) << "bin " << i;
    ASSERT_NEAR(a.im, b.im, 1e-3f * (1.0f + std::abs(b.im))) << "bin " << i;
  }
}

TEST(TimeStretcher, DrainDeliversTheTailThenSilenceAndEnds) {
  TimeStretcher stretcher;
  stretcher.configure(2, 5760, 1440);
  std::vector<float> in(960 * 2, 0.25f), out(480 * 2);
  for (int call = 0; call < 30; ++call) stretcher.process(2, 960, 480, in.data(), out.data());
  bool flushing = false;
  std::uint64_t left = 0;
  auto [frames, delivered] = stretcher.flush(2, 480, out.data(), flushing, left, 2.0);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(frames, 480u);
  // A drain starts with synthesisWindowPeak = 2880 frames left, and the first call takes 480 of
  // them. Five more calls use up the other 2400.
  EXPECT_EQ(left, 2400u);
  for (int call = 0; call < 5; ++call) stretcher.flush(2, 480, out.data(), flushing, left, 2.0);
  EXPECT_EQ(left, 0u);
  EXPECT_FALSE(flushing);
  // A request for no frames ends a drain at once, even one that this very call has started, and
  // reports that nothing was delivered.
  EXPECT_FALSE(stretcher.flush(2, 0, out.data(), flushing, left, 2.0).second);
}

}  // namespace
}  // namespace qor::audio
