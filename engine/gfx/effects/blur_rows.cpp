#include "engine/gfx/effects/blur_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/gfx/effects/box_blur_passes.h"
#include "engine/utils/usable_cores.h"

namespace qor::gfx {

namespace box_blur {

namespace {

// Box widths of three passes whose sum of variances is sigma^2.
void boxRadii(float sigma, int radii[3]) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

}  // namespace

bool axisRadii(float sigma, int largerSide, int radii[3]) {
  if (!std::isfinite(sigma) || sigma < 0.5f) return false;
  boxRadii(std::min(sigma, 2.0f * float(largerSide)), radii);
  return true;
}

int mirror(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * n;
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - 1 - i;
}

void boxLine(const Color4f* in, Color4f* out, int length, std::size_t stride, int radius) {
  const double scale = 1.0 / double(2 * radius + 1);
  ColourSum sum;
  for (int k = -radius; k <= radius; ++k) sum.add(in[std::size_t(mirror(k, length)) * stride]);
  // Away from the ends both samples a step takes lie within the line.
  const int inner0 = std::min(radius, length), inner1 = std::max(inner0, length - radius - 1);
  auto stepMirrored = [&](int k) {
    out[std::size_t(k) * stride] = sum.scaled(scale);
    sum.step(in[std::size_t(mirror(k + radius + 1, length)) * stride], in[std::size_t(mirror(k - radius, length)) * stride]);
  };
  for (int k = 0; k < inner0; ++k) stepMirrored(k);
  for (int k = inner0; k < inner1; ++k) {
    out[std::size_t(k) * stride] = sum.scaled(scale);
    sum.step(in[std::size_t(k + radius + 1) * stride], in[std::size_t(k - radius) * stride]);
  }
  for (int k = inner1; k < length; ++k) stepMirrored(k);
}

}  // namespace box_blur

namespace {

using namespace box_blur;

// The rows of a band: about a megapixel of them (a few dozen thread starts
// per pass over a large picture), from 16 to 256.
int bandRowsOf(int width, int height) {
  return std::min(height, std::clamp((1 << 20) / std::max(width, 1), 16, 256));
}

// The threads parallelRows starts at most: one for each core the process
// may run on, up to 16.
int threadCount() { return std::clamp(utils::usableCores(), 1, 16); }

// body(i0, i1) over [0, count) items of `work` pixels each: on threads when
// there are enough pixels to be worth starting them (a band of a narrow
// picture is not), else on the calling thread. Every item is worked out
// alike either way.
void parallelItems(int count, int work, const std::function<void(int, int)>& body) {
  if (std::int64_t(count) * std::int64_t(std::max(work, 1)) < (std::int64_t{1} << 16)) {
    if (count > 0) body(0, count);
    return;
  }
  parallelRows(count, body);
}

// The radii of both axes and what each pass holds.
struct BlurPlan {
  int w = 0, h = 0;
  int horizontal[3] = {0, 0, 0};
  bool blursX = false;
  int vertical[3] = {0, 0, 0};
  bool blursY = false;
  int band = 0;
  // The rows each vertical pass keeps of its input: what it reads for a
  // band and what the passes after it ask of it at once (all of them where
  // that is the whole height).
  int ringRows[3] = {0, 0, 0};
  // The rows kept would take more than two copies of the picture: the
  // passes run over two such copies instead.
  bool whole = false;

  explicit BlurPlan(const RowBlur& blur) : w(blur.size.x), h(blur.size.y) {
    if (w < 1 || h < 1) return;
    const int larger = std::max(blur.extent.x, blur.extent.y);
    blursX = axisRadii(blur.sigmaX, larger, horizontal);
    blursY = axisRadii(blur.sigmaY, larger, vertical);
    band = blur.bandRows > 0 ? std::min(h, blur.bandRows) : bandRowsOf(w, h);
    whole = blur.wholePicture;
    if (!blursY) return;
    std::int64_t kept = 0;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t after = std::int64_t(vertical[i]) + (i < 2 ? vertical[i + 1] : 0) + (i < 1 ? vertical[2] : 0);
      ringRows[i] = int(std::min<std::int64_t>(h, std::int64_t(band) + 2 * after + 2));
      kept += ringRows[i];
    }
    whole = blur.wholePicture || kept > 2 * std::int64_t(h);
  }

  std::uint64_t colours(std::int64_t rows) const { return std::uint64_t(rows) * std::uint64_t(w); }
};

// One vertical box pass: a ring of the input rows it still reads, and the
// running sum of each column.
struct VerticalPass {
  int radius = 0;
  int height = 0;
  int width = 0;
  int capacity = 0;
  // The input rows written so far (0 to height, in order).
  int available = 0;
  std::vector<Color4f> ring;
  std::vector<ColourSum> sums;

  VerticalPass(int r, int w, int h, int rows)
      : radius(r), height(h), width(w), capacity(rows), ring(std::size_t(rows) * std::size_t(w)), sums(std::size_t(w)) {}
  Color4f* row(int y) { return ring.data() + std::size_t(y % capacity) * std::size_t(width); }
  // The input rows its output rows [0, upTo) read.
  int inputFor(int upTo) const { return radius >= height ? height : std::min(height, upTo + radius); }

