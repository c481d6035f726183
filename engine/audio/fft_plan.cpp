#include "engine/audio/fft_plan.h"

#include <cmath>
#include <numbers>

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
  if (std::isnan(theta) || std::isinf(theta)) re = im = std::nanf("");
  out[0] = re;
  out[1] = im;
}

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

void Radix4Fft::prepare(std::size_t length) {
  length_ = length;
  fillTable(twiddles_, length * 3 / 4, length == 0 ? 1 : length);
  scratch_.assign(length * 2, 0.0f);
}

void Radix4Fft::pass(bool inverse, std::size_t n, std::size_t count, const float* inRe, const float* inIm,
                     float* outRe, float* outIm) const {
  if (n < 4) return;
  const std::size_t stride = length_ / n;
  const std::size_t quarter = n / 4;
  for (std::size_t j = 0; j < quarter; ++j) {
    Complex w[4] = {{1, 0},
                    {twiddles_[2 * (j * stride)], twiddles_[2 * (j * stride) + 1]},
                    {twiddles_[2 * (2 * j * stride)], twiddles_[2 * (2 * j * stride) + 1]},
                    {twiddles_[2 * (3 * j * stride)], twiddles_[2 * (3 * j * stride) + 1]}};
    if (inverse) {
      for (auto& v : w) v = conj(v);
    }
    if (count == 1) {
      // The last pass: one sequence, its four inputs side by side.
      const Complex t0{inRe[4 * j], inIm[4 * j]};
      const Complex t1 = mul({inRe[4 * j + 1], inIm[4 * j + 1]}, w[1]);
      const Complex t2 = mul({inRe[4 * j + 2], inIm[4 * j + 2]}, w[2]);
      const Complex t3 = mul({inRe[4 * j + 3], inIm[4 * j + 3]}, w[3]);
      const Complex a = add(t0, t2), b = sub(t0, t2), c = add(t1, t3), id = timesI(sub(t1, t3));
      outRe[j] = a.re + c.re;
      outIm[j] = a.im + c.im;
      const Complex y1 = inverse ? add(b, id) : sub(b, id);
      const Complex y3 = inverse ? sub(b, id) : add(b, id);
      outRe[quarter + j] = y1.re;
      outIm[quarter + j] = y1.im;
      outRe[2 * quarter + j] = a.re - c.re;
      outIm[2 * quarter + j] = a.im - c.im;
      outRe[3 * quarter + j] = y3.re;
      outIm[3 * quarter + j] = y3.im;
      continue;
    }
    for (std::size_t r = 0; r < count; ++r) {
      Complex t[4];
      for (std::size_t q = 0; q < 4; ++q) {
        const std::size_t at = (4 * j + q) * count + r;
        t[q] = mul({inRe[at], inIm[at]}, w[q]);
      }
      const Complex a = add(t[0], t[2]);
      const Complex b = sub(t[0], t[2]);
      const Complex c = add(t[1], t[3]);
      const Complex d = sub(t[1], t[3]);
      const Complex id = timesI(d);
      const Complex y[4] = {add(a, c), inverse ? add(b, id) : sub(b, id), sub(a, c), inverse ? sub(b, id) : add(b, id)};
      for (std::size_t q = 0; q < 4; ++q) {
        const std::size_t at = (q * quarter + j) * count + r;
        outRe[at] = y[q].re;
        outIm[at] = y[q].im;
      }
    }
  }
}

void Radix4Fft::transform(bool inverse, std::size_t n, std::size_t count, const float* inRe, const float* inIm,
                          float* outRe, float* outIm, float* scratchRe, float* scratchIm) const {
  if (n >= 8) {
    transform(inverse, n / 4, count * 4, inRe, inIm, scratchRe, scratchIm, outRe, outIm);
    pass(inverse, n, count, scratchRe, scratchIm, outRe, outIm);
  } else if (n == 4) {
    pass(inverse, 4, count, inRe, inIm, outRe, outIm);
  } else {
    for (std::size_t r = 0; r < count; ++r) {
      const float aRe = inRe[r], aIm = inIm[r], bRe = inRe[count + r], bIm = inIm[count + r];
      outRe[r] = aRe + bRe;
      outIm[r] = aIm + bIm;
      outRe[count + r] = aRe - bRe;
      outIm[count + r] = aIm - bIm;
    }
  }
}

void Radix4Fft::forward(std::size_t n, std::size_t count, const float* inRe, const float* inIm, float* outRe,
                        float* outIm, float* scratchRe, float* scratchIm) const {
  transform(false, n, count, inRe, inIm, outRe, outIm, scratchRe, scratchIm);
}

