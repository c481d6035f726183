#include "engine/gfx/cairo/oval_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor::gfx {

namespace {

// How far the outline may lie from where the coverage puts it, in pixels.
constexpr float kOvalTolerance = 0.1f;
// How far past an edge the walk looks: beyond it a pixel is wholly in or
// out. Half a pixel's diagonal and a margin for the estimate.
constexpr float kOvalReach = 1.25f;
// Coordinates stay within a million pixels. Radii stay within 360 pixels:
// where an oval is not drawn here (in a layer, under another clip, dashed)
// Cairo draws each quarter as one cubic, which lies up to 0.027 % of the
// radius outside the true oval, so up to that radius both draws of an oval
// agree to a tenth of a pixel.
constexpr float kOvalLargest = 1.0e6f;
constexpr float kOvalLargestRadius = 360.0f;

// The area of the pixel on the inner side of a straight edge whose unit
// normal has the components `s` >= `t` >= 0, the pixel's centre `inside`
// pixels within the edge (negative outside).
inline float ovalEdgeArea(float inside, float s, float t, float halfInvST) {
  const float h = 0.5f * (s + t);
  if (inside <= -h) return 0.0f;
  if (inside >= h) return 1.0f;
  const float k = 0.5f * (s - t);
  if (inside < -k) {
    const float u = inside + h;
    return u * u * halfInvST;
  }
  if (inside > k) {
    const float u = h - inside;
    return 1.0f - u * u * halfInvST;
  }
  return 0.5f + inside / s;
}

// The half width of the oval with radii `a`, `b` across the pixel row
// from `top` to `top` + 1 (relative to the centre): the least and the most
// it reaches. Both 0 where the row misses it.
void ovalRowReach(float a, float b, float top, float& least, float& most) {
  least = most = 0.0f;
  if (!(a > 0.0f) || !(b > 0.0f)) return;
  auto at = [&](float y) {
    const float t = 1.0f - (y * y) / (b * b);
    return t > 0.0f ? a * std::sqrt(t) : 0.0f;
  };
  const float e0 = at(top), e1 = at(top + 1.0f);
  least = std::min(e0, e1);
  most = top <= 0.0f && top + 1.0f >= 0.0f ? a : std::max(e0, e1);
}

// The estimate of the distance from a pixel centre to the outline (positive
// outside) and the area coverage of the edges there, for one pixel row.
class OvalRowCoverage {
 public:
  OvalRowCoverage(const OvalShape& oval, float py)
      : cx_(oval.cx), half_(oval.halfWidth), ia2_(1.0f / (oval.rx * oval.rx)), least_(std::min(oval.rx, oval.ry)) {
    const float y = py - oval.cy;
    const float ib2 = 1.0f / (oval.ry * oval.ry);
    vy_ = y * ib2;
    yq_ = y * vy_;
    vy2_ = vy_ * vy_;
  }

  // The coverage of the pixel whose centre is at `px`, 0 to 1.
  float at(float px) const {
    const float x = px - cx_;
    const float vx = x * ia2_;
    const float len2 = vx * vx + vy2_;
    float distance, s, t;
    if (len2 > 1e-20f) {
      const float invLen = 1.0f / std::sqrt(len2);
      const float q = x * vx + yq_;
      distance = (q - std::sqrt(q)) * invLen;
      s = std::fabs(vx) * invLen;
      t = std::fabs(vy_) * invLen;
      if (s < t) std::swap(s, t);
    } else {
      distance = -least_;
      s = 1.0f;
      t = 0.0f;
    }
    const float halfInvST = t > 1e-6f ? 0.5f / (s * t) : 0.0f;
    if (half_ <= 0.0f) return ovalEdgeArea(-distance, s, t, halfInvST);
    return ovalEdgeArea(half_ - distance, s, t, halfInvST) - ovalEdgeArea(-half_ - distance, s, t, halfInvST);
  }