  // Output rows [y0, y1), each into dest(y); the rows they read are in the
  // ring.
  template <typename Dest>
  void run(int y0, int y1, const Dest& dest) {
    const double scale = 1.0 / double(2 * radius + 1);
    parallelItems(width, y1 - y0, [&](int x0, int x1) {
      for (int y = y0; y < y1; ++y) {
        if (y == 0) {
          startColumnSums(sums.data(), x0, x1, radius, height, [this](int k) { return row(k); });
        } else {
          stepColumnSums(sums.data(), x0, x1, row(mirror(y + radius, height)), row(mirror(y - 1 - radius, height)));
        }
        scaledColumnSums(sums.data(), x0, x1, scale, dest(y));
      }
    });
  }
};

class BandedBlur {
 public:
  BandedBlur(const RowBlur& blur, const BlurPlan& plan, const ReadBlurRow& read, const WriteBlurRows& write)
      : blur_(blur), plan_(plan), read_(read), write_(write) {
    if (plan.blursY) {
      for (int i = 0; i < 3; ++i) passes_.emplace_back(plan.vertical[i], plan.w, plan.h, plan.ringRows[i]);
    }
  }

  void run() {
    const int w = plan_.w, h = plan_.h;
    std::vector<Color4f> band(std::size_t(plan_.band) * std::size_t(w));
    for (int y0 = 0; y0 < h; y0 += plan_.band) {
      const int y1 = std::min(h, y0 + plan_.band);
      auto bandRow = [&](int y) { return band.data() + std::size_t(y - y0) * std::size_t(w); };
      if (passes_.empty()) {
        horizontal(y0, y1, bandRow);
      } else {
        provide(passes_.size() - 1, y1);
        passes_.back().run(y0, y1, bandRow);
      }
      mixBand(blur_, plan_, read_, y0, y1, band.data());
      write_(y0, y1, band.data());
    }
  }

  // Brings blurred rows [y0, y1) into the premultiplied range, then mixes
  // them with the source's, as applyMaskedBlur does.
  static void mixBand(const RowBlur& blur, const BlurPlan& plan, const ReadBlurRow& read, int y0, int y1,
                      Color4f* rows) {
    const int w = plan.w;
    parallelItems(y1 - y0, w, [&](int a, int b) {
      for (Color4f* c = rows + std::size_t(a) * std::size_t(w); c != rows + std::size_t(b) * std::size_t(w); ++c) {
        *c = toPremulRange(*c);
      }
    });
    if (blur.mix == nullptr) return;
    parallelItems(y1 - y0, w, [&](int a, int b) {
      std::vector<Color4f> sharp(static_cast<std::size_t>(w));
      for (int i = a; i < b; ++i) {
        const int y = y0 + i;
        read(y, sharp.data());
        Color4f* out = rows + std::size_t(i) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
          const glm::vec2 centre{float(blur.origin.x + x) + 0.5f, float(blur.origin.y + y) + 0.5f};
          const float k = blur.mix->blurredShare(centre);
          const Color4f s = sharp[std::size_t(x)];
          Color4f& o = out[x];
          o = {s.r + (o.r - s.r) * k, s.g + (o.g - s.g) * k, s.b + (o.b - s.b) * k, s.a + (o.a - s.a) * k};
        }
      }
    });
  }

 private:
  // Source rows [y0, y1) through the horizontal passes, each into dest(y).
  template <typename Dest>
  void horizontal(int y0, int y1, const Dest& dest) {
    const int w = plan_.w;
    parallelItems(y1 - y0, w, [&](int a, int b) {
      std::vector<Color4f> first(static_cast<std::size_t>(w)), second(static_cast<std::size_t>(w));
      for (int i = a; i < b; ++i) {
        Color4f* out = dest(y0 + i);
        if (!plan_.blursX) {
          read_(y0 + i, out);
          continue;
        }
        read_(y0 + i, first.data());
        boxLine(first.data(), second.data(), w, 1, plan_.horizontal[0]);
        boxLine(second.data(), first.data(), w, 1, plan_.horizontal[1]);
        boxLine(first.data(), out, w, 1, plan_.horizontal[2]);
      }
    });
  }

  // The input rows that the output rows [0, upTo) of pass `i` read, made
  // by the passes before it.
  void provide(std::size_t i, int upTo) {
    VerticalPass& pass = passes_[i];
    const int needed = pass.inputFor(upTo);
    if (pass.available >= needed) return;
    const int from = pass.available;
    auto into = [&pass](int y) { return pass.row(y); };
    if (i == 0) {
      horizontal(from, needed, into);
    } else {
      provide(i - 1, needed);
      passes_[i - 1].run(from, needed, into);
    }
    pass.available = needed;
  }

  const RowBlur& blur_;
  const BlurPlan& plan_;
  const ReadBlurRow& read_;
  const WriteBlurRows& write_;
  std::vector<VerticalPass> passes_;
};

