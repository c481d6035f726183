// Rebuilding the spectra of a block at a new pace. Playing analysed frames
// at another hop than they were taken at would turn every partial's phase by
// the wrong amount between frames, and the result warbles. So each bin here
// keeps the loudness the input has where it reads from, and its phase goes on
// turning at the rate the input's own two analyses show:
// - phaseAdvance turns the kept phases by what a bin turns in one hop;
// - identityEnergies (or, when pitch or a map moves bins, the frequency
//   map and envelope correction in frequency_map.cpp) says where each bin
//   reads and how loud it is;
// - timePrediction carries the last output forward by the input's change
//   and scales it to that loudness;
// - phaseLock pulls each bin towards its neighbours in the loudest channel
//   and has the other channels follow, so that a partial spread over
//   several bins, and the stereo picture, hold together.
//
// processSpectrumStep runs one of these pieces per call, so that a long
// block need not be done in one go and tests can look at the bins between
// pieces.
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
    if (s < kMapSteps) return mapStep(s);
    s -= kMapSteps;
  }
  if (envelopeActive) {
    if (s < kEnvelopeSteps) return envelopeStep(s);
    s -= kEnvelopeSteps;
  }
  if (s < k) return timePrediction(std::int32_t(s));
  s -= k;
  if (s < kLockSteps) return phaseLock(std::int32_t(s));
  s -= kLockSteps;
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

// Locks in two passes. The first takes, for every bin, the loudest
// channel and the products that do not wait on a settled bin: the terms of
// the bins above (still predictions) and the factors that the settled bins
// below are multiplied by. The second settles the bins in order; each waits
// on the one below it only for a complex multiply-add and the rescale.
void TimeStretcher::phaseLock(std::int32_t slice) {
  const std::int64_t slices = std::int64_t(kLockSteps);
  const std::int32_t begin = std::int32_t(std::int64_t(slice) * binCount / slices);
  const std::int32_t end = std::int32_t(std::int64_t(slice + 1) * binCount / slices);
  gatherLockTerms(begin, end);
  settleLockedBins(begin, end);
}

namespace {

// A shift back of a spectrum, split into a whole number of bins and the
// fraction between two bins.
struct Shift {
  std::int32_t whole;
  float frac;
};

Shift shiftOf(float back) {
  const float fl = std::floor(-back);
  return Shift{std::int32_t(fl), -back - fl};
}

// The value `shift` below bin m of one channel's bins (zero outside them).
ComplexF shifted(const SpectralBin* bins, std::int32_t count, std::int32_t m, Shift shift) {
  const std::int32_t i = m + shift.whole;
  const ComplexF p = i >= 0 && i < count ? bins[i].current : ComplexF{};
  const ComplexF q = i + 1 >= 0 && i + 1 < count ? bins[i + 1].current : ComplexF{};
  return ComplexF{p.re + (q.re - p.re) * shift.frac, p.im + (q.im - p.im) * shift.frac};
}

}  // namespace

std::int32_t TimeStretcher::loudestChannel(std::int32_t k) const {
  const std::size_t bins = std::size_t(binCount);
  std::int32_t ref = 0;
  for (std::int32_t c = 1; c < channelCount; ++c) {
    if (binTargets[std::size_t(c) * bins + std::size_t(k)].energy >
        binTargets[std::size_t(ref) * bins + std::size_t(k)].energy) {
      ref = c;
    }
  }
  return ref;
}

void TimeStretcher::gatherLockTerms(std::int32_t begin, std::int32_t end) {
  const float r = std::max(0.5f, timeRatio);
  if (!mapActive && r <= 2.0f) return gatherShiftedTerms(begin, end, r);
  const std::size_t bins = std::size_t(binCount);
  const std::int32_t ov = lockOverlap();
  auto offset = [&] { return r <= 2.0f ? r : (4.0f - r) + drawUniform() * (2.0f * r - 4.0f); };
  for (std::int32_t k = begin; k < end; ++k) {
    const std::int32_t ref = loudestChannel(k);
    const SpectralBin* rb = spectralBins.data() + std::size_t(ref) * bins;
    const BinTarget* rt = binTargets.data() + std::size_t(ref) * bins;
    // The value `back` bins below bin m's source.
    auto behind = [&](std::int32_t m, float back) {
      return interpolate(binMap[std::size_t(m)].source - back, binCount, [&](std::int32_t i) { return rb[i].current; });
    };
    LockTerms& t = lockTerms[std::size_t(k - begin)];
    t = LockTerms{};
    t.ref = ref;
    const bool lower = k >= 1;
    const bool upper = k <= binCount - 2;
    const float off1 = lower ? offset() : 0.0f;
    if (lower) t.below = cmul(rt[k].value, cconj(behind(k, off1)));
    if (k >= ov) t.far = cmul(rt[k].value, cconj(behind(k, float(ov) * off1)));
    const float off2 = upper ? offset() : 0.0f;
    if (upper) t.upNear = cmul(rb[k + 1].output, cmul(behind(k + 1, off2), cconj(rt[k + 1].value)));
    if (upper && k < binCount - ov) {
      t.upFar = cmul(rb[k + ov].output, cmul(behind(k + ov, float(ov) * off2), cconj(rt[k + ov].value)));
    }
  }
}

