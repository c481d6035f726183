/*
 * Turns a real frame into half-bin spectrum values and back by way of a complex core of half the
 * length. prepare factors that length, fills the twiddle tables and records a list of steps, which
 * runSteps replays in the same order for both directions. forward twiddles the packed frame, runs
 * the core and folds the result into bins; inverse unfolds, runs the core with conjugated factors
 * and takes the twiddles off again. Both directions write signalBuffer_ and spectrumBuffer_, so
 * one plan can run just one transform at a time, and prepare must come first.
 */
#include "engine/audio/fft_plan.h"

#include <cmath>
#include <numbers>

#include "engine/audio/float4.h"

namespace qor::audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// e^(i theta) with theta taken to float first; NaN components become 0.
void twiddle(double theta, float* out) {
  const float t = static_cast<float>(theta);
  float re = std::cos(t);
  float im = std::sin(t);
  if (std::isnan(re)) re = 0.0f;
  if (std::isnan(im)) im = 0.0f;
  // This tests the double angle after the zeroing above, so a non-finite angle gives NaN in both
  // parts. prepare(0) gets here: its fold angle divides by zero, and its single fold entry becomes
  // NaN, which no transform reads because both return early when g is 0.
  if (std::isnan(theta) || std::isinf(theta)) re = im = std::nanf("");
  out[0] = re;
  out[1] = im;
}

// Entry k is e^(-2 pi i k / period), stored as re, im.
void fillTable(std::vector<float>& table, std::size_t entries, std::size_t period) {
  table.assign(entries * 2, 0.0f);
  for (std::size_t k = 0; k < entries; ++k) {
    twiddle((double(k) * -kTwoPi) / double(period), &table[2 * k]);
  }
}

struct Complex {
  float re, im;
};
Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex conj(Complex a) { return {a.re, -a.im}; }
Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex scale(Complex a, float s) { return {a.re * s, a.im * s}; }
// i times a
Complex timesI(Complex a) { return {-a.im, a.re}; }

}  // namespace

void FftPlan::prepare(std::size_t size) {
  size_ = size;
  const std::size_t g = size / 2;
  std::size_t h = 1;
  std::size_t m = g;
  steps_.clear();
  oddTwiddles_.clear();
  oddScratch_.clear();
  if (size >= 2) {
    // Moves every factor of two from m to h, leaving m odd. Size 96 gives g = 48, so h = 16 and m
    // = 3; size 480 gives g = 240, so h = 16 and m = 15.
    while (m % 2 == 0 && m > 0) {
      h *= 2;
      m /= 2;
    }
    splitBuffer_.assign(g * 2, 0.0f);
    radix4_.prepare(h);
    stageTwiddlesRe_.assign(h * (m - 1), 0.0f);
    stageTwiddlesIm_.assign(h * (m - 1), 0.0f);
    for (std::size_t k = 0; k < h; ++k) {
      // The angle is -2 pi q k / (h m). Residue q = 0 would need only factors of 1, so its row is
      // left out and row q - 1 serves residue q. With h = 16 and m = 3, k = 4 and q = 2 give -pi /
      // 3 at index 20.
      for (std::size_t q = 1; q < m; ++q) {
        float w[2];
        twiddle(double(q) * ((double(k) * -kTwoPi) / double(h)) / double(m), w);
        stageTwiddlesRe_[k + h * (q - 1)] = w[0];
        stageTwiddlesIm_[k + h * (q - 1)] = w[1];
      }
    }
    // Without an odd factor the core goes straight from input to output and needs no split buffer.
    // Otherwise the order is fixed: split, one sub-transform per residue, twiddle, then combine.
    // For m = 3 and h = 16 the sub-transforms sit at offsets 0, 16 and 32.
    if (m == 1) {
      steps_.push_back({FftStepKind::Whole, 0});
    } else {
      steps_.push_back({FftStepKind::Split, 0});
      for (std::size_t q = 0; q < m; ++q) steps_.push_back({FftStepKind::SubTransform, q * h});
      steps_.push_back({FftStepKind::Twiddle, 0});
      steps_.push_back({m == 3 ? FftStepKind::Combine3 : m == 5 ? FftStepKind::Combine5 : FftStepKind::CombineAny, 0});
    }
    // Only combineAny reads these two. m is odd here, so the smallest factor that needs them is 7.
    if (m >= 6) {
      fillTable(oddTwiddles_, m, m);
      oddScratch_.assign(m * 2, 0.0f);
    }
  } else {
    radix4_.prepare(0);
    splitBuffer_.clear();
    stageTwiddlesRe_.clear();
    stageTwiddlesIm_.clear();
  }
  pow2Length_ = h;
  oddFactor_ = m;
  spectrumBuffer_.assign(g * 2, 0.0f);
  signalBuffer_.assign(g * 2, 0.0f);
  // The scalar loops of fold and unfold run up to and including k = g / 2, hence the extra entry:
  // size 32 has g = 16 and needs entries 0 to 8.
  const std::size_t folds = size / 4 + 1;
  foldTwiddles_.assign(folds * 2, 0.0f);
  for (std::size_t k = 0; k < folds; ++k) {
    // The extra -pi / 2 is a factor of -i. It takes the odd samples' spectrum out of the imaginary
    // part of the packed signal, so fold needs just one multiplication for both that and the
    // half-bin twiddle.
    twiddle((double(k) + 0.5) * (-kTwoPi / double(size)) - std::numbers::pi / 2.0, &foldTwiddles_[2 * k]);
  }
  fillTable(packTwiddles_, g, size == 0 ? 1 : size);
}

