// The transform of the time-stretcher: a real frame of even length N to N/2
// complex bins at half-bin frequencies (bin k is centred on (k + 1/2) / N
// cycles per sample) and back, unnormalised (inverse(forward(x)) = N x).
// The complex core of length N/2 = h m runs the power-of-two core over h
// and one mixed-radix stage over the odd factor m (dedicated butterflies
// for 3 and 5). Every table and buffer is sized by prepare; no transform allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/radix4_fft.h"

namespace qor::audio {

enum class FftStepKind : std::int32_t { Whole, Split, SubTransform, Twiddle, Combine3, Combine5, CombineAny };

struct FftStep {
  FftStepKind kind = FftStepKind::Whole;
  std::size_t offset = 0;
};

class FftPlan {
 public:
  void prepare(std::size_t size);
  // frame: N floats; bins: N/2 interleaved complex values.
  void forward(const float* frame, float* bins);
  void inverse(const float* bins, float* frame);

  std::size_t size() const { return size_; }
  std::size_t pow2Length() const { return pow2Length_; }
  std::size_t oddFactor() const { return oddFactor_; }
  const std::vector<FftStep>& steps() const { return steps_; }
  std::size_t foldTwiddleCount() const { return foldTwiddles_.size() / 2; }
  std::size_t packTwiddleCount() const { return packTwiddles_.size() / 2; }
  std::size_t workSlots() const { return signalBuffer_.size() / 2; }

 private:
  void runSteps(bool inverse, float* in, float* out);
  void fold(const float* zr, const float* zi, float* bins) const;
  void unfold(const float* bins, float* zr, float* zi) const;
  void subTransform(bool inverse, const float* inRe, const float* inIm, float* outRe, float* outIm);
  void splitByResidue(const float* x, float* out) const;
  void twiddleStage(bool inverse, float* re, float* im) const;
  void combine3(bool inverse, float* re, float* im) const;
  void combine5(bool inverse, float* re, float* im) const;
  void combineAny(bool inverse, float* re, float* im);

  std::size_t size_ = 0;
  Radix4Fft radix4_;
  std::size_t pow2Length_ = 1;
  std::size_t oddFactor_ = 0;
  std::vector<float> splitBuffer_;
  std::vector<float> stageTwiddlesRe_, stageTwiddlesIm_;
  std::vector<float> oddTwiddles_;  // interleaved, m entries when m >= 6
  std::vector<float> oddScratch_;   // split, m slots when m >= 6
  std::vector<FftStep> steps_;
  std::vector<float> spectrumBuffer_, signalBuffer_;
  std::vector<float> foldTwiddles_, packTwiddles_;  // interleaved
};

}  // namespace qor::audio
