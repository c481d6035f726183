// Four lanes of floats in the compiler's vector extension, for the
// transform's loops over split arrays. Loads and stores go through memcpy,
// so no alignment is assumed.
#pragma once

#include <cstring>

namespace qor::audio {

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }
inline Float4 splat4(float x) { return Float4{x, x, x, x}; }
inline Float4 reverse4(Float4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// Eight interleaved floats (re, im, re, im, ...) as four re and four im.
inline void deinterleave4(const float* p, Float4& re, Float4& im) {
  const Float4 a = load4(p), b = load4(p + 4);
  re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
  im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
}
inline void interleave4(float* p, Float4 re, Float4 im) {
  store4(p, __builtin_shufflevector(re, im, 0, 4, 1, 5));
  store4(p + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
}

}  // namespace qor::audio
