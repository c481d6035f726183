// The power-of-two complex core of the stretcher's transform: iterative
// self-sorting passes (one radix-2 pass first when the length is an odd
// power of two, then radix-4) over split arrays, real and imaginary
// values apart, so that the butterflies run over contiguous runs the
// compiler turns into vector code. Each pass has its own table of the
// twiddles it uses, in the order it reads them. The inverse is the forward
// transform with the real and imaginary values swapped, unnormalised.
#pragma once

#include <cstddef>
#include <vector>

namespace qor::audio {

class Radix4Fft {
 public:
  void prepare(std::size_t length);
  // in and out must not overlap; the input is left as it was.
  void forward(const float* inRe, const float* inIm, float* outRe, float* outIm);
  void inverse(const float* inRe, const float* inIm, float* outRe, float* outIm) {
    forward(inIm, inRe, outIm, outRe);
  }

 private:
  struct Pass {
    std::size_t n = 0;      // the length of the sequences this pass makes
    std::size_t count = 0;  // how many, interleaved
    std::size_t twiddles = 0;  // where its table starts
  };

  std::size_t length_ = 0;
  std::vector<Pass> passes_;
  std::vector<float> twiddles_;
  std::vector<float> scratch_;  // split, length_ slots
};

}  // namespace qor::audio