void Radix4Fft::inverse(std::size_t n, std::size_t count, const float* inRe, const float* inIm, float* outRe,
                        float* outIm, float* scratchRe, float* scratchIm) const {
  transform(true, n, count, inRe, inIm, outRe, outIm, scratchRe, scratchIm);
}

void FftPlan::prepare(std::size_t size) {
  size_ = size;
  const std::size_t g = size / 2;
  std::size_t h = 1;
  std::size_t m = g;
  steps_.clear();
  oddTwiddles_.clear();
  oddScratch_.clear();
  if (size >= 2) {
    while (m % 2 == 0 && m > 0) {
      h *= 2;
      m /= 2;
    }
    splitBuffer_.assign(g * 2, 0.0f);
    radix4_.prepare(h);
    stageTwiddlesRe_.assign(h * (m - 1), 0.0f);
    stageTwiddlesIm_.assign(h * (m - 1), 0.0f);
    for (std::size_t k = 0; k < h; ++k) {
      for (std::size_t q = 1; q < m; ++q) {
        float w[2];
        twiddle(double(q) * ((double(k) * -kTwoPi) / double(h)) / double(m), w);
        stageTwiddlesRe_[k + h * (q - 1)] = w[0];
        stageTwiddlesIm_[k + h * (q - 1)] = w[1];
      }
    }
    if (m == 1) {
      steps_.push_back({FftStepKind::Whole, 0});
    } else {
      steps_.push_back({FftStepKind::Split, 0});
      for (std::size_t q = 0; q < m; ++q) steps_.push_back({FftStepKind::SubTransform, q * h});
      steps_.push_back({FftStepKind::Twiddle, 0});
      steps_.push_back({m == 3 ? FftStepKind::Combine3 : m == 5 ? FftStepKind::Combine5 : FftStepKind::CombineAny, 0});
    }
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
  const std::size_t folds = size / 4 + 1;
  foldTwiddles_.assign(folds * 2, 0.0f);
  for (std::size_t k = 0; k < folds; ++k) {
    twiddle((double(k) + 0.5) * (-kTwoPi / double(size)) - std::numbers::pi / 2.0, &foldTwiddles_[2 * k]);
  }
  fillTable(packTwiddles_, g, size == 0 ? 1 : size);
}

void FftPlan::subTransform(bool inverse, const float* inRe, const float* inIm, float* outRe, float* outIm) {
  const std::size_t h = pow2Length_;
  if (h == 1) {
    outRe[0] = inRe[0];
    outIm[0] = inIm[0];
    return;
  }
  float* scratch = radix4_.scratch();
  if (inverse) {
    radix4_.inverse(h, 1, inRe, inIm, outRe, outIm, scratch, scratch + h);
  } else {
    radix4_.forward(h, 1, inRe, inIm, outRe, outIm, scratch, scratch + h);
  }
}

void FftPlan::combine(bool inverse, FftStepKind kind, float* re, float* im) {
  const std::size_t h = pow2Length_;
  const std::size_t m = oddFactor_;
  const float sign = inverse ? -1.0f : 1.0f;
  for (std::size_t k = 0; k < h; ++k) {
    if (kind == FftStepKind::Combine3) {
      const Complex x0{re[k], im[k]}, x1{re[k + h], im[k + h]}, x2{re[k + 2 * h], im[k + 2 * h]};
      const Complex p = add(x1, x2), d = sub(x1, x2);
      const Complex base = sub(x0, scale(p, 0.5f));
      const Complex rot = scale(timesI(d), 0.8660254f * sign);
      const Complex y[3] = {add(x0, p), sub(base, rot), add(base, rot)};
      for (std::size_t q = 0; q < 3; ++q) {
        re[k + q * h] = y[q].re;
        im[k + q * h] = y[q].im;
      }
    } else if (kind == FftStepKind::Combine5) {
      Complex x[5];
      for (std::size_t q = 0; q < 5; ++q) x[q] = {re[k + q * h], im[k + q * h]};
      const float c1 = 0.309017f, c2 = -0.809017f, s1 = 0.95105654f, s2 = 0.58778524f;
      const Complex p1 = add(x[1], x[4]), d1 = sub(x[1], x[4]), p2 = add(x[2], x[3]), d2 = sub(x[2], x[3]);
      const Complex b1 = add(x[0], add(scale(p1, c1), scale(p2, c2)));
      const Complex b2 = add(x[0], add(scale(p1, c2), scale(p2, c1)));
      const Complex r1 = scale(timesI(add(scale(d1, s1), scale(d2, s2))), sign);
      const Complex r2 = scale(timesI(sub(scale(d1, s2), scale(d2, s1))), sign);
      const Complex y[5] = {add(x[0], add(p1, p2)), sub(b1, r1), sub(b2, r2), add(b2, r2), add(b1, r1)};
      for (std::size_t q = 0; q < 5; ++q) {
        re[k + q * h] = y[q].re;
        im[k + q * h] = y[q].im;
      }
    } else {
      float* sRe = oddScratch_.data();
      float* sIm = sRe + m;
      for (std::size_t q = 0; q < m; ++q) {
        sRe[q] = re[k + q * h];
        sIm[q] = im[k + q * h];
      }
      for (std::size_t r = 0; r < m; ++r) {
        Complex y{sRe[0], sIm[0]};
        for (std::size_t q = 1; q < m; ++q) {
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
}

void FftPlan::runSteps(bool inverse, float* in, float* out) {
  const std::size_t g = size_ / 2;
  const std::size_t h = pow2Length_;
  const std::size_t m = oddFactor_;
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
        for (std::size_t q = 0; q < m; ++q) {
          for (std::size_t k = 0; k < h; ++k) {
            splitRe[q * h + k] = inRe[m * k + q];
            splitIm[q * h + k] = inIm[m * k + q];
          }
        }
        break;
      case FftStepKind::SubTransform:
        subTransform(inverse, splitRe + step.offset, splitIm + step.offset, outRe + step.offset, outIm + step.offset);
        break;
      case FftStepKind::Twiddle:
        for (std::size_t i = 0; i < h * (m - 1); ++i) {
          Complex w{stageTwiddlesRe_[i], stageTwiddlesIm_[i]};
          if (inverse) w = conj(w);
          const Complex v = mul({outRe[h + i], outIm[h + i]}, w);
          outRe[h + i] = v.re;
          outIm[h + i] = v.im;
        }
        break;
      default:
        combine(inverse, step.kind, outRe, outIm);
        break;
    }
  }
}

void FftPlan::forward(const float* frame, float* bins) {
  const std::size_t g = size_ / 2;
  if (g == 0) return;
  float* sig = signalBuffer_.data();
  for (std::size_t k = 0; k < g; ++k) {
    const Complex v = mul({frame[2 * k], frame[2 * k + 1]}, {packTwiddles_[2 * k], packTwiddles_[2 * k + 1]});
    sig[k] = v.re;
    sig[g + k] = v.im;
  }
  runSteps(false, sig, spectrumBuffer_.data());
  const float* z = spectrumBuffer_.data();
  for (std::size_t k = 0; k <= g / 2; ++k) {
    const std::size_t j = g - 1 - k;
    const Complex zk{z[k], z[g + k]};
    const Complex zj = conj({z[j], z[g + j]});
    const Complex a = scale(add(zk, zj), 0.5f);
    const Complex b = mul(scale(sub(zk, zj), 0.5f), {foldTwiddles_[2 * k], foldTwiddles_[2 * k + 1]});
    const Complex xk = add(a, b);
    const Complex xj = conj(sub(a, b));
    bins[2 * k] = xk.re;
    bins[2 * k + 1] = xk.im;
    bins[2 * j] = xj.re;
    bins[2 * j + 1] = xj.im;
  }
}

void FftPlan::inverse(const float* bins, float* frame) {
  const std::size_t g = size_ / 2;
  if (g == 0) return;
  float* spec = spectrumBuffer_.data();
  for (std::size_t t = 0; t <= g / 2; ++t) {
    const std::size_t w = g - 1 - t;
    const Complex xt{bins[2 * t], bins[2 * t + 1]};
    const Complex xw = conj({bins[2 * w], bins[2 * w + 1]});
    const Complex e = add(xt, xw);
    const Complex d = mul(sub(xt, xw), conj({foldTwiddles_[2 * t], foldTwiddles_[2 * t + 1]}));
    const Complex st = add(e, d);
    const Complex sw = conj(sub(e, d));
    spec[t] = st.re;
    spec[g + t] = st.im;
    spec[w] = sw.re;
    spec[g + w] = sw.im;
  }
  runSteps(true, spec, signalBuffer_.data());
  const float* sig = signalBuffer_.data();
  for (std::size_t k = 0; k < g; ++k) {
    const Complex v = mul({sig[k], sig[g + k]}, conj({packTwiddles_[2 * k], packTwiddles_[2 * k + 1]}));
    frame[2 * k] = v.re;
    frame[2 * k + 1] = v.im;
  }
}

}  // namespace qor::audio
