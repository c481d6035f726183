/*
 * Changes the duration of audio by rebuilding it from overlapping spectral blocks: input goes into
 * a ring, and every intervalSamples output frames a block is analysed, given new phases and added
 * to an output ring. process and flush share this path, through beginBlock, runBlock and
 * emitFrame, while writeFrames brings the input ring up to the frame each block needs. The rings,
 * framesSinceBlock and lastBlockInputFrame carry over between calls, so a stream may be cut into
 * calls of differing lengths. configure must come first, because it sizes every buffer the others
 * index. flush ends a stream, and reset prepares for an unrelated one.
 */
#include "engine/audio/time_stretcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace qor::audio {

namespace {

// The largest value passes every test against the interval, so the next output frame begins a
// block at once. beginBlock sets the counter to 0 before it is incremented, so it does not wrap.
constexpr std::uint64_t kNoBlock = ~std::uint64_t{0};

std::int32_t roundAway(float value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

TimeStretcher::TimeStretcher() { stft.fft.prepare(0); }

// The state is kept in 1 to 2147483646. Zero is replaced because a purely multiplicative generator
// never leaves it; seeds 0 and 2147483647 therefore both give state 1.
void TimeStretcher::seedRandom(std::uint64_t seed) {
  randomEngine = seed % 2147483647u;
  if (randomEngine == 0) randomEngine = 1;
}

void TimeStretcher::configure(std::int32_t channels, std::int32_t blockSamples, std::int32_t intervalSamples) {
  channelCount = channels;
  // This has to run first: the bin count that sizes the arrays below comes from the FFT size
  // chosen here.
  stft.configure(std::size_t(channels), std::size_t(blockSamples), std::size_t(intervalSamples));
  binCount = std::int32_t(stft.binCount);
  const std::size_t bins = std::size_t(channelCount) * std::size_t(binCount);
  // Entries lie channel after channel: bin k of channel c is at c * binCount + k.
  spectralBins.assign(bins, SpectralBin{});
  peaks.clear();
  peaks.reserve(std::size_t(binCount) / 2);
  summedEnergy.assign(std::size_t(binCount), 0.0f);
  smoothedEnergy.assign(std::size_t(binCount), 0.0f);
  binMap.assign(std::size_t(binCount), BinMapEntry{});
  binTargets.assign(bins, BinTarget{});
  framesSinceBlock = kNoBlock;
  newInputBlock = analysePrevious = mapActive = envelopeActive = false;
  timeRatio = 0.0f;
  envelope.resize(std::size_t(binCount) + 2);
  // Bin b (centred on (b + 1/2) / N cycles per sample) turns by
  // 2 pi (b + 1/2) interval / N over one interval.
  advancePhasors.resize(std::size_t(binCount));
  const double n = double(stft.fftSize);
  for (std::int32_t b = 0; b < binCount; ++b) {
    // With an interval of 1440 and N = 6144, bin 0 turns by about 0.736 radians and the highest
    // bin by about 720 full turns. The angle is taken in double so that the part within one turn
    // stays exact enough.
    const double angle = 2.0 * std::numbers::pi * (double(b) + 0.5) * double(intervalSamples) / n;
    advancePhasors[std::size_t(b)] = {float(std::cos(angle)), float(std::sin(angle))};
  }
  channelScratch.resize(std::size_t(blockSamples + intervalSamples));
  // The extra entry covers bin counts that kLockSteps does not divide evenly. A negative overlap
  // is clamped below, since as a size it would become huge.
  lockTerms.resize(std::size_t(binCount) / kLockSteps + 1);
  shiftedTerms.resize(std::size_t(binCount) / kLockSteps + 1 + std::size_t(std::max(lockOverlap(), 0)));
}

void TimeStretcher::setTransposeFactor(float factor, float limit) {
  pitchFactor = factor;
  tonalityLimit = limit > 0.0f ? limit : 1.0f;
  // A map set earlier would keep mapActive on in beginBlock even with a factor of 1, so it is
  // dropped here.
  frequencyMap = nullptr;
}

// The factor must not be zero, as its inverse is stored too. With followsMap, the envelope steps
// run whenever a map is active, even if the factor is 1.
void TimeStretcher::setEnvelopeFactor(float factor, bool followsMap) {
  envelopeFactor = factor;
  inverseEnvelopeFactor = 1.0f / factor;
  envelopeFollowsMap = followsMap;
}

// Forgets the spectra and the block timing but leaves both rings alone, so stored input remains
// available to the next block.
void TimeStretcher::clearBlockState() {
  framesSinceBlock = kNoBlock;
  newInputBlock = analysePrevious = mapActive = envelopeActive = false;
  timeRatio = 0.0f;
  std::fill(spectralBins.begin(), spectralBins.end(), SpectralBin{});
}

void TimeStretcher::reset() {
  stft.reset(0.1f);
  // With -1, a first block at input frame 0 has an advance of 1 and counts as new input; with 0 it
  // would skip its analysis.
  lastBlockInputFrame = -1;
  clearBlockState();
  silentInputFrames = 0;
  pitchEstimateSum = pitchEstimateWeight = 0.0f;
}

// `channels` must be at least channelCount, since processChannels takes that many pointers.
std::uint64_t TimeStretcher::process(std::uint32_t channels, std::uint64_t inputFrames, std::uint64_t outputFrames,
                                     const float* input, float* output) {
  // Planar copies in buffers kept between calls: a read allocates only
  // when it is longer than every read before it.
  planarInput.resize(std::size_t(channels) * inputFrames);
  // Zero filling keeps channels beyond channelCount silent, because nothing below writes them.
  planarOutput.assign(std::size_t(channels) * outputFrames, 0.0f);
  inputPointers.resize(channels);
  outputPointers.resize(channels);
  for (std::uint32_t c = 0; c < channels; ++c) {
    float* in = planarInput.data() + std::size_t(c) * inputFrames;
    for (std::uint64_t f = 0; f < inputFrames; ++f) in[f] = input[f * channels + c];
    inputPointers[c] = in;
    outputPointers[c] = planarOutput.data() + std::size_t(c) * outputFrames;
  }
  processChannels(inputPointers.data(), std::int32_t(inputFrames), outputPointers.data(), std::int32_t(outputFrames));
  for (std::uint64_t f = 0; f < outputFrames; ++f) {
    for (std::uint32_t c = 0; c < channels; ++c) output[f * channels + c] = outputPointers[c][f];
  }
  return outputFrames;
}

// Brings the ring up to input frame `upTo` of this call. A long jump stores only the newest block
// plus interval: from 0 to 10000 with 5760 and 1440, frames 2800 to 9999 are kept, which fits the
// ring of 7201.
void TimeStretcher::writeFrames(Cursor& cursor, std::int32_t upTo) {
  const std::int32_t count =
      std::min(upTo - cursor.written, std::int32_t(stft.blockSamples + stft.intervalSamples));
  if (count <= 0) {
    cursor.written = std::max(cursor.written, upTo);
    return;
  }
  const std::size_t length = stft.inputRingLength;
  // At position 5760 of 7201, 2000 frames split into 1441 up to the end of the ring and 559 from
  // its start.
  const std::size_t wrap = std::min(std::size_t(count), length - stft.inputPosition);
  for (std::int32_t c = 0; c < channelCount; ++c) {
    float* ring = stft.inputRing.data() + std::size_t(c) * length;
    const float* from = cursor.silence ? nullptr : cursor.inputs[c] + (upTo - count);
    for (std::size_t k = 0; k < std::size_t(count); ++k) {
      ring[k < wrap ? stft.inputPosition + k : k - wrap] = from == nullptr ? 0.0f : from[k];
    }
  }
  // Moved once, after the loop, because all channels write at the same position.
  stft.inputPosition = (stft.inputPosition + std::size_t(count)) % stft.inputRingLength;
  cursor.written = upTo;
}

void TimeStretcher::beginBlock(Cursor& cursor, std::int32_t p) {
  framesSinceBlock = 0;
  // At low speeds two blocks can land on the same input frame. The advance is then 0, and the
  // block reuses the spectra it already has.
  const std::int32_t advance = p - lastBlockInputFrame;
  lastBlockInputFrame = p;
  writeFrames(cursor, p);
  newInputBlock = advance > 0;
  mapActive = bool(frequencyMap) || !(pitchFactor == 1.0f);
  // Within one frame of the interval, the spectra of the last block stand in for the previous
  // ones. For 1440, advances of 1439 to 1441 save the second analysis.
  if (newInputBlock) analysePrevious = std::abs(advance - std::int32_t(stft.intervalSamples)) >= 2;
  envelopeActive = !(envelopeFactor == 1.0f) || (mapActive && envelopeFollowsMap);
  // At a speed of 0.4, blocks 1440 output frames apart advance 576 input frames, a ratio of 2.5.
  // The lower bound of 1 prevents division by zero.
  timeRatio = float(stft.intervalSamples) / float(std::max(advance, 1));
  // Two channels with new input, no map and no envelope take 3 + 1 + 0 + 2 + 8 = 14 steps.
  const std::uint64_t k = std::uint64_t(channelCount);
  // The phase advance per channel and the keeping of the input spectra on a
  // new input block; the energies (one step) or the map; the envelope; a
  // prediction per channel; the lock.
  spectralStepCount = (newInputBlock ? k + 1 : 0) + (mapActive ? kMapSteps : 1) +
                      (envelopeActive ? kEnvelopeSteps : 0) + k + kLockSteps;
  runBlock();
}

// Every step of a block, run in the output frame where the block begins.
void TimeStretcher::runBlock() {
  const std::size_t bins = std::size_t(binCount);
  auto copyFromSpectra = [&](ComplexF SpectralBin::*field) {
    for (std::int32_t c = 0; c < channelCount; ++c) {
      for (std::size_t k = 0; k < bins; ++k) {
        const float* v = &stft.spectra[(std::size_t(c) * bins + k) * 2];
        spectralBins[std::size_t(c) * bins + k].*field = {v[0], v[1]};
      }
    }
  };
  if (newInputBlock) {
    if (analysePrevious) {
      // The earlier spectra, one interval back, must be copied out before the next analysis, which
      // overwrites stft.spectra.
      for (std::size_t c = 0; c < stft.analysisChannels; ++c) stft.analyse(c, stft.intervalSamples);
      copyFromSpectra(&SpectralBin::previous);
    }
    for (std::size_t c = 0; c < stft.analysisChannels; ++c) stft.analyse(c, 0);
    copyFromSpectra(&SpectralBin::current);
  }
  for (std::uint64_t step = 0; step < spectralStepCount; ++step) processSpectrumStep(step);
  for (std::int32_t c = 0; c < channelCount; ++c) {
    for (std::size_t k = 0; k < bins; ++k) {
      const ComplexF& out = spectralBins[std::size_t(c) * bins + k].output;
      stft.spectra[(std::size_t(c) * bins + k) * 2] = out.re;
      stft.spectra[(std::size_t(c) * bins + k) * 2 + 1] = out.im;
    }
  }
  for (std::size_t c = 0; c < stft.synthesisChannels; ++c) stft.synthesise(c);
}

void TimeStretcher::emitFrame(float* const* outputs, std::int32_t frame) {
  const std::size_t o = stft.outputPosition;
  const std::size_t n = stft.blockSamples;
  for (std::int32_t c = 0; c < channelCount; ++c) {
    // Dividing by the summed window weights evens out the overlap of the blocks. The slot is then
    // emptied for later blocks, with a floor of 1e-30 instead of 0, so an unused slot yields 0 and
    // not NaN.
    outputs[c][frame] = stft.outputRing[std::size_t(c) * n + o] / stft.windowSum[o];
  }
  for (std::size_t c = 0; c < stft.synthesisChannels; ++c) stft.outputRing[c * n + o] = 0.0f;
  stft.windowSum[o] = 1e-30f;
  stft.outputPosition = o + 1 == n ? 0 : o + 1;
}

void TimeStretcher::runFrames(Cursor& cursor, std::int32_t inputFrames, float* const* outputs,
                              std::int32_t outputFrames) {
  // With no output frames the loop and its division are skipped and the input is just stored;
  // flush relies on this when it passes null outputs.
  for (std::int32_t i = 0; i < outputFrames; ++i) {
    if (framesSinceBlock >= stft.intervalSamples) {
      // For 720 frames in and 480 out, output frame 100 maps to input frame 150.
      const float at = float(i) * float(inputFrames) / float(outputFrames);
      beginBlock(cursor, roundAway(at));
    }
    ++framesSinceBlock;
    emitFrame(outputs, i);
  }
  writeFrames(cursor, inputFrames);
  // The next call counts its input from 0 again. A last block at frame 600 of 720 becomes -120, so
  // a block at the next frame 0 sees an advance of 120.
  lastBlockInputFrame -= inputFrames;
}

void TimeStretcher::processChannels(const float* const* inputs, std::int32_t inputFrames, float* const* outputs,
                                    std::int32_t outputFrames) {
  bool audible = false;
  if (channelCount > 0 && inputFrames > 0) {
    float energy = 0.0f;
    for (std::int32_t c = 0; c < channelCount; ++c) {
      for (std::int32_t f = 0; f < inputFrames; ++f) energy += inputs[c][f] * inputs[c][f];
    }
    // Written as a negation so that a NaN energy counts as audible.
    audible = !(energy < 1e-15f);
  }
  Cursor cursor{inputs, false, 0};
  if (audible) {
    silentInputFrames = 0;
    clearOnSilence = true;
  } else if (silentInputFrames < 2 * stft.blockSamples) {
    // Silence still runs through the stretcher for two block lengths, so the overlap of earlier
    // sound can play out before the shortcut below takes over.
    silentInputFrames += std::uint64_t(std::max(inputFrames, 0));
  } else {
    if (clearOnSilence) {
      clearOnSilence = false;
      clearBlockState();
    }
    for (std::int32_t c = 0; c < channelCount; ++c) {
      for (std::int32_t i = 0; i < outputFrames; ++i) {
        // The modulo repeats input that is shorter than the output; without input the output is
        // zero.
        outputs[c][i] = inputFrames <= 0 ? 0.0f : inputs[c][i % inputFrames];
      }
    }
    writeFrames(cursor, inputFrames);
    return;
  }
  runFrames(cursor, inputFrames, outputs, outputFrames);
}

// The caller keeps `flushing` and `framesLeft` between calls; the pair returned holds the frames
// written and whether any were.
std::pair<std::uint64_t, bool> TimeStretcher::flush(std::uint32_t channels, std::uint64_t outputFrames,
                                                    float* output, bool& flushing, std::uint64_t& framesLeft,
                                                    double speed) {
  if (!flushing) {
    flushing = true;
    // The padding moves the last real input from the end of the block to the peak of the analysis
    // window: 5760 - 2880 = 2880 frames.
    const std::int32_t pad = std::int32_t(stft.blockSamples) - std::int32_t(stft.analysisWindowPeak);
    if (pad > 0) {
      std::vector<std::vector<float>> silence(std::size_t(channelCount), std::vector<float>(std::size_t(pad), 0.0f));
      std::vector<const float*> ptrs;
      for (auto& s : silence) ptrs.push_back(s.data());
      processChannels(ptrs.data(), pad, nullptr, 0);
    }
    framesLeft = stft.synthesisWindowPeak;
  }
  const std::uint64_t c = std::min(framesLeft, outputFrames);
  if (c == 0) {
    reset();
    flushing = false;
    return {0, false};
  }
  std::vector<std::vector<float>> outs(std::size_t(channelCount), std::vector<float>(c, 0.0f));
  std::vector<float*> outPtrs;
  for (auto& o : outs) outPtrs.push_back(o.data());
  // All but the last interval is rendered by normal blocks on silent input. For c = 2880 that is
  // 1440 frames plus a tail of 1440; for c = 480, m is negative and the whole request is tail.
  const std::int32_t m = std::int32_t(c) - std::int32_t(stft.intervalSamples);
  if (m > 0) {
    // The silent input that m output frames consume: 2880 frames for m = 1440 at speed 2.
    const std::int32_t g = std::int32_t(float(speed) * float(m));
    Cursor cursor{nullptr, true, 0};
    if (silentInputFrames < 2 * stft.blockSamples) {
      silentInputFrames += std::uint64_t(std::max(g, 0));
      for (std::int32_t i = 0; i < m; ++i) {
        if (framesSinceBlock >= stft.intervalSamples) beginBlock(cursor, roundAway(float(i) * float(g) / float(m)));
        ++framesSinceBlock;
        emitFrame(outPtrs.data(), i);
      }
      writeFrames(cursor, g);
      lastBlockInputFrame -= g;
    } else {
      if (clearOnSilence) {
        clearOnSilence = false;
        clearBlockState();
      }
      writeFrames(cursor, g);
    }
  }
  const std::int32_t tail = std::min(std::int32_t(c), std::int32_t(stft.intervalSamples));
  drainTail(outPtrs.data(), std::max(m, 0), tail);
  stft.reset(0.1f);
  // `current` is kept, but the next block finds no phases from before the drain.
  for (SpectralBin& bin : spectralBins) bin.previous = bin.output = ComplexF{};
  for (std::uint64_t f = 0; f < c; ++f) {
    // Output channels beyond channelCount are not written here and keep their contents.
    for (std::uint32_t ch = 0; ch < channels && ch < std::uint32_t(channelCount); ++ch) {
      output[f * channels + ch] = outs[ch][f];
    }
  }
  framesLeft -= c;
  if (framesLeft == 0) {
    reset();
    flushing = false;
  }
  return {c, true};
}

// The last frames of a drain: the output minus its own continuation
// mirrored in time, after a running maximum over the window weights.
void TimeStretcher::drainTail(float* const* outputs, std::int32_t first, std::int32_t count) {
  const std::size_t n = stft.blockSamples;
  const std::size_t l = std::size_t(count);
  channelScratch.resize(l);
  // Past the last block the weights fall towards zero, and dividing by them would amplify the
  // tail. Weights of 0.9, 1.0, 0.4 and 1e-30 become 0.9, 1.0, 1.0 and 1.0.
  float running = 0.0f;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t s = (stft.outputPosition + j) % n;
    running = std::max(running, stft.windowSum[s]);
    stft.windowSum[s] = running;
  }
  auto at = [&](std::int32_t ch, std::size_t j) {
    const std::size_t s = (stft.outputPosition + j) % n;
    return stft.outputRing[std::size_t(ch) * n + s] / stft.windowSum[s];
  };
  for (std::int32_t ch = 0; ch < channelCount; ++ch) {
    for (std::size_t j = 0; j < l; ++j) outputs[ch][std::size_t(first) + j] = at(ch, j);
    for (std::size_t j = 0; j < l; ++j) channelScratch[j] = at(ch, l + j);
    // `count` is at least 1, as flush returns early when there is nothing to deliver.
    const std::size_t last = std::size_t(first) + l - 1;
    // For a tail a0 a1 a2 continued by a3 a4 a5, this leaves a0 - a5, a1 - a4 and a2 - a3.
    for (std::size_t j = 0; j < l; ++j) outputs[ch][last - j] -= channelScratch[j];
  }
}

}  // namespace qor::audio
