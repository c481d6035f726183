#include "engine/audio/radix4_fft.h"

#include <cmath>
#include <numbers>

#include "engine/audio/float4.h"

namespace qor::audio {

namespace {

struct Split {
  const float* re;
  const float* im;
};
struct SplitOut {
  float* re;
  float* im;
};

// One radix-4 butterfly on four twiddled inputs: y1 = b - i d, y3 = b + i d.
template <typename T>
struct Four {
  T re[4], im[4];
};
template <typename T>
inline Four<T> butterfly(const T (&tr)[4], const T (&ti)[4]) {
  const T ar = tr[0] + tr[2], ai = ti[0] + ti[2], br = tr[0] - tr[2], bi = ti[0] - ti[2];
  const T cr = tr[1] + tr[3], ci = ti[1] + ti[3], dr = tr[1] - tr[3], di = ti[1] - ti[3];
  return {{ar + cr, br + di, ar - cr, br - di}, {ai + ci, bi - dr, ai - ci, bi + dr}};
}

// Inputs 1..3 times their twiddles (re, im in w[2q - 2], w[2q - 1]).
template <typename T, typename W>
inline Four<T> twiddled(const T (&xr)[4], const T (&xi)[4], const W (&w)[6]) {
  T tr[4] = {xr[0]}, ti[4] = {xi[0]};
  for (int q = 1; q < 4; ++q) {
    tr[q] = xr[q] * w[2 * q - 2] - xi[q] * w[2 * q - 1];
    ti[q] = xr[q] * w[2 * q - 1] + xi[q] * w[2 * q - 2];
  }
  return butterfly(tr, ti);
}

// Two-point butterflies of `count` interleaved pairs.
void radix2(std::size_t count, Split in, SplitOut out) {
  std::size_t r = 0;
  for (; r + 4 <= count; r += 4) {
    const Float4 ar = load4(in.re + r), ai = load4(in.im + r), br = load4(in.re + count + r), bi = load4(in.im + count + r);
    store4(out.re + r, ar + br);
    store4(out.im + r, ai + bi);
    store4(out.re + count + r, ar - br);
    store4(out.im + count + r, ai - bi);
  }
  for (; r < count; ++r) {
    const float ar = in.re[r], ai = in.im[r], br = in.re[count + r], bi = in.im[count + r];
    out.re[r] = ar + br;
    out.im[r] = ai + bi;
    out.re[count + r] = ar - br;
    out.im[count + r] = ai - bi;
  }
}

// A pass over `count` interleaved sequences (a multiple of 4): for each of
// the n/4 twiddle sets a run of butterflies, four at a time. The table holds
// the six twiddle values of each set side by side.
void radix4Wide(std::size_t n, std::size_t count, const float* w, Split in, SplitOut out) {
  const std::size_t quarter = n / 4;
  const std::size_t step = quarter * count;
  for (std::size_t j = 0; j < quarter; ++j) {
    const float wj[6] = {w[6 * j], w[6 * j + 1], w[6 * j + 2], w[6 * j + 3], w[6 * j + 4], w[6 * j + 5]};
    const float* xr = in.re + 4 * j * count;
    const float* xi = in.im + 4 * j * count;
    float* yr = out.re + j * count;
    float* yi = out.im + j * count;
    for (std::size_t r = 0; r < count; r += 4) {
      const Float4 ar[4] = {load4(xr + r), load4(xr + count + r), load4(xr + 2 * count + r), load4(xr + 3 * count + r)};
      const Float4 ai[4] = {load4(xi + r), load4(xi + count + r), load4(xi + 2 * count + r), load4(xi + 3 * count + r)};
      // The first set's twiddles are all 1 (the whole of the first pass).
      const Four<Float4> y = j == 0 ? butterfly(ar, ai) : twiddled(ar, ai, wj);
      for (std::size_t q = 0; q < 4; ++q) {
        store4(yr + q * step + r, y.re[q]);
        store4(yi + q * step + r, y.im[q]);
      }
    }
  }
}

// Four consecutive groups of four, transposed: lane l of result q is
// element q of group l.
inline void transpose(const float* p, Float4 (&out)[4]) {
  const Float4 v0 = load4(p), v1 = load4(p + 4), v2 = load4(p + 8), v3 = load4(p + 12);
  const Float4 t0 = __builtin_shufflevector(v0, v1, 0, 4, 1, 5), t1 = __builtin_shufflevector(v0, v1, 2, 6, 3, 7);
  const Float4 t2 = __builtin_shufflevector(v2, v3, 0, 4, 1, 5), t3 = __builtin_shufflevector(v2, v3, 2, 6, 3, 7);
  out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  out[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The last pass: one sequence, its four inputs side by side; its table
// holds w1 re, w1 im, w2 re, ... in runs of n/4.
void radix4Last(std::size_t n, const float* w, Split in, SplitOut out) {
  const std::size_t quarter = n / 4;
  std::size_t j = 0;
  for (; j + 4 <= quarter; j += 4) {
    Float4 ar[4], ai[4];
    transpose(in.re + 4 * j, ar);
    transpose(in.im + 4 * j, ai);
    Float4 wj[6];
    for (std::size_t k = 0; k < 6; ++k) wj[k] = load4(w + k * quarter + j);
    const Four<Float4> y = twiddled(ar, ai, wj);
    for (std::size_t q = 0; q < 4; ++q) {
      store4(out.re + q * quarter + j, y.re[q]);
      store4(out.im + q * quarter + j, y.im[q]);
    }
  }
  for (; j < quarter; ++j) {
    const float ar[4] = {in.re[4 * j], in.re[4 * j + 1], in.re[4 * j + 2], in.re[4 * j + 3]};
    const float ai[4] = {in.im[4 * j], in.im[4 * j + 1], in.im[4 * j + 2], in.im[4 * j + 3]};
    float wj[6];
    for (std::size_t k = 0; k < 6; ++k) wj[k] = w[k * quarter + j];
    const Four<float> y = twiddled(ar, ai, wj);
    for (std::size_t q = 0; q < 4; ++q) {
      out.re[q * quarter + j] = y.re[q];
      out.im[q * quarter + j] = y.im[q];
    }
  }
}

}  // namespace

void Radix4Fft::prepare(std::size_t length) {
  length_ = length;
  passes_.clear();
  twiddles_.clear();
  scratch_.assign(length * 2, 0.0f);
  if (length < 2) return;
  std::size_t n = 1;
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < length) ++bits;
  if (bits % 2 == 1) {
    n = 2;
    passes_.push_back({2, length / 2, 0});
  }
  while (n < length) {
    n *= 4;
    const std::size_t quarter = n / 4;
    passes_.push_back({n, length / n, twiddles_.size()});
    twiddles_.resize(twiddles_.size() + 6 * quarter);
    float* w = twiddles_.data() + passes_.back().twiddles;
    const bool last = n == length;
    for (std::size_t q = 1; q <= 3; ++q) {
      for (std::size_t j = 0; j < quarter; ++j) {
        const double angle = -2.0 * std::numbers::pi * double(q * j) / double(n);
        const std::size_t re = last ? (2 * q - 2) * quarter + j : 6 * j + 2 * q - 2;
        const std::size_t im = last ? re + quarter : re + 1;
        w[re] = float(std::cos(angle));
        w[im] = float(std::sin(angle));
      }
    }
  }
}

void Radix4Fft::forward(const float* inRe, const float* inIm, float* outRe, float* outIm) {
  if (length_ == 1) {
    outRe[0] = inRe[0];
    outIm[0] = inIm[0];
  }
  if (passes_.empty()) return;
  // The buffers alternate so that the last pass writes to out.
  const SplitOut buffers[2] = {{outRe, outIm}, {scratch_.data(), scratch_.data() + length_}};
  Split from{inRe, inIm};
  for (std::size_t p = 0; p < passes_.size(); ++p) {
    const Pass& pass = passes_[p];
    const SplitOut to = buffers[(passes_.size() - 1 - p) % 2];
    if (pass.n == 2) {
      radix2(pass.count, from, to);
    } else if (pass.count == 1) {
      radix4Last(pass.n, twiddles_.data() + pass.twiddles, from, to);
    } else {
      radix4Wide(pass.n, pass.count, twiddles_.data() + pass.twiddles, from, to);
    }
    from = {to.re, to.im};
  }
}

}  // namespace qor::audio
