// Linear interpolation between sample rates, with an eighth-order
// Butterworth low-pass (four biquads) at 45 % of the lower rate: on the
// input before going down, on the output after going up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::audio {

class LinearResampler {
 public:
  LinearResampler(std::uint32_t inRate, std::uint32_t outRate, std::uint32_t channels);

  // Interleaved frames; returns (input frames consumed, output frames made).
  std::pair<std::size_t, std::size_t> process(const float* in, std::size_t inFrames, float* out,
                                              std::size_t outCapacity);
  // Input frames that make at least `outFrames` output frames.
  std::size_t requiredInput(std::size_t outFrames) const;
  void reset();

 private:
  struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // One sample through the section, which moves its two delays on.
    float step(float x, float& z0, float& z1) const {
      const float y = b0 * x + z0;
      z0 = b1 * x - a1 * y + z1;
      z1 = b2 * x - a2 * y;
      return y;
    }
  };
  static constexpr std::size_t kSections = 4;

  void filter(float* frames, std::size_t count);
  template <std::size_t C>
  static void wavefront(const Biquad* sections, float* frames, std::size_t count, std::size_t stride, float* z);
  static void steadyStereo(const Biquad* sections, float* frames, std::size_t f, std::size_t count,
                           float (&z0)[kSections][2], float (&z1)[kSections][2]);
  std::size_t interpolateStereo(const float* in, std::size_t inFrames, std::size_t& consumed, float* out,
                                std::size_t outCapacity);

  std::uint32_t inRate_, outRate_, channels_;
  double step_;
  double position_ = 0.0;  // between previous_ (0) and next_ (1)
  bool primed_ = false;
  std::vector<float> previous_, next_;
  std::array<Biquad, kSections> sections_{};
  std::vector<float> state_;  // per section and channel: two delays
  bool filterInput_ = false;
  bool filterOutput_ = false;
};

}  // namespace qor::audio
