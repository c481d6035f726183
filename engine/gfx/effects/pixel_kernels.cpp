// Pixel kernels: each output pixel is read from another place of the input
// (cells, rings, strips, mirrored halves, displaced points). Points outside
// the image read as transparent where the effect may change coverage.
#include <cmath>

#include "engine/gfx/effects/kernel_support.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/runtime_effect.h"

namespace qor::gfx {

namespace {

using namespace kernels;

constexpr float kTwoPi = 6.2831853f;

// The input at the picture's point (x, y) in pixels, transparent outside
// the picture.
Color4f inside(const EffectImage& image, float x, float y) {
  if (!(x >= 0.0f && y >= 0.0f && x < float(image.extent.x) && y < float(image.extent.y))) return {};
  return image.bilinear(x, y);
}

float hash1(float n) {
  const float s = std::sin(n * 12.9898f) * 43758.547f;
  return s - std::floor(s);
}

// Pixelize: cells of pixelCount.x by pixelCount.y pixels (each at least 1);
// every pixel takes the colour at its cell's centre.
glm::vec2 pixelCells(const ImageKernelInput& in) {
  const auto count = in.uniform("pixelCount");
  return {count.size() == 2 && count[0] >= 1.0f ? count[0] : 1.0f, count.size() == 2 && count[1] >= 1.0f ? count[1] : 1.0f};
}

void pixelize(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 cells = pixelCells(in);
  const float cw = cells.x, ch = cells.y;
  generate(out, [&](int x, int y) {
    const int px = in.image.origin.x + x, py = in.image.origin.y + y;
    const float cx = (std::floor(px / cw) + 0.5f) * cw, cy = (std::floor(py / ch) + 0.5f) * ch;
    return in.image.clamped(cx, cy);
  });
}

// Radial pixel: polar cells around the centre; rings of width
// radius * min(w, h) / 2 and sectors of segments * 2 pi radians (each at
// least a pixel and 1/1000 turn); every pixel takes the colour at its
// cell's centre.
struct PolarCells {
  float ring, sector;
};
PolarCells polarCells(const ImageKernelInput& in) {
  const glm::vec2 size = imageSizeOf(in);
  return {std::max(in.uniformFloat("radius", 0.1f) * std::min(size.x, size.y) * 0.5f, 1.0f),
          std::max(in.uniformFloat("segments", 0.01f), 0.001f) * kTwoPi};
}

void radialPixel(const ImageKernelInput& in, EffectImage& out) {
  const auto [ring, sector] = polarCells(in);
  const float cx = in.image.extent.x * 0.5f, cy = in.image.extent.y * 0.5f;
  generate(out, [&](int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float dx = p.x - cx, dy = p.y - cy;
    const float r = (std::floor(std::hypot(dx, dy) / ring) + 0.5f) * ring;
    const float a = (std::floor(std::atan2(dy, dx) / sector) + 0.5f) * sector;
    return in.image.clamped(cx + r * std::cos(a), cy + r * std::sin(a));
  });
}

// Cross cut: `slices` horizontal strips (at least 1); strip i moves
// sideways by offset * w * sin(2 pi (0.618 i + time speedV)); uncovered
// parts are transparent.
// The most a strip moves sideways.
float crossCutShift(const ImageKernelInput& in) { return in.uniformFloat("offset") * imageSizeOf(in).x; }

// The strips and how far strip `i` moves, as the kernel works them out.
struct CrossCutStrips {
  float strip, offset, speed, time;
  explicit CrossCutStrips(const ImageKernelInput& in)
      : strip(float(in.image.extent.y) / std::max(1.0f, std::round(in.uniformFloat("slices", 5.0f)))),
        offset(crossCutShift(in)),
        speed(in.uniformFloat("speedV")),
        time(in.uniformFloat("time")) {}
  float indexOf(int row) const { return std::floor(float(row) / strip); }
  float shiftOf(float i) const { return offset * std::sin(kTwoPi * (0.618f * i + time * speed)); }
};

void crossCut(const ImageKernelInput& in, EffectImage& out) {
  const CrossCutStrips strips(in);
  generate(out, [&](int x, int y) {
    const float shift = strips.shiftOf(strips.indexOf(in.image.origin.y + y));
    const glm::vec2 p = in.image.centreOf(x, y);
    return inside(in.image, p.x - shift, p.y);
  });
}

// Mirror: side 0 shows the left half mirrored onto the right, 1 the right
// half onto the left, 2 the top half onto the bottom, 3 the bottom onto the
// top; other values leave the image unchanged.
int mirrorSide(const ImageKernelInput& in) { return static_cast<int>(std::lround(in.uniformFloat("side", 1.0f))); }

void mirrorKernel(const ImageKernelInput& in, EffectImage& out) {
  const int side = mirrorSide(in);
  const int w = in.image.extent.x, h = in.image.extent.y;
  generate(out, [&](int x, int y) {
    const int px = in.image.origin.x + x, py = in.image.origin.y + y;
    int sx = px, sy = py;
    if (side == 0 && px >= w / 2) sx = w - 1 - px;
    if (side == 1 && px < w / 2) sx = w - 1 - px;
    if (side == 2 && py >= h / 2) sy = h - 1 - py;
    if (side == 3 && py < h / 2) sy = h - 1 - py;
    return in.image.clamped(float(sx) + 0.5f, float(sy) + 0.5f);
  });
}

// Shifter: red read at p + d, green at p, blue at p - d, with
// d = amount * 0.2 * min(w, h) (cos angle, sin angle); alpha the largest of
// the three reads.
glm::vec2 shifterOffset(const ImageKernelInput& in) {
  const glm::vec2 size = imageSizeOf(in);
  const float amount = in.uniformFloat("amount") * 0.2f * std::min(size.x, size.y);
  const float angle = in.uniformFloat("angle");
  return {amount * std::cos(angle), amount * std::sin(angle)};
}

void shifter(const ImageKernelInput& in, EffectImage& out) {
  const glm::vec2 offset = shifterOffset(in);
  const float dx = offset.x, dy = offset.y;
  generate(out, [&](int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float px = p.x, py = p.y;
    const Color4f r = inside(in.image, px + dx, py + dy), g = in.image.at(x, y), b = inside(in.image, px - dx, py - dy);
    return Color4f{r.r, g.g, b.b, std::max({r.a, g.a, b.a})};
  });
}

// Liquid: each point reads the input displaced by
// amount * 0.1 * min(w, h) (sin(2 pi (v / s + phase)), cos(2 pi (u / s + phase)))
// with (u, v) the point in fractions of the image, s = 0.05 + scale and
// phase = time * (1 + speed); outside reads transparent.
float liquidAmount(const ImageKernelInput& in) {
  const glm::vec2 size = imageSizeOf(in);
  return in.uniformFloat("amount") * 0.1f * std::min(size.x, size.y);
}

void liquid(const ImageKernelInput& in, EffectImage& out) {
  const float amount = liquidAmount(in);
  const float scale = 0.05f + std::max(in.uniformFloat("scale"), 0.0f);
  const float phase = in.uniformFloat("time") * (1.0f + in.uniformFloat("speed"));
  const float w = float(in.image.extent.x), h = float(in.image.extent.y);
  generate(out, [&](int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float px = p.x, py = p.y;
    const float u = px / w, v = py / h;
    const float dx = amount * std::sin(kTwoPi * (v / scale + phase));
    const float dy = amount * std::cos(kTwoPi * (u / scale + phase));
    return inside(in.image, px + dx, py + dy);
  });
}

// TV glitch: rows roll by fract(time rollSpeed 0.1) of the height; each
// row moves sideways by w (0.004 distortion sin(40 v + 10 time speed) +
// 0.02 distortion2 (hash(floor(v * 60) + floor(time speed 10)) - 0.5)),
// v the row in fractions of the height; the red channel is read a further
// 0.003 distortion w to the side. Outside reads transparent.
// The rows of the TV glitch: where a row of the picture reads from and how
// far it moves sideways, as the kernel works them out.
struct GlitchRows {
  float d1, d2, speed, time, w, h, rolled, tick;
  explicit GlitchRows(const ImageKernelInput& in)
      : d1(in.uniformFloat("distortion")),
        d2(in.uniformFloat("distortion2")),
        speed(in.uniformFloat("speed")),
        time(in.uniformFloat("time")),
        w(float(in.image.extent.x)),
        h(float(in.image.extent.y)) {
    const float roll = in.uniformFloat("rollSpeed");
    rolled = time * roll * 0.1f - std::floor(time * roll * 0.1f);
    tick = std::floor(time * speed * 10.0f);
  }
  // The row read for the picture's point at height `y`, in fractions of
  // the height.
  float readRow(float y) const {
    const float v = y / h + rolled;
    return v - std::floor(v);
  }
  float shiftOf(float v) const {
    return w * (0.004f * d1 * std::sin(40.0f * v + 10.0f * time * speed) +
                0.02f * d2 * (hash1(std::floor(v * 60.0f) + tick) - 0.5f));
  }
  float redOffset() const { return 0.003f * d1 * w; }
};

void tvGlitch(const ImageKernelInput& in, EffectImage& out) {
  const GlitchRows rows(in);
  generate(out, [&](int x, int y) {
    const glm::vec2 p = in.image.centreOf(x, y);
    const float v = rows.readRow(p.y);
    const float sy = v * rows.h, sx = p.x - rows.shiftOf(v);
    const Color4f c = inside(in.image, sx, sy);
    const Color4f red = inside(in.image, sx - rows.redOffset(), sy);
    return Color4f{red.r, c.g, c.b, std::max(c.a, red.a)};
  });
}

// The reaches of the kernels above, by the same numbers.
// Each pixel reads its cell's centre.
FilterRect pixelizeReach(const ImageKernelInput& in, const FilterRect& needed) {
  const glm::vec2 cells = pixelCells(in);
  return grownBy(needed, cells.x, cells.y);
}
// A cell's centre lies within half a ring of a point's distance from the
// centre and within half a sector of its angle: at most half a ring plus
// that arc (or the diameter) away.
FilterRect radialPixelReach(const ImageKernelInput& in, const FilterRect& needed) {
  const auto [ring, sector] = polarCells(in);
  const float cx = in.image.extent.x * 0.5f, cy = in.image.extent.y * 0.5f;
  const float far = std::hypot(std::max(std::fabs(float(needed.x0) - cx), std::fabs(float(needed.x1) - cx)),
                               std::max(std::fabs(float(needed.y0) - cy), std::fabs(float(needed.y1) - cy)));
  const float reach = ring * 0.5f + (far + ring * 0.5f) * std::min(sector * 0.5f, 2.0f);
  const FilterRect anyCell = grownBy(needed, reach, reach);
  // Where the needed pixels lie within a few rings, the centres of the
  // cells of those rings bound the reads: they lie on the rings' middle
  // circles.
  if (needed.empty() || !std::isfinite(far)) return anyCell;
  const float nx = std::clamp(cx, float(needed.x0), float(needed.x1)), ny = std::clamp(cy, float(needed.y0), float(needed.y1));
  const float near = std::hypot(nx - cx, ny - cy);
  const float slack = 1.0f + far * 1e-5f;
  const float first = std::floor(std::max(near - slack, 0.0f) / ring), last = std::floor((far + slack) / ring);
  if (!(last - first <= 4.0f)) return anyCell;
  FilterRect reads = needed;
  for (float k = first; k <= last; k += 1.0f) {
    const float r = (k + 0.5f) * ring;
    const int spread = coveringPixels(r) + 2;
    reads = unite(reads, {int(cx) - spread, int(cy) - spread, int(cx) + spread + 1, int(cy) + spread + 1});
  }
  return intersect(reads, anyCell);
}
// Each strip the needed rows cross reads them moved by its own shift; past
// a few strips, as far as any strip moves.
FilterRect crossCutReach(const ImageKernelInput& in, const FilterRect& needed) {
  const CrossCutStrips strips(in);
  const FilterRect anyShift = grownBy(needed, crossCutShift(in), 0.0f);
  if (needed.empty()) return needed;
  const float first = strips.indexOf(needed.y0), last = strips.indexOf(needed.y1 - 1);
  if (!std::isfinite(first) || !std::isfinite(last) || last - first > 8.0f) return anyShift;
  FilterRect reads = needed;
  for (float i = first; i <= last; i += 1.0f) {
    const float shift = strips.shiftOf(i);
    if (!std::isfinite(shift)) return anyShift;
    const float from = std::clamp(std::floor(float(needed.x0) - shift), -1e8f, 1e8f);
    const float to = std::clamp(std::ceil(float(needed.x1) - shift), -1e8f, 1e8f);
    reads = unite(reads, outset({int(from), needed.y0, int(to), needed.y1}, 2, 0));
  }
  return intersect(reads, anyShift);
}
// The needed pixels and their mirror image.
FilterRect mirrorReach(const ImageKernelInput& in, const FilterRect& needed) {
  const int w = in.image.extent.x, h = in.image.extent.y;
  switch (mirrorSide(in)) {
    case 0:
    case 1:
      return unite(needed, {w - needed.x1, needed.y0, w - needed.x0, needed.y1});
    case 2:
    case 3:
      return unite(needed, {needed.x0, h - needed.y1, needed.x1, h - needed.y0});
    default:
      return needed;
  }
}
FilterRect shifterReach(const ImageKernelInput& in, const FilterRect& needed) {
  const glm::vec2 offset = shifterOffset(in);
  return grownBy(needed, offset.x, offset.y);
}
FilterRect liquidReach(const ImageKernelInput& in, const FilterRect& needed) {
  const float amount = liquidAmount(in);
  return grownBy(needed, amount, amount);
}
// Sideways a row moves by at most the sum of its two distortions'
// amplitudes, and red is read further still. Rows roll by one shift of the
// whole picture: a band of rows reads the band that many rows further down,
// unless that band wraps past the picture's foot (then it reads rows of its
// top and foot both); a margin of two rows holds the float rounding of the
// roll.
FilterRect tvGlitchBand(const ImageKernelInput& in, const FilterRect& needed) {
  const float d1 = std::fabs(in.uniformFloat("distortion")), d2 = std::fabs(in.uniformFloat("distortion2"));
  const float w = float(in.image.extent.x), h = float(in.image.extent.y);
  const FilterRect rows = grownBy(needed, w * (0.007f * d1 + 0.01f * d2), 0.0f);
  const FilterRect everyRow{rows.x0, 0, rows.x1, in.image.extent.y};
  const float turns = in.uniformFloat("time") * in.uniformFloat("rollSpeed") * 0.1f;
  const double rolled = double(turns - std::floor(turns));
  const double top = (needed.y0 + 0.5) / h + rolled, bottom = (needed.y1 - 0.5) / h + rolled;
  if (!std::isfinite(top) || !std::isfinite(bottom) || std::floor(top) != std::floor(bottom)) return everyRow;
  const double margin = 2.0 + h * 1e-6;
  const double from = (top - std::floor(top)) * h, to = (bottom - std::floor(top)) * h;
  if (from < margin || to > h - margin) return everyRow;
  return {rows.x0, int(std::floor(from - margin)), rows.x1, int(std::ceil(to + margin))};
}
// Sideways, each needed row reads the needed pixels moved by its own shift
// (and red by its offset further), with two pixels of margin for the
// rounding of the reads; a tall area takes the widest shift of any row.
FilterRect tvGlitchReach(const ImageKernelInput& in, const FilterRect& needed) {
  const FilterRect band = tvGlitchBand(in, needed);
  if (needed.empty() || needed.height() > 4096) return band;
  const GlitchRows rows(in);
  const float red = rows.redOffset();
  float left = float(needed.x0), right = float(needed.x1);
  for (int y = needed.y0; y < needed.y1; ++y) {
    const float shift = rows.shiftOf(rows.readRow(float(y) + 0.5f));
    left = std::min({left, float(needed.x0) - shift, float(needed.x0) - shift - red});
    right = std::max({right, float(needed.x1) - shift, float(needed.x1) - shift - red});
  }
  if (!std::isfinite(left) || !std::isfinite(right)) return band;
  const FilterRect reads{int(std::clamp(std::floor(left), -1e8f, 1e8f)) - 2, band.y0,
                         int(std::clamp(std::ceil(right), -1e8f, 1e8f)) + 2, band.y1};
  return intersect(reads, band);
}

}  // namespace

void registerPixelKernels() {
  RuntimeKernelRegistry::addImageKernel("pixelize", pixelize, pixelizeReach);
  RuntimeKernelRegistry::addImageKernel("radial_pixel", radialPixel, radialPixelReach);
  RuntimeKernelRegistry::addImageKernel("cross_cut", crossCut, crossCutReach);
  RuntimeKernelRegistry::addImageKernel("mirror", mirrorKernel, mirrorReach);
  RuntimeKernelRegistry::addImageKernel("shifter", shifter, shifterReach);
  RuntimeKernelRegistry::addImageKernel("liquid", liquid, liquidReach);
  RuntimeKernelRegistry::addImageKernel("tv_glitch", tvGlitch, tvGlitchReach);
}

}  // namespace qor::gfx
