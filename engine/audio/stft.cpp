#include "engine/audio/stft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qor::audio {

namespace {

double besselI0(double y) {
  const double quarter = y * y / 4.0;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1;; ++k) {
    term *= quarter / (double(k) * double(k));
    if (!(term > 1e-4)) break;
    sum += term;
  }
  return sum;
}

std::size_t peakOf(const std::vector<float>& window) {
  std::size_t peak = window.size() / 2;
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (window[i] > window[peak]) peak = i;
  }
  return peak;
}

}  // namespace

std::size_t stftFftSize(std::size_t blockSamples) {
  const std::size_t q = ((blockSamples + 1) / 2 + 1) / 2;
  std::size_t p = 1;
  while (p < std::min<std::size_t>(q, 16)) p *= 2;
  while (8 * p < q) p *= 2;
  std::size_t f = (q + p - 1) / p;
  if (f == 0) f = 1;
  if (f == 7) f = 8;
  return 4 * p * f;
}

void Stft::configure(std::size_t channels, std::size_t block, std::size_t interval) {
  analysisChannels = synthesisChannels = channels;
  blockSamples = block;
  fftSize = stftFftSize(block);
  fft.prepare(fftSize);
  binCount = fftSize / 2;
  inputRingLength = block + interval + 1;
  inputRing.resize(analysisChannels * inputRingLength);
  outputRing.resize(synthesisChannels * block);
  windowSum.resize(block);
  spectra.resize(std::max(analysisChannels, synthesisChannels) * binCount * 2);
  timeBuffer.resize(fftSize);
  analysisWindow.resize(block);
  synthesisWindow.resize(block);
  setWindow(interval);
  reset(0.1f);
}

void Stft::setWindow(std::size_t interval) {
  intervalSamples = interval;
  const std::size_t n = blockSamples;
  const double blocks = double(n) / double(interval);
  double b = blocks + 8.0 / ((blocks + 3.0) * (blocks + 3.0)) + 0.25 * std::max(0.0, 3.0 - blocks);
  b = std::max(b, 2.0);
  const double beta = std::numbers::pi * std::sqrt(b * b / 4.0 - 1.0);
  const double norm = besselI0(beta);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = double(2 * i + (n % 2)) / double(n) - 1.0;
    synthesisWindow[i] = static_cast<float>(besselI0(beta * std::sqrt(std::max(0.0, 1.0 - x * x))) / norm);
  }
  if (analysisChannels != 0) {
    for (std::size_t phase = 0; phase < std::min(interval, n); ++phase) {
      double sum = 0.0;
      for (std::size_t j = phase; j < n; j += interval) sum += double(synthesisWindow[j] * synthesisWindow[j]);
      const double factor = 1.0 / std::sqrt(sum);
      for (std::size_t j = phase; j < n; j += interval) {
        synthesisWindow[j] = static_cast<float>(double(synthesisWindow[j]) * factor);
      }
    }
    analysisWindow = synthesisWindow;
  } else {
    std::fill(analysisWindow.begin(), analysisWindow.end(), 1.0f);
  }
  analysisWindowPeak = peakOf(analysisWindow);
  synthesisWindowPeak = peakOf(synthesisWindow);
}

void Stft::reset(float windowSumScale) {
  inputPosition = blockSamples;
  outputPosition = 0;
  std::fill(inputRing.begin(), inputRing.end(), 0.0f);
  std::fill(outputRing.begin(), outputRing.end(), 0.0f);
  std::fill(spectra.begin(), spectra.end(), 0.0f);
  std::fill(windowSum.begin(), windowSum.end(), 0.0f);
  accumulateWindowProducts();
  for (std::int32_t i = std::int32_t(blockSamples) - std::int32_t(intervalSamples) - 1; i >= 0; --i) {
    windowSum[std::size_t(i)] += windowSum[std::size_t(i) + intervalSamples];
  }
  for (float& w : windowSum) w = w * windowSumScale + 1e-30f;
  advanceOutput(intervalSamples);
}

void Stft::accumulateWindowProducts() {
  const std::int64_t n = std::int64_t(blockSamples);
  const std::int64_t delta = std::int64_t(synthesisWindowPeak) - std::int64_t(analysisWindowPeak);
  const float gain = float(fftSize);
  const std::int64_t first = std::max<std::int64_t>(delta, 0);
  const std::int64_t last = std::min(n, n + delta);
  // The ring wraps once: the slots up to its end, then from its start.
  const std::int64_t wrap = n - std::int64_t(outputPosition);
  for (std::int64_t r = first; r < std::min(last, wrap); ++r) {
    windowSum[std::size_t(std::int64_t(outputPosition) + r)] +=
        analysisWindow[std::size_t(r - delta)] * synthesisWindow[std::size_t(r)] * gain;
  }
  for (std::int64_t r = std::max(first, wrap); r < last; ++r) {
    windowSum[std::size_t(r - wrap)] += analysisWindow[std::size_t(r - delta)] * synthesisWindow[std::size_t(r)] * gain;
  }
}

void Stft::advanceOutput(std::size_t frames) {
  if (blockSamples == 0) return;
  for (std::size_t j = 0; j < frames; ++j) {
    const std::size_t slot = (outputPosition + j) % blockSamples;
    for (std::size_t c = 0; c < synthesisChannels; ++c) outputRing[c * blockSamples + slot] = 0.0f;
    windowSum[slot] = 1e-30f;
  }
  outputPosition = (outputPosition + frames) % blockSamples;
}

void Stft::analyse(std::size_t channel, std::size_t offsetFrames) {
  const std::size_t n = blockSamples;
  const std::size_t length = inputRingLength;
  const std::size_t d = analysisWindowPeak;
  const std::size_t start = (inputPosition + 2 * length - (offsetFrames + n)) % length;
  const float* ring = inputRing.data() + channel * length;
  float* y = timeBuffer.data();
  // The window's first d samples go, negated, to the end of the buffer.
  auto put = [&](std::size_t r, float v) {
    if (r >= d) {
      y[r - d] = v;
    } else {
      y[fftSize - d + r] = -v;
    }
  };
  const std::size_t wrap = std::min(n, length - start);
  for (std::size_t r = 0; r < wrap; ++r) put(r, analysisWindow[r] * ring[start + r]);
  for (std::size_t r = wrap; r < n; ++r) put(r, analysisWindow[r] * ring[start + r - length]);
  std::fill(y + (n - d), y + (fftSize - d), 0.0f);
  fft.forward(y, spectra.data() + channel * binCount * 2);
}

void Stft::synthesise(std::size_t channel) {
  if (channel == 0) accumulateWindowProducts();
  float* y = timeBuffer.data();
  fft.inverse(spectra.data() + channel * binCount * 2, y);
  const std::size_t n = blockSamples;
  const std::size_t e = synthesisWindowPeak;
  float* row = outputRing.data() + channel * n;
  const std::size_t wrap = n - outputPosition;
  for (std::size_t r = 0; r < n; ++r) {
    const std::size_t p = r < wrap ? outputPosition + r : r - wrap;
    if (r >= e) {
      row[p] += y[r - e] * synthesisWindow[r];
    } else {
      row[p] -= y[fftSize - e + r] * synthesisWindow[r];
    }
  }
}

}  // namespace qor::audio