void FftPlan::subTransform(bool inverse, const float* inRe, const float* inIm, float* outRe, float* outIm) {
  if (inverse) {
    radix4_.inverse(inRe, inIm, outRe, outIm);
  } else {
    radix4_.forward(inRe, inIm, outRe, outIm);
  }
}

// x[m k + q] to out[q h + k]: the m interleaved sequences of length h apart.
void FftPlan::splitByResidue(const float* x, float* out) const {
  const std::size_t h = pow2Length_;
  const std::size_t m = oddFactor_;
  std::size_t k = 0;
  if (m == 3) {
    for (; k + 4 <= h; k += 4) {
      const Float4 a = load4(x + 3 * k), b = load4(x + 3 * k + 4), c = load4(x + 3 * k + 8);
      // Twelve inputs become one vector per residue: 0 3 6 9, then 1 4 7 10, then 2 5 8 11. Lanes
      // that a and b cannot supply hold fillers, which the shuffles with c replace.
      const Float4 t0 = __builtin_shufflevector(a, b, 0, 3, 6, 7);
      const Float4 t1 = __builtin_shufflevector(a, b, 1, 4, 7, 0);
      const Float4 t2 = __builtin_shufflevector(a, b, 2, 5, 0, 1);
      store4(out + k, __builtin_shufflevector(t0, c, 0, 1, 2, 5));
      store4(out + h + k, __builtin_shufflevector(t1, c, 0, 1, 2, 6));
      store4(out + 2 * h + k, __builtin_shufflevector(t2, c, 0, 1, 4, 7));
    }
  }
  for (; k < h; ++k) {
    for (std::size_t q = 0; q < m; ++q) out[q * h + k] = x[m * k + q];
  }
}

// The caller passes pointers to the block of residue 1, as the table has no row for residue 0.
// Data and table then share one layout, so a single flat loop covers all m - 1 blocks.
void FftPlan::twiddleStage(bool inverse, float* re, float* im) const {
  const std::size_t count = pow2Length_ * (oddFactor_ - 1);
  const Float4 sign = splat4(inverse ? -1.0f : 1.0f);
  const float* wRe = stageTwiddlesRe_.data();
  const float* wIm = stageTwiddlesIm_.data();
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const Float4 wr = load4(wRe + i), wi = load4(wIm + i) * sign, xr = load4(re + i), xi = load4(im + i);
    store4(re + i, xr * wr - xi * wi);
    store4(im + i, xr * wi + xi * wr);
  }
  for (; i < count; ++i) {
    Complex w{wRe[i], wIm[i]};
    if (inverse) w = conj(w);
    const Complex v = mul({re[i], im[i]}, w);
    re[i] = v.re;
    im[i] = v.im;
  }
}

