// The per-sound time-stretcher: an STFT processor that changes the tempo of
// 32-bit float audio and keeps its pitch. The caller decides per call how
// many input frames go with how many output frames (their ratio is the
// playback speed); a block is analysed every interval of output frames at
// the input frame that corresponds in proportion, its spectrum is given the
// previous block's phases advanced by the input's phase change and locked
// to its neighbours, and it is overlap-added back. Long silence bypasses
// the transforms. flush drains the tail when the input has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/audio/stft.h"

namespace qor::audio {

struct ComplexF {
  float re = 0.0f;
  float im = 0.0f;
};

struct SpectralBin {
  ComplexF current;
  ComplexF previous;
  ComplexF output;
  float energy = 0.0f;
};

struct BinTarget {
  float energy = 0.0f;
  ComplexF value;
};

struct BinMapEntry {
  float source = 0.0f;
  float density = 0.0f;
};

// What the phase lock of one bin takes from its neighbours before the bins
// below it are settled: the factors of the settled terms (one bin and one
// overlap below) and the terms of the bins above.
struct LockTerms {
  ComplexF below;
  ComplexF far;
  ComplexF upNear;
  ComplexF upFar;
  std::int32_t ref = 0;  // the loudest channel of the bin
};

// One bin's factors of the bins below it, for a lock without a frequency
// map: its value times the conjugate of the value one shift (near) and one
// overlap of shifts (far) below, in one channel.
struct ShiftedTerms {
  ComplexF nearTerm;
  ComplexF farTerm;
  std::int32_t channel = 0;
};

struct SpectralPeak {
  float source = 0.0f;
  float target = 0.0f;
};

class TimeStretcher {
 public:
  TimeStretcher();

  void configure(std::int32_t channels, std::int32_t blockSamples, std::int32_t intervalSamples);
  void setTransposeFactor(float factor, float limit);
  void setEnvelopeFactor(float factor, bool followsMap);
  void setFixedEnvelopeWidth(float width) { fixedEnvelopeWidth = width; }
  // The generator of the phase offsets used below half speed; the sources
  // seed it from the sound so that the same scene sounds the same.
  void seedRandom(std::uint64_t seed);
  void reset();

  // Interleaved frames in and out; returns outputFrames.
  std::uint64_t process(std::uint32_t channels, std::uint64_t inputFrames, std::uint64_t outputFrames,
                        const float* input, float* output);
  void processChannels(const float* const* inputs, std::int32_t inputFrames, float* const* outputs,
                       std::int32_t outputFrames);
  // Output frames from where an input frame is read to where it sounds, at
  // `speed` input frames per output frame: the input ahead of the analysis
  // window's peak, then the synthesis window up to its peak.
  double outputLatency(double speed) const {
    return double(stft.blockSamples - stft.analysisWindowPeak) / speed + double(stft.synthesisWindowPeak);
  }
  // Drains the tail after the input ended: (frames delivered, whether any).
  std::pair<std::uint64_t, bool> flush(std::uint32_t channels, std::uint64_t outputFrames, float* output,
                                       bool& flushing, std::uint64_t& framesLeft, double speed);
  void processSpectrumStep(std::uint64_t step);
  // The steps of the frequency map, of the envelope correction and of the
  // phase lock (one slice of the bins each).
  static constexpr std::uint64_t kMapSteps = 5;
  static constexpr std::uint64_t kEnvelopeSteps = 3;
  static constexpr std::uint64_t kLockSteps = 8;

  std::uint64_t framesSinceBlock = ~std::uint64_t{0};
  bool newInputBlock = false;
  bool analysePrevious = false;
  bool mapActive = false;
  bool envelopeActive = false;
  float timeRatio = 0.0f;
  std::uint64_t silentInputFrames = 0;
  bool clearOnSilence = true;
  float pitchFactor = 1.0f;
  float tonalityLimit = 0.5f;
  std::function<float(float)> frequencyMap;
  bool envelopeFollowsMap = false;
  float envelopeFactor = 1.0f;
  float inverseEnvelopeFactor = 1.0f;
  Stft stft;
  std::vector<float> channelScratch;
  std::vector<float> planarInput, planarOutput;
  std::vector<const float*> inputPointers;
  std::vector<float*> outputPointers;
  std::int32_t channelCount = 0;
  std::int32_t binCount = 0;
  std::int32_t lastBlockInputFrame = -1;
  std::vector<SpectralBin> spectralBins;
  std::vector<SpectralPeak> peaks;
  std::vector<float> summedEnergy, smoothedEnergy;
  std::vector<BinMapEntry> binMap;
  std::vector<BinTarget> binTargets;
  std::vector<ComplexF> advancePhasors;  // per bin: its turn over one interval
  std::vector<LockTerms> lockTerms;        // one lock slice of the bins
  std::vector<ShiftedTerms> shiftedTerms;  // one lock slice and one overlap
  std::uint64_t randomEngine = 1;
  std::uint64_t spectralStepCount = 0;
  float smoothingState = 0.0f;
  float pitchEstimateSum = 0.0f;
  float pitchEstimateWeight = 0.0f;
  float envelopeWidth = 0.0f;
  std::vector<float> envelope;
  float fixedEnvelopeWidth = 0.0f;

 private:
  struct Cursor {
    const float* const* inputs = nullptr;
    bool silence = false;
    std::int32_t written = 0;
  };
  void writeFrames(Cursor& cursor, std::int32_t upTo);
  void clearBlockState();
  void beginBlock(Cursor& cursor, std::int32_t p);
  void runBlock();
  void emitFrame(float* const* outputs, std::int32_t frame);
  void runFrames(Cursor& cursor, std::int32_t inputFrames, float* const* outputs, std::int32_t outputFrames);
  void drainTail(float* const* outputs, std::int32_t first, std::int32_t count);
  float drawUniform();
  float pitchRule(float frequency) const;
  void phaseAdvance(std::int32_t channel);
  void identityEnergies();
  void timePrediction(std::int32_t channel);
  // Locks the phases of the bins of one slice (0 .. kLockSteps - 1) of the
  // spectrum.
  void phaseLock(std::int32_t slice);
  void gatherLockTerms(std::int32_t begin, std::int32_t end);
  void gatherShiftedTerms(std::int32_t begin, std::int32_t end, float r);
  std::int32_t loudestChannel(std::int32_t bin) const;
  void settleLockedBins(std::int32_t begin, std::int32_t end);
  // The blocks that overlap one block, rounded: how far the lock looks.
  std::int32_t lockOverlap() const;
  void mapStep(std::uint64_t step);
  void envelopeStep(std::uint64_t step);
  void estimateEnvelopeWidth();
  void buildBinMap();
};

}  // namespace qor::audio
