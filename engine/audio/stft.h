// The STFT engine of the time-stretcher: a ring of input frames per
// channel, a ring of overlap-added output frames per channel with one shared
// ring of accumulated window weights, one spectrum per channel, and the
// Kaiser window normalised for overlap at the block interval. A block is
// analysed with the window's peak on time 0 and synthesised back at the
// output position; each output frame is divided by its window weight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/fft_plan.h"

namespace qor::audio {

// The FFT size the stretcher uses for a block length: four times a power
// of two times 1, 2, 3, 4, 5, 6 or 8, at least the block length.
std::size_t stftFftSize(std::size_t blockSamples);

class Stft {
 public:
  void configure(std::size_t channels, std::size_t blockSamples, std::size_t intervalSamples);
  void setWindow(std::size_t interval);
  void reset(float windowSumScale);
  void accumulateWindowProducts();
  void advanceOutput(std::size_t frames);
  void analyse(std::size_t channel, std::size_t offsetFrames);
  void synthesise(std::size_t channel);

  FftPlan fft;
  std::size_t inputPosition = 0;
  std::vector<float> inputRing;
  std::size_t outputPosition = 0;
  std::vector<float> outputRing;
  std::vector<float> windowSum;
  std::size_t analysisChannels = 0;
  std::size_t synthesisChannels = 0;
  std::size_t inputRingLength = 0;
  std::size_t blockSamples = 0;
  std::size_t fftSize = 0;
  std::size_t binCount = 0;
  std::size_t intervalSamples = 0;
  std::vector<float> analysisWindow;
  std::vector<float> synthesisWindow;
  std::size_t analysisWindowPeak = 0;
  std::size_t synthesisWindowPeak = 0;
  std::vector<float> spectra;  // interleaved complex, channel-major
  std::vector<float> timeBuffer;
};

}  // namespace qor::audio
