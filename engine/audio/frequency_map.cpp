// The optional spectral steps of the time-stretcher: the frequency map
// (spectral peaks sent to the frequencies of the pitch rule, a smooth
// bin-to-bin map in between) and the spectral envelope correction.
#include <algorithm>
#include <cmath>

#include "engine/audio/time_stretcher.h"

namespace qor::audio {

// Frequencies are in cycles per sample. A custom map takes over entirely; otherwise frequencies
// scale up to tonalityLimit and shift by a constant above it, so the two parts meet there. With
// factor 2 and limit 0.25, 0.2 becomes 0.4 and 0.3 becomes 0.55.
float TimeStretcher::pitchRule(float frequency) const {
  if (frequencyMap) return frequencyMap(frequency);
  if (frequency > tonalityLimit) return frequency + (pitchFactor - 1.0f) * tonalityLimit;
  return pitchFactor * frequency;
}

// The steps must run in ascending order, since each uses what earlier ones left: energies, two
// rounds of smoothing, peaks, then the bin map.
void TimeStretcher::mapStep(std::uint64_t step) {
  const std::size_t bins = std::size_t(binCount);
  const float n = float(stft.fftSize);
  if (step == 0) {
    std::fill(summedEnergy.begin(), summedEnergy.end(), 0.0f);
    for (std::int32_t c = 0; c < channelCount; ++c) {
      for (std::size_t k = 0; k < bins; ++k) {
        SpectralBin& bin = spectralBins[std::size_t(c) * bins + k];
        bin.energy = bin.current.re * bin.current.re + bin.current.im * bin.current.im;
        summedEnergy[k] += bin.energy;
      }
    }
    smoothedEnergy = summedEnergy;
    smoothingState = 0.0f;
  } else if (step == 1 || step == 2) {
    // A one-pole smoother run down and then up the bins, so that the lag of one direction offsets
    // the other's. A transform four intervals long gives alpha = 1 / 3. smoothingState carries the
    // running value from step 1 into step 2.
    const float alpha = 1.0f / (1.0f + 0.5f * n / float(stft.intervalSamples));
    float y = smoothingState;
    for (std::size_t k = bins; k-- > 0;) smoothedEnergy[k] = y = y + alpha * (smoothedEnergy[k] - y);
    for (std::size_t k = 0; k < bins; ++k) smoothedEnergy[k] = y = y + alpha * (smoothedEnergy[k] - y);
    smoothingState = y;
  } else if (step == 3) {
    peaks.clear();
    for (std::size_t k = 0; k < bins;) {
      if (!(summedEnergy[k] > smoothedEnergy[k])) {
        ++k;
        continue;
      }
      float weighted = 0.0f, total = 0.0f;
      for (; k < bins && summedEnergy[k] > smoothedEnergy[k]; ++k) {
        weighted += float(k) * summedEnergy[k];
        total += summedEnergy[k];
      }
      // The energy-weighted centre of the run. total is above zero because each bin in the run
      // exceeds a smoothed energy that is not negative.
      const float centre = weighted / total;
      // Bin k is centred on (k + 0.5) / n. With n = 100, centre 9.5 is frequency 0.1; a rule
      // giving 0.15 puts the target at 14.5.
      peaks.push_back({centre, n * pitchRule((centre + 0.5f) / n) - 0.5f});
      ++k;
    }
  } else {
    buildBinMap();
  }
}

// Entry k holds the input position that output bin k reads from and the slope of the map there.
// Outside the outermost peaks the offset is constant, so the slope is 1.
void TimeStretcher::buildBinMap() {
  const std::int32_t bins = binCount;
  if (peaks.empty()) {
    for (std::int32_t k = 0; k < bins; ++k) binMap[std::size_t(k)] = {float(k), 1.0f};
    return;
  }
  const SpectralPeak first = peaks.front();
  for (std::int32_t k = 0; k < std::min(std::int32_t(std::ceil(first.target)), bins); ++k) {
    binMap[std::size_t(k)] = {float(k) + first.source - first.target, 1.0f};
  }
  for (std::size_t j = 1; j < peaks.size(); ++j) {
    const SpectralPeak a = peaks[j - 1], b = peaks[j];
    const float span = b.target - a.target;
    const float delta = (b.source - b.target) - (a.source - a.target);
    // Targets that do not increase give an empty range, so the division by span happens only when
    // it is positive.
    for (std::int32_t k = std::max(std::int32_t(std::ceil(a.target)), 0);
         k < std::min(std::int32_t(std::ceil(b.target)), bins); ++k) {
      const float u = (float(k) - a.target) / span;
      // A smoothstep blends the two peaks' offsets. For 10 to 15 and 20 to 31, span is 16 and
      // delta is -6; bin 23 has u = 0.5, reads from 15 and has slope 0.4375.
      binMap[std::size_t(k)] = {float(k) + (a.source - a.target) + (3 * u * u - 2 * u * u * u) * delta,
                                1.0f + 6 * u * (1 - u) * delta / span};
    }
  }
  const SpectralPeak last = peaks.back();
  for (std::int32_t k = std::max(std::int32_t(std::trunc(last.target)), 0); k < bins; ++k) {
    binMap[std::size_t(k)] = {float(k) + last.source - last.target, 1.0f};
  }
}

void TimeStretcher::estimateEnvelopeWidth() {
  std::int32_t slots[3] = {0, 0, 0};
  auto value = [&](std::int32_t bin) { return envelope[std::size_t(bin)]; };
  for (std::int32_t k = 1; k + 1 < binCount; ++k) {
    const float v = value(k);
    // slots keeps the three highest local maxima, highest first. A plateau counts once, at its
    // last bin, and a maximum must exceed bin 0 to enter, as the slots start there.
    if (!(value(k - 1) <= v && v > value(k + 1)) || !(v > value(slots[2]))) continue;
    if (!(v > value(slots[1]))) {
      slots[2] = k;
    } else if (!(v > value(slots[0]))) {
      slots[2] = slots[1];
      slots[1] = k;
    } else {
      slots[2] = slots[1];
      slots[1] = slots[0];
      slots[0] = k;
    }
  }
  std::int32_t f = slots[0];
  const float peak = value(f);
  auto fold = [&](std::int32_t other) {
    const std::int32_t d = std::abs(f - other);
    // The lower bound makes d at least 1, so the modulo never divides by zero. An unfilled slot
    // gives d = f, which fails the upper bound.
    if (f / 8 < d && d < 7 * f / 8) f %= d;
  };
  if (double(value(slots[1])) > 0.1 * double(peak)) {
    fold(slots[1]);
    if (double(value(slots[2])) > 0.01 * double(peak)) fold(slots[2]);
  }
  // Running averages that move a quarter of the way per call, weighted by peak height so that
  // strong blocks count more. From zero, f = 8 and peak = 2 give 4 / 0.5 = 8.
  pitchEstimateSum = float(double(pitchEstimateSum) + 0.25 * double(float(f) * peak - pitchEstimateSum));
  pitchEstimateWeight = float(double(pitchEstimateWeight) + 0.25 * double(peak - pitchEstimateWeight));
  envelopeWidth = pitchEstimateSum / (pitchEstimateWeight + 1e-30f);
}

void TimeStretcher::envelopeStep(std::uint64_t step) {
  const std::size_t bins = std::size_t(binCount);
  const float n = float(stft.fftSize);
  if (step == 0) {
    std::fill(envelope.begin(), envelope.end(), 0.0f);
    for (std::int32_t c = 0; c < channelCount; ++c) {
      for (std::size_t k = 0; k < bins; ++k) envelope[k] += spectralBins[std::size_t(c) * bins + k].energy;
    }
    envelopeWidth = n * fixedEnvelopeWidth - 0.5f;
    if (!(fixedEnvelopeWidth > 0.0f)) estimateEnvelopeWidth();
  } else if (step == 1) {
    const float g = float(1.0 - 1.0 / (1.0 + 0.5 * double(envelopeWidth)));
    float y = 0.0f;
    for (int pass = 0; pass < 8; ++pass) {
      // Alternating directions lets y carry on from the bin where the previous pass stopped. Four
      // passes raise bins towards decayed neighbours, then four lower them again; a width of 8
      // gives g = 0.8.
      const bool backward = pass % 2 == 0;
      for (std::size_t i = 0; i < bins; ++i) {
        const std::size_t k = backward ? bins - 1 - i : i;
        float next = pass < 4 ? std::max(y * g, envelope[k]) : std::min(y / g, envelope[k]);
        // A width of 0 makes g zero, and 0 / 0 would otherwise spread NaN through y.
        if (std::isnan(pass < 4 ? y * g : y / g)) next = envelope[k];
        envelope[k] = y = next;
      }
    }
  } else {
    for (std::size_t k = 0; k < bins; ++k) {
      float f = (float(k) + 0.5f) / n;
      if (envelopeFollowsMap) f = pitchRule(f);
      const float h = inverseEnvelopeFactor * f;
      const float shifted = h > tonalityLimit ? f + (1.0f - envelopeFactor) * tonalityLimit : h;
      float x = n * shifted - 0.5f;
      float scale = 0.0f;
      if (!(x < 0.0f)) {
        // i can reach bins, so envelope needs at least two entries beyond the last bin. Positions
        // below zero skip this and silence the bin's energy.
        x = std::min(x, float(bins));
        const std::size_t i = std::size_t(std::floor(x));
        const float frac = x - float(i);
        scale = (envelope[i] + (envelope[i + 1] - envelope[i]) * frac) / (envelope[k] + 1e-30f);
      }
      for (std::int32_t c = 0; c < channelCount; ++c) spectralBins[std::size_t(c) * bins + k].energy *= scale;
    }
  }
}

}  // namespace qor::audio
