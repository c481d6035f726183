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
  if (inverse) {
    radix4_.inverse(inRe, inIm, outRe, outIm);
  } else {
    radix4_.forward(inRe, inIm, outRe, outIm);
  }
}

void FftPlan::combine3(bool inverse, float* re, float* im) const {
  const std::size_t h = pow2Length_;
  const float s = inverse ? -0.8660254f : 0.8660254f;
  for (std::size_t k = 0; k < h; ++k) {
    const float x0r = re[k], x0i = im[k], x1r = re[k + h], x1i = im[k + h], x2r = re[k + 2 * h], x2i = im[k + 2 * h];
    const float pr = x1r + x2r, pi = x1i + x2i, dr = x1r - x2r, di = x1i - x2i;
    const float br = x0r - 0.5f * pr, bi = x0i - 0.5f * pi;
    // rot = s i d
    const float rr = -di * s, ri = dr * s;
    re[k] = x0r + pr;
    im[k] = x0i + pi;
    re[k + h] = br - rr;
    im[k + h] = bi - ri;
    re[k + 2 * h] = br + rr;
    im[k + 2 * h] = bi + ri;
  }
}

void FftPlan::combine5(bool inverse, float* re, float* im) const {
  const std::size_t h = pow2Length_;
  const float sign = inverse ? -1.0f : 1.0f;
  const float c1 = 0.309017f, c2 = -0.809017f, s1 = 0.95105654f * sign, s2 = 0.58778524f * sign;
  for (std::size_t k = 0; k < h; ++k) {
    Complex x[5];
    for (std::size_t q = 0; q < 5; ++q) x[q] = {re[k + q * h], im[k + q * h]};
    const Complex p1 = add(x[1], x[4]), d1 = sub(x[1], x[4]), p2 = add(x[2], x[3]), d2 = sub(x[2], x[3]);
    const Complex b1 = add(x[0], add(scale(p1, c1), scale(p2, c2)));
    const Complex b2 = add(x[0], add(scale(p1, c2), scale(p2, c1)));
    const Complex r1 = timesI(add(scale(d1, s1), scale(d2, s2)));
    const Complex r2 = timesI(sub(scale(d1, s2), scale(d2, s1)));
    const Complex y[5] = {add(x[0], add(p1, p2)), sub(b1, r1), sub(b2, r2), add(b2, r2), add(b1, r1)};
    for (std::size_t q = 0; q < 5; ++q) {
      re[k + q * h] = y[q].re;
      im[k + q * h] = y[q].im;
    }
  }
}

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