void FftPlan::combine3(bool inverse, float* re, float* im) const {
  const std::size_t h = pow2Length_;
  const float s = inverse ? -0.8660254f : 0.8660254f;
  // The three outputs of x0, x1, x2 with p = x1 + x2, d = x1 - x2 and
  // rot = s i d: x0 + p, x0 - p / 2 - rot, x0 - p / 2 + rot.
  auto butterfly = [s](auto x0r, auto x0i, auto x1r, auto x1i, auto x2r, auto x2i, auto* yr, auto* yi) {
    const auto pr = x1r + x2r, pi = x1i + x2i, dr = x1r - x2r, di = x1i - x2i;
    const auto br = x0r - 0.5f * pr, bi = x0i - 0.5f * pi;
    const auto rr = -di * s, ri = dr * s;
    yr[0] = x0r + pr;
    yi[0] = x0i + pi;
    yr[1] = br - rr;
    yi[1] = bi - ri;
    yr[2] = br + rr;
    yi[2] = bi + ri;
  };
  std::size_t k = 0;
  for (; k + 4 <= h; k += 4) {
    Float4 yr[3], yi[3];
    butterfly(load4(re + k), load4(im + k), load4(re + k + h), load4(im + k + h), load4(re + k + 2 * h),
              load4(im + k + 2 * h), yr, yi);
    for (std::size_t q = 0; q < 3; ++q) {
      store4(re + k + q * h, yr[q]);
      store4(im + k + q * h, yi[q]);
    }
  }
  // h is a power of two, so this loop has work only when h is 1 or 2.
  for (; k < h; ++k) {
    float yr[3], yi[3];
    butterfly(re[k], im[k], re[k + h], im[k + h], re[k + 2 * h], im[k + 2 * h], yr, yi);
    for (std::size_t q = 0; q < 3; ++q) {
      re[k + q * h] = yr[q];
      im[k + q * h] = yi[q];
    }
  }
}

void FftPlan::combine5(bool inverse, float* re, float* im) const {
  const std::size_t h = pow2Length_;
  const float sign = inverse ? -1.0f : 1.0f;
  // The cosines and sines of 72 and 144 degrees. Flipping both sines conjugates every factor,
  // which is all the inverse needs.
  const float c1 = 0.309017f, c2 = -0.809017f, s1 = 0.95105654f * sign, s2 = 0.58778524f * sign;
  for (std::size_t k = 0; k < h; ++k) {
    Complex x[5];
    for (std::size_t q = 0; q < 5; ++q) x[q] = {re[k + q * h], im[k + q * h]};
    const Complex p1 = add(x[1], x[4]), d1 = sub(x[1], x[4]), p2 = add(x[2], x[3]), d2 = sub(x[2], x[3]);
    const Complex b1 = add(x[0], add(scale(p1, c1), scale(p2, c2)));
    const Complex b2 = add(x[0], add(scale(p1, c2), scale(p2, c1)));
    const Complex r1 = timesI(add(scale(d1, s1), scale(d2, s2)));
    const Complex r2 = timesI(sub(scale(d1, s2), scale(d2, s1)));
    // Outputs 1 and 4 share b1 and differ only in the sign of r1; outputs 2 and 3 do the same with
    // b2 and r2.
    const Complex y[5] = {add(x[0], add(p1, p2)), sub(b1, r1), sub(b2, r2), add(b2, r2), add(b1, r1)};
    for (std::size_t q = 0; q < 5; ++q) {
      re[k + q * h] = y[q].re;
      im[k + q * h] = y[q].im;
    }
  }
}

// A direct sum over the odd factor, costing about m * m products for each of the h columns. The
// column is copied to scratch first because each output overwrites a slot that later outputs still
// need as input.
void FftPlan::combineAny(bool inverse, float* re, float* im) {
  const std::size_t h = pow2Length_;
  const std::size_t m = oddFactor_;
  float* sRe = oddScratch_.data();
  float* sIm = sRe + m;
  for (std::size_t k = 0; k < h; ++k) {
    for (std::size_t q = 0; q < m; ++q) {
      sRe[q] = re[k + q * h];
      sIm[q] = im[k + q * h];
    }
    for (std::size_t r = 0; r < m; ++r) {
      Complex y{sRe[0], sIm[0]};
      for (std::size_t q = 1; q < m; ++q) {
        // The factors repeat with period m, so the product is reduced to stay inside the table: m
        // = 7, q = 4 and r = 5 give 20 and use entry 6.
        const std::size_t at = (q * r) % m;
        Complex v{oddTwiddles_[2 * at], oddTwiddles_[2 * at + 1]};
        if (inverse) v = conj(v);
        y = add(y, r == 0 ? Complex{sRe[q], sIm[q]} : mul({sRe[q], sIm[q]}, v));
      }
      re[k + r * h] = y.re;
      im[k + r * h] = y.im;
    }
  }
}