 private:
  float cx_, half_, ia2_, least_;
  float vy_ = 0.0f, yq_ = 0.0f, vy2_ = 0.0f;
};

inline std::uint32_t coverageByte(float coverage) {
  const float c = coverage * 255.0f + 0.5f;
  return c <= 0.0f ? 0u : c >= 255.0f ? 255u : std::uint32_t(c);
}

// Walks the rows of `oval` within `bounds`: `edge(y, x, coverage)` for each
// pixel the outline may cross, `whole(y, x0, x1)` for runs of pixels wholly
// inside a filled oval. Pixels wholly outside (and inside a ring's hole)
// are left out.
template <class Edge, class Whole>
void walkOvalRows(const OvalShape& oval, const PixelBounds& bounds, Edge&& edge, Whole&& whole) {
  const bool ring = oval.halfWidth > 0.0f;
  const float outA = oval.rx + oval.halfWidth + kOvalReach, outB = oval.ry + oval.halfWidth + kOvalReach;
  // Wholly within: inside the fill, or in the ring's hole.
  const float inA = oval.rx - oval.halfWidth - kOvalReach, inB = oval.ry - oval.halfWidth - kOvalReach;
  const int y0 = std::max(bounds.top, int(std::floor(oval.cy - outB)));
  const int y1 = std::min(bounds.bottom, int(std::ceil(oval.cy + outB)));
  for (int y = y0; y < y1; ++y) {
    const float top = float(y) - oval.cy;
    float outLeast, outMost, inLeast, inMost;
    ovalRowReach(outA, outB, top, outLeast, outMost);
    if (!(outMost > 0.0f)) continue;
    ovalRowReach(inA, inB, top, inLeast, inMost);
    const int xl = std::clamp(int(std::floor(oval.cx - outMost)), bounds.left, bounds.right);
    const int xr = std::clamp(int(std::ceil(oval.cx + outMost)), xl, bounds.right);
    int il = int(std::ceil(oval.cx - inLeast)), ir = int(std::floor(oval.cx + inLeast));
    if (!(inLeast > 0.0f) || ir <= il) il = ir = xr;
    il = std::clamp(il, xl, xr);
    ir = std::clamp(ir, il, xr);
    const OvalRowCoverage coverage(oval, float(y) + 0.5f);
    for (int x = xl; x < il; ++x) edge(y, x, coverage.at(float(x) + 0.5f));
    if (!ring && il < ir) whole(y, il, ir);
    for (int x = ir; x < xr; ++x) edge(y, x, coverage.at(float(x) + 0.5f));
  }
}

// x * a / 255 on each byte of the word, rounded.
inline std::uint32_t scaleOvalBytes(std::uint32_t x, std::uint32_t a) {
  std::uint32_t rb = (x & 0xff00ffu) * a + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  std::uint32_t ag = ((x >> 8) & 0xff00ffu) * a + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
  return rb | ag;
}

// x + y on each byte of the words, saturating at 255 (pixels whose channels
// exceed their alpha do not carry into the next channel).
inline std::uint32_t addOvalBytes(std::uint32_t x, std::uint32_t y) {
  auto add = [](std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a + b;
    t |= 0x1000100u - ((t >> 8) & 0x10001u);
    return t & 0xff00ffu;
  };
  return add(x & 0xff00ffu, y & 0xff00ffu) | add((x >> 8) & 0xff00ffu, (y >> 8) & 0xff00ffu) << 8;
}

inline void ovalOver(std::uint32_t& dst, std::uint32_t color, std::uint32_t coverage) {
  if (coverage == 0) return;
  const std::uint32_t src = coverage == 255 ? color : scaleOvalBytes(color, coverage);
  dst = addOvalBytes(src, scaleOvalBytes(dst, 255u - (src >> 24)));
}

}  // namespace

bool ovalCoverageFits(const OvalShape& oval) {
  const float values[] = {oval.cx, oval.cy, oval.rx, oval.ry, oval.halfWidth};
  for (const float v : values) {
    if (!std::isfinite(v) || std::fabs(v) > kOvalLargest) return false;
  }
  const float least = std::min(oval.rx, oval.ry), most = std::max(oval.rx, oval.ry);
  if (!(least >= 1.0f) || !(most <= kOvalLargestRadius) || !(oval.halfWidth >= 0.0f)) return false;
  // The estimate drifts from the true distance with the square of the
  // distance, the faster the flatter the oval: a bound fitted from above to
  // the drift measured on ovals up to ten times as long as wide (flatter
  // ones pass only as fills, whose edges the drift hardly moves).
  const float drift = (0.25f * (most / least - 1.0f) + 0.05f) / least;
  const float farthest = oval.halfWidth + 0.75f;
  return drift * farthest * farthest <= kOvalTolerance;
}

void drawOvalOver(const OvalShape& oval, const PixelBounds& bounds, std::uint8_t* rows, std::size_t rowBytes,
                  std::uint32_t color) {
  if (color == 0) return;
  auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(rows + std::size_t(y) * rowBytes); };
  const bool opaque = (color >> 24) == 255u;
  walkOvalRows(
      oval, bounds, [&](int y, int x, float coverage) { ovalOver(row(y)[x], color, coverageByte(coverage)); },
      [&](int y, int x0, int x1) {
        std::uint32_t* r = row(y);
        if (opaque) {
          std::fill(r + x0, r + x1, color);
        } else {
          for (int x = x0; x < x1; ++x) ovalOver(r[x], color, 255u);
        }
      });
}

void writeOvalCoverage(const OvalShape& oval, const PixelBounds& bounds, std::uint8_t* mask, std::size_t rowBytes) {
  auto at = [&](int y, int x) { return mask + std::size_t(y - bounds.top) * rowBytes + std::size_t(x - bounds.left); };
  walkOvalRows(
      oval, bounds, [&](int y, int x, float coverage) { *at(y, x) = std::uint8_t(coverageByte(coverage)); },
      [&](int y, int x0, int x1) { std::memset(at(y, x0), 255, std::size_t(x1 - x0)); });
}

}  // namespace qor::gfx