// Without a frequency map and without random offsets every bin looks the
// same distance `r` (and `ov` r) back. Bin m's factors of the bins below,
// value times the conjugate of the shifted value, are also (conjugated)
// the products that bin m - 1 and bin m - ov take from it, so each is made
// once per bin in the first loop. a conj(b) is the conjugate of b conj(a)
// to the bit, so the terms equal those made per bin.
void TimeStretcher::gatherShiftedTerms(std::int32_t begin, std::int32_t end, float r) {
  const std::size_t bins = std::size_t(binCount);
  const std::int32_t ov = lockOverlap();
  const Shift nearShift = shiftOf(r);
  const Shift farShift = shiftOf(float(ov) * r);
  const std::int32_t last = std::min(end + ov, binCount);
  auto termsOf = [&](std::int32_t channel, std::int32_t m) {
    const SpectralBin* cb = spectralBins.data() + std::size_t(channel) * bins;
    const ComplexF value = binTargets[std::size_t(channel) * bins + std::size_t(m)].value;
    return ShiftedTerms{cmul(value, cconj(shifted(cb, binCount, m, nearShift))),
                        cmul(value, cconj(shifted(cb, binCount, m, farShift))), channel};
  };
  for (std::int32_t m = begin; m < last; ++m) shiftedTerms[std::size_t(m - begin)] = termsOf(loudestChannel(m), m);
  // Bin m's terms as seen from a bin whose loudest channel is `channel`.
  auto termsFor = [&](std::int32_t channel, std::int32_t m) {
    const ShiftedTerms& own = shiftedTerms[std::size_t(m - begin)];
    return own.channel == channel ? own : termsOf(channel, m);
  };
  for (std::int32_t k = begin; k < end; ++k) {
    const ShiftedTerms& own = shiftedTerms[std::size_t(k - begin)];
    const SpectralBin* rb = spectralBins.data() + std::size_t(own.channel) * bins;
    LockTerms& t = lockTerms[std::size_t(k - begin)];
    t = LockTerms{};
    t.ref = own.channel;
    if (k >= 1) t.below = own.nearTerm;
    if (k >= ov) t.far = own.farTerm;
    if (k > binCount - 2) continue;
    t.upNear = cmul(rb[k + 1].output, cconj(termsFor(own.channel, k + 1).nearTerm));
    if (k < binCount - ov) t.upFar = cmul(rb[k + ov].output, cconj(termsFor(own.channel, k + ov).farTerm));
  }
}

void TimeStretcher::settleLockedBins(std::int32_t begin, std::int32_t end) {
  const std::size_t bins = std::size_t(binCount);
  const std::int32_t ov = lockOverlap();
  // Without a branch: which bins fall back to their own value follows the
  // signal and cannot be predicted.
  auto settle = [](ComplexF sum, ComplexF fallback, float energy) {
    const float d = norm2(sum);
    const bool faint = d <= 1e-15f;
    const ComplexF chosen{faint ? fallback.re : sum.re, faint ? fallback.im : sum.im};
    const float g = std::sqrt(energy / (faint ? norm2(fallback) + 1e-15f : d));
    return ComplexF{chosen.re * g, chosen.im * g};
  };
  // The bin below, settled in the previous turn, is kept in registers
  // while the loudest channel stays the same.
  std::int32_t lastRef = -1;
  ComplexF lastOut{};
  for (std::int32_t k = begin; k < end; ++k) {
    const LockTerms& t = lockTerms[std::size_t(k - begin)];
    SpectralBin* rb = spectralBins.data() + std::size_t(t.ref) * bins;
    const BinTarget* rt = binTargets.data() + std::size_t(t.ref) * bins;
    // Bin k - 1's term is added last, one product after the others.
    ComplexF acc{};
    if (k >= ov) acc = cmul(rb[k - ov].output, t.far);
    if (k <= binCount - 2) {
      acc = cadd(acc, t.upNear);
      if (k < binCount - ov) acc = cadd(acc, t.upFar);
    }
    if (k >= 1) acc = cadd(acc, cmul(t.ref == lastRef ? lastOut : rb[k - 1].output, t.below));
    const ComplexF out = settle(acc, rt[k].value, rt[k].energy);
    rb[k].output = out;
    lastRef = t.ref;
    lastOut = out;
    for (std::int32_t c = 0; c < channelCount; ++c) {
      if (c == t.ref) continue;
      const BinTarget& other = binTargets[std::size_t(c) * bins + std::size_t(k)];
      const ComplexF accC = cmul(cmul(out, other.value), cconj(rt[k].value));
      spectralBins[std::size_t(c) * bins + std::size_t(k)].output = settle(accC, other.value, other.energy);
    }
  }
}

std::int32_t TimeStretcher::lockOverlap() const {
  return std::int32_t(std::lround(float(stft.fftSize) / float(stft.intervalSamples)));
}

}  // namespace qor::audio