// Both arrays hold g real parts followed by g imaginary parts. The input is left unchanged: the
// split goes to splitBuffer_, the sub-transforms write to out, and the twiddle and combine steps
// work in place there. in and out must be separate buffers.
void FftPlan::runSteps(bool inverse, float* in, float* out) {
  const std::size_t g = size_ / 2;
  const std::size_t h = pow2Length_;
  float* inRe = in;
  float* inIm = in + g;
  float* outRe = out;
  float* outIm = out + g;
  float* splitRe = splitBuffer_.data();
  float* splitIm = splitRe + g;
  for (const FftStep& step : steps_) {
    switch (step.kind) {
      case FftStepKind::Whole:
        subTransform(inverse, inRe, inIm, outRe, outIm);
        break;
      case FftStepKind::Split:
        splitByResidue(inRe, splitRe);
        splitByResidue(inIm, splitIm);
        break;
      case FftStepKind::SubTransform:
        subTransform(inverse, splitRe + step.offset, splitIm + step.offset, outRe + step.offset, outIm + step.offset);
        break;
      case FftStepKind::Twiddle:
        twiddleStage(inverse, outRe + h, outIm + h);
        break;
      case FftStepKind::Combine3:
        combine3(inverse, outRe, outIm);
        break;
      case FftStepKind::Combine5:
        combine5(inverse, outRe, outIm);
        break;
      case FftStepKind::CombineAny:
        combineAny(inverse, outRe, outIm);
        break;
    }
  }
}

namespace {

// x times w (or times conj(w) when `conjugate`), w interleaved; x split,
// y interleaved.
void twiddleRun(std::size_t count, const float* w, bool conjugate, const float* xr, const float* xi, float* y) {
  const float sign = conjugate ? -1.0f : 1.0f;
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    Float4 wr, wi;
    deinterleave4(w + 2 * k, wr, wi);
    wi *= sign;
    const Float4 ar = load4(xr + k), ai = load4(xi + k);
    const Float4 vr = ar * wr - ai * wi, vi = ar * wi + ai * wr;
    interleave4(y + 2 * k, vr, vi);
  }
  for (; k < count; ++k) {
    const Complex v = mul({xr[k], xi[k]}, {w[2 * k], sign * w[2 * k + 1]});
    y[2 * k] = v.re;
    y[2 * k + 1] = v.im;
  }
}

}  // namespace

// The spectrum of the packed complex signal z (split) into the half-bin
// bins (interleaved): bins k and g - 1 - k come from z at the same two
// places. Four k at a time while the two runs stay apart, then one by one.
void FftPlan::fold(const float* zr, const float* zi, float* bins) const {
  const std::size_t g = size_ / 2;
  const float* f = foldTwiddles_.data();
  std::size_t k = 0;
  // The runs k to k + 3 and g - 4 - k to g - 1 - k are disjoint exactly while 2k + 7 < g. For g =
  // 16 this handles k = 0 and k = 4.
  for (; 2 * k + 7 < g; k += 4) {
    const std::size_t j = g - 4 - k;  // the lowest of the four mirrored bins
    Float4 fr, fi;
    deinterleave4(f + 2 * k, fr, fi);
    const Float4 kr = load4(zr + k), ki = load4(zi + k);
    // Reversing the lanes lines each mirrored value up with its partner, and negating the
    // imaginary part conjugates it.
    const Float4 jr = reverse4(load4(zr + j)), ji = -reverse4(load4(zi + j));
    const Float4 ar = (kr + jr) * 0.5f, ai = (ki + ji) * 0.5f, dr = (kr - jr) * 0.5f, di = (ki - ji) * 0.5f;
    const Float4 br = dr * fr - di * fi, bi = dr * fi + di * fr;
    interleave4(bins + 2 * k, ar + br, ai + bi);
    interleave4(bins + 2 * j, reverse4(ar - br), reverse4(bi - ai));
  }
  // For an even g the last pass revisits the middle pair with its roles swapped: g = 16 ends with
  // k = 8 and j = 7. For an odd g the middle bin is its own mirror. The revisit must read
  // unmodified input, so fold cannot work in place.
  for (; k <= g / 2; ++k) {
    const std::size_t j = g - 1 - k;
    const Complex zk{zr[k], zi[k]};
    const Complex zj = conj({zr[j], zi[j]});
    const Complex a = scale(add(zk, zj), 0.5f);
    const Complex b = mul(scale(sub(zk, zj), 0.5f), {f[2 * k], f[2 * k + 1]});
    const Complex xk = add(a, b);
    const Complex xj = conj(sub(a, b));
    bins[2 * k] = xk.re;
    bins[2 * k + 1] = xk.im;
    bins[2 * j] = xj.re;
    bins[2 * j + 1] = xj.im;
  }
}

