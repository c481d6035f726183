// The spectral stage of the time-stretcher. One block's spectral work is
// cut into small numbered steps, so that a caller can spread a block over
// several calls: the phases of the previous output advance by one interval
// (a step per channel, on a new input block), the bin energies are taken
// (or the frequency map is applied), the spectral envelope is corrected
// (when that is on), each channel predicts its output from the last one (a
// step per channel), the phases are locked to the neighbouring bins and
// across the channels (eight steps, an eighth of the bins each), and a new
// block's input spectra are kept for the next one.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/audio/time_stretcher.h"

namespace qor::audio {

namespace {

ComplexF cmul(ComplexF a, ComplexF b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
ComplexF cconj(ComplexF a) { return {a.re, -a.im}; }
ComplexF cadd(ComplexF a, ComplexF b) { return {a.re + b.re, a.im + b.im}; }
float norm2(ComplexF a) { return a.re * a.re + a.im * a.im; }

template <typename Get>
auto interpolate(float x, std::int32_t bins, Get get) {
  const float fl = std::floor(x);
  const std::int32_t i = std::int32_t(fl);
  const float frac = x - fl;
  using T = decltype(get(0));
  const T p = (i >= 0 && i < bins) ? get(i) : T{};
  const T q = (i + 1 >= 0 && i + 1 < bins) ? get(i + 1) : T{};
  if constexpr (std::is_same_v<T, float>) {
    return p + (q - p) * frac;
  } else {
    return T{p.re + (q.re - p.re) * frac, p.im + (q.im - p.im) * frac};
  }
}

}  // namespace

float TimeStretcher::drawUniform() {
  randomEngine = (randomEngine * 48271u) % 2147483647u;
  return float(randomEngine - 1) * 4.656612873077393e-10f;  // 2^-31
}

void TimeStretcher::processSpectrumStep(std::uint64_t step) {
  if (step >= spectralStepCount) return;
  const std::uint64_t k = std::uint64_t(channelCount);
  std::uint64_t s = step;
  if (newInputBlock) {
    if (s < k) return phaseAdvance(std::int32_t(s));
    s -= k;
  }
  if (!mapActive) {
    if (s == 0) return identityEnergies();
    s -= 1;
  } else {
    if (s < 5) return mapStep(s);
    s -= 5;
  }
  if (envelopeActive) {
    if (s < 3) return envelopeStep(s);
    s -= 3;
  }
  if (s < k) return timePrediction(std::int32_t(s));
  s -= k;
  if (s < 8) return phaseLock(std::int32_t(s));
  s -= 8;
  if (newInputBlock && s == 0) {
    for (SpectralBin& bin : spectralBins) bin.previous = bin.current;
  }
}

void TimeStretcher::phaseAdvance(std::int32_t channel) {
  SpectralBin* bins = spectralBins.data() + std::size_t(channel) * std::size_t(binCount);
  const ComplexF* phasors = advancePhasors.data();
  for (std::int32_t b = 0; b < binCount; ++b) {
    bins[b].previous = cmul(bins[b].previous, phasors[b]);
    bins[b].output = cmul(bins[b].output, phasors[b]);
  }
}

void TimeStretcher::identityEnergies() {
  for (SpectralBin& bin : spectralBins) bin.energy = norm2(bin.current);
  for (std::int32_t b = 0; b < binCount; ++b) binMap[std::size_t(b)] = {float(b), 1.0f};
}

void TimeStretcher::timePrediction(std::int32_t channel) {
  SpectralBin* bins = spectralBins.data() + std::size_t(channel) * std::size_t(binCount);
  BinTarget* targets = binTargets.data() + std::size_t(channel) * std::size_t(binCount);
  if (!mapActive) {
    // Every bin takes its own energy and value: nothing to interpolate.
    for (std::int32_t b = 0; b < binCount; ++b) {
      const float target = bins[b].energy;
      const float previousTarget = targets[b].energy;
      targets[b] = {target, bins[b].current};
      const ComplexF product = cmul(cmul(bins[b].output, bins[b].current), cconj(bins[b].previous));
      const float divisor = std::max(target, previousTarget) + 1e-15f;
      bins[b].output = {product.re / divisor, product.im / divisor};
    }
    return;
  }
  for (std::int32_t b = 0; b < binCount; ++b) {
    const BinMapEntry entry = binMap[std::size_t(b)];
    const float e = interpolate(entry.source, binCount, [&](std::int32_t i) { return bins[i].energy; });
    const float density = std::isnan(entry.density) ? 0.0f : std::max(entry.density, 0.0f);
    const float target = density * e;
    const float previousTarget = targets[b].energy;
    const ComplexF a = interpolate(entry.source, binCount, [&](std::int32_t i) { return bins[i].current; });
    targets[b] = {target, a};
    const ComplexF prev = interpolate(entry.source, binCount, [&](std::int32_t i) { return bins[i].previous; });
    const ComplexF product = cmul(cmul(bins[b].output, a), cconj(prev));
    const float divisor = std::max(target, previousTarget) + 1e-15f;
    bins[b].output = {product.re / divisor, product.im / divisor};
  }
}

void TimeStretcher::phaseLock(std::int32_t eighth) {
  const std::size_t bins = std::size_t(binCount);
  const std::int32_t ov = std::int32_t(std::lround(float(stft.fftSize) / float(stft.intervalSamples)));
  const float r = std::max(0.5f, timeRatio);
  const std::int32_t begin = std::int32_t(std::int64_t(eighth) * binCount / 8);
  const std::int32_t end = std::int32_t(std::int64_t(eighth + 1) * binCount / 8);
  auto offset = [&] { return r <= 2.0f ? r : (4.0f - r) + drawUniform() * (2.0f * r - 4.0f); };
  // Without a frequency map and without random offsets every bin looks the
  // same distance back, so each of the two shifts is split once into a
  // whole number of bins and the fraction between two bins.
  struct Shift {
    std::int32_t whole;
    float frac;
  };
  auto shiftOf = [](float back) {
    const float fl = std::floor(-back);
    return Shift{std::int32_t(fl), -back - fl};
  };
  const bool fixed = !mapActive && r <= 2.0f;
  const Shift nearShift = shiftOf(r);
  const Shift farShift = shiftOf(float(ov) * r);
  for (std::int32_t k = begin; k < end; ++k) {
    std::int32_t ref = 0;
    for (std::int32_t c = 1; c < channelCount; ++c) {
      if (binTargets[std::size_t(c) * bins + std::size_t(k)].energy >
          binTargets[std::size_t(ref) * bins + std::size_t(k)].energy) {
        ref = c;
      }
    }
    SpectralBin* rb = spectralBins.data() + std::size_t(ref) * bins;
    const BinTarget* rt = binTargets.data() + std::size_t(ref) * bins;
    auto current = [&](float y) { return interpolate(y, binCount, [&](std::int32_t i) { return rb[i].current; }); };
    auto source = [&](std::int32_t m) { return binMap[std::size_t(m)].source; };
    // The value `back` bins below bin m's source.
    auto behind = [&](std::int32_t m, float back, const Shift& shift) {
      if (!fixed) return current(source(m) - back);
      const std::int32_t i = m + shift.whole;
      const ComplexF p = i >= 0 && i < binCount ? rb[i].current : ComplexF{};
      const ComplexF q = i + 1 >= 0 && i + 1 < binCount ? rb[i + 1].current : ComplexF{};
      return ComplexF{p.re + (q.re - p.re) * shift.frac, p.im + (q.im - p.im) * shift.frac};
    };
    // Bin k - 1 was settled by the previous turn of this loop, so every
    // bin waits on the one below it. Its term is added last, one product
    // after the others, which keeps that wait to a multiply and an add.
    ComplexF acc{};
    const bool lower = k >= 1;
    const bool upper = k <= binCount - 2;
    const float off1 = lower ? offset() : 0.0f;
    const ComplexF below = lower ? cmul(rt[k].value, cconj(behind(k, off1, nearShift))) : ComplexF{};
    if (k >= ov) acc = cmul(rb[k - ov].output, cmul(rt[k].value, cconj(behind(k, float(ov) * off1, farShift))));
    const float off2 = upper ? offset() : 0.0f;
    if (upper) acc = cadd(acc, cmul(rb[k + 1].output, cmul(behind(k + 1, off2, nearShift), cconj(rt[k + 1].value))));
    if (upper && k < binCount - ov) {
      acc = cadd(acc, cmul(rb[k + ov].output, cmul(behind(k + ov, float(ov) * off2, farShift), cconj(rt[k + ov].value))));
    }
    if (lower) acc = cadd(acc, cmul(rb[k - 1].output, below));
    auto settle = [](ComplexF sum, ComplexF fallback, float energy) {
      float d = norm2(sum);
      if (d <= 1e-15f) {
        sum = fallback;
        d = norm2(fallback) + 1e-15f;
      }
      const float g = std::sqrt(energy / d);
      return ComplexF{sum.re * g, sum.im * g};
    };
    rb[k].output = settle(acc, rt[k].value, rt[k].energy);
    for (std::int32_t c = 0; c < channelCount; ++c) {
      if (c == ref) continue;
      const BinTarget& t = binTargets[std::size_t(c) * bins + std::size_t(k)];
      const ComplexF accC = cmul(cmul(rb[k].output, t.value), cconj(rt[k].value));
      spectralBins[std::size_t(c) * bins + std::size_t(k)].output = settle(accC, t.value, t.energy);
    }
  }
}

}  // namespace qor::audio