// The passes over two copies of the whole picture, for blurs whose passes
// would keep more rows than that.
void blurWhole(const RowBlur& blur, const BlurPlan& plan, const ReadBlurRow& read, const WriteBlurRows& write) {
  const int w = plan.w, h = plan.h;
  std::vector<Color4f> a(plan.colours(h)), b(plan.colours(h));
  parallelRows(h, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) read(y, a.data() + std::size_t(y) * std::size_t(w));
  });
  if (plan.blursX) {
    for (const int radius : plan.horizontal) {
      parallelRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          boxLine(a.data() + std::size_t(y) * std::size_t(w), b.data() + std::size_t(y) * std::size_t(w), w, 1, radius);
        }
      });
      std::swap(a, b);
    }
  }
  for (const int radius : plan.vertical) {
    if (!plan.blursY) break;
    const double scale = 1.0 / double(2 * radius + 1);
    auto row = [&](const std::vector<Color4f>& image, int y) { return image.data() + std::size_t(y) * std::size_t(w); };
    parallelRows(w, [&](int x0, int x1) {
      std::vector<ColourSum> sums(static_cast<std::size_t>(w));
      startColumnSums(sums.data(), x0, x1, radius, h, [&](int k) { return row(a, k); });
      for (int y = 0; y < h; ++y) {
        if (y > 0) stepColumnSums(sums.data(), x0, x1, row(a, mirror(y + radius, h)), row(a, mirror(y - 1 - radius, h)));
        scaledColumnSums(sums.data(), x0, x1, scale, b.data() + std::size_t(y) * std::size_t(w));
      }
    });
    std::swap(a, b);
  }
  // The sink may take memory of its own for what it is given.
  std::vector<Color4f>().swap(b);
  for (int y0 = 0; y0 < h; y0 += plan.band) {
    const int y1 = std::min(h, y0 + plan.band);
    Color4f* rows = a.data() + std::size_t(y0) * std::size_t(w);
    BandedBlur::mixBand(blur, plan, read, y0, y1, rows);
    write(y0, y1, rows);
  }
}

}  // namespace

RowBlur RowBlur::of(const MaskedBlur& blur, glm::ivec2 size, glm::ivec2 origin, glm::ivec2 extent) {
  return {size, origin, extent, blur.sigma, blur.sigma, blur.kind == MaskedBlur::Kind::Uniform ? nullptr : &blur};
}

void blurRows(const RowBlur& blur, const ReadBlurRow& read, const WriteBlurRows& write) {
  const BlurPlan plan(blur);
  if (plan.w < 1 || plan.h < 1) return;
  if (plan.whole) return blurWhole(blur, plan, read, write);
  BandedBlur(blur, plan, read, write).run();
}

std::uint64_t blurRowsMemory(const RowBlur& blur) {
  const BlurPlan plan(blur);
  if (plan.w < 1 || plan.h < 1) return 0;
  const std::uint64_t colour = sizeof(Color4f);
  // Each thread's rows of the horizontal passes and of the mix.
  const std::uint64_t scratch = plan.colours(2) * std::uint64_t(threadCount()) * colour;
  if (plan.whole) return 2 * plan.colours(plan.h) * colour + scratch;
  std::uint64_t kept = plan.colours(plan.band);
  for (int i = 0; i < 3; ++i) kept += plan.colours(plan.ringRows[i] + 1);
  return kept * colour + scratch;
}

bool blurPixelsInPlace(const RowBlur& blur, const Pixmap& pixels) {
  const ImageInfo& info = pixels.info();
  if (info.colorType != ColorType::BGRA8888 || info.alphaType != AlphaType::Premul || !pixels.addr()) return false;
  auto* base = static_cast<std::uint8_t*>(pixels.writableAddr());
  const std::size_t stride = pixels.rowBytes();
  const int w = blur.size.x;
  // A row is written only once every pass has read it.
  blurRows(
      blur, [&](int y, Color4f* row) { readPremulBgraRow(base + std::size_t(y) * stride, row, w); },
      [&](int y0, int y1, const Color4f* rows) {
        parallelItems(y1 - y0, w, [&](int a, int b) {
          for (int i = a; i < b; ++i) {
            writePremulBgraRow(rows + std::size_t(i) * std::size_t(w), base + std::size_t(y0 + i) * stride, w);
          }
        });
      });
  return true;
}

std::optional<Bitmap> blurToBitmap(const RowBlur& blur, const EffectImage& image) {
  auto bitmap = Bitmap::allocateUnset(ImageInfo::makeN32Premul(image.width, image.height));
  if (!bitmap) return std::nullopt;
  const int w = image.width;
  std::uint8_t* base = bitmap->data();
  const std::size_t stride = bitmap->rowBytes();
  blurRows(
      blur, [&](int y, Color4f* row) { std::copy_n(&image.at(0, y), w, row); },
      [&](int y0, int y1, const Color4f* rows) {
        parallelItems(y1 - y0, w, [&](int a, int b) {
          for (int i = a; i < b; ++i) {
            writePremulBgraRow(rows + std::size_t(i) * std::size_t(w), base + std::size_t(y0 + i) * stride, w);
          }
        });
      });
  return bitmap;
}

}  // namespace qor::gfx