// The inverse of fold, unscaled: bins (interleaved) to z (split).
void FftPlan::unfold(const float* bins, float* zr, float* zi) const {
  const std::size_t g = size_ / 2;
  const float* f = foldTwiddles_.data();
  std::size_t t = 0;
  for (; 2 * t + 7 < g; t += 4) {
    const std::size_t w = g - 4 - t;
    Float4 fr, fi, tr, ti, wr, wi;
    deinterleave4(f + 2 * t, fr, fi);
    deinterleave4(bins + 2 * t, tr, ti);
    deinterleave4(bins + 2 * w, wr, wi);
    wr = reverse4(wr);
    wi = -reverse4(wi);
    // Leaving out fold's two halvings gives twice z. With the factor g from the unscaled core,
    // this makes up the N = 2g of a round trip.
    const Float4 er = tr + wr, ei = ti + wi, sr = tr - wr, si = ti - wi;
    const Float4 dr = sr * fr + si * fi, di = si * fr - sr * fi;
    store4(zr + t, er + dr);
    store4(zi + t, ei + di);
    store4(zr + w, reverse4(er - dr));
    store4(zi + w, reverse4(di - ei));
  }
  for (; t <= g / 2; ++t) {
    const std::size_t w = g - 1 - t;
    const Complex xt{bins[2 * t], bins[2 * t + 1]};
    const Complex xw = conj({bins[2 * w], bins[2 * w + 1]});
    const Complex e = add(xt, xw);
    const Complex d = mul(sub(xt, xw), conj({f[2 * t], f[2 * t + 1]}));
    const Complex st = add(e, d);
    const Complex sw = conj(sub(e, d));
    zr[t] = st.re;
    zi[t] = st.im;
    zr[w] = sw.re;
    zi[w] = sw.im;
  }
}

// Even samples act as real parts and odd samples as imaginary parts. The factor e^(-2 pi i k / N)
// moves the core's bins up by half a bin, which is why bin k mirrors g - 1 - k and no bin needs
// separate handling. A size below 2 leaves bins untouched.
void FftPlan::forward(const float* frame, float* bins) {
  const std::size_t g = size_ / 2;
  if (g == 0) return;
  float* sig = signalBuffer_.data();
  // The frame's pairs, deinterleaved, times the pack twiddles.
  std::size_t k = 0;
  const float* p = packTwiddles_.data();
  for (; k + 4 <= g; k += 4) {
    Float4 xr, xi, wr, wi;
    deinterleave4(frame + 2 * k, xr, xi);
    deinterleave4(p + 2 * k, wr, wi);
    store4(sig + k, xr * wr - xi * wi);
    store4(sig + g + k, xr * wi + xi * wr);
  }
  for (; k < g; ++k) {
    const Complex v = mul({frame[2 * k], frame[2 * k + 1]}, {p[2 * k], p[2 * k + 1]});
    sig[k] = v.re;
    sig[g + k] = v.im;
  }
  runSteps(false, sig, spectrumBuffer_.data());
  fold(spectrumBuffer_.data(), spectrumBuffer_.data() + g, bins);
}

void FftPlan::inverse(const float* bins, float* frame) {
  const std::size_t g = size_ / 2;
  if (g == 0) return;
  float* spectrum = spectrumBuffer_.data();
  unfold(bins, spectrum, spectrum + g);
  runSteps(true, spectrum, signalBuffer_.data());
  const float* sig = signalBuffer_.data();
  // Conjugated pack twiddles undo the half-bin shift, and interleaving puts the pairs back as
  // consecutive samples.
  twiddleRun(g, packTwiddles_.data(), true, sig, sig + g, frame);
}

}  // namespace qor::audio
