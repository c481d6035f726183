#include "engine/gfx/pathops/contour_trace.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/gfx/pathops/ops.h"

namespace qor::gfx {

namespace {

// Walk directions: 0 right, 1 up, 2 left, 3 down.
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, -1, 0, 1};

constexpr int kStartDirection[16] = {0, 0, 3, 0, 1, 0, 3, 0, 0, 3, 3, 1, 0, 3, 0, 0};
constexpr bool kDiscardOnClose[16] = {false, false, false, false, false, false, false, true,
                                      false, false, false, true,  false, true,  true,  false};

struct Step {
  std::int8_t keep;   // -1: the combination cannot occur
  std::int8_t leave;
};
constexpr Step kNo{-1, -1};
// kSteps[value][entering direction]
constexpr Step kSteps[16][4] = {
    {kNo, kNo, kNo, kNo},
    {{0, 1}, kNo, kNo, {0, 2}},
    {kNo, kNo, {0, 1}, {0, 0}},
    {{0, 0}, kNo, {0, 2}, kNo},
    {kNo, {0, 0}, {0, 3}, kNo},
    {{13, 3}, {13, 2}, {7, 1}, {7, 0}},
    {kNo, {0, 1}, kNo, {0, 3}},
    {{0, 3}, {0, 2}, kNo, kNo},
    {{0, 3}, {0, 2}, kNo, kNo},
    {kNo, {0, 1}, kNo, {0, 3}},
    {{11, 1}, {14, 0}, {14, 3}, {11, 2}},
    {kNo, {0, 0}, {0, 3}, kNo},
    {{0, 0}, kNo, {0, 2}, kNo},
    {kNo, kNo, {0, 1}, {0, 0}},
    {{0, 1}, kNo, kNo, {0, 2}},
    {kNo, kNo, kNo, kNo},
};

std::uint8_t directionCode(double dx, double dy) {
  if (dx > 0) return dy < 0 ? 2 : dy > 0 ? 8 : 1;
  if (dx < 0) return dy < 0 ? 4 : dy > 0 ? 6 : 5;
  return dy < 0 ? 3 : dy > 0 ? 7 : 0;
}

bool drawnPixel(const Pixmap& p, int x, int y) {
  const std::uint8_t* px = p.row(y) + std::size_t(x) * 4;
  return px[0] != 0 || px[1] != 0 || px[2] != 0 || px[3] != 0;
}

struct Vertex {
  int x, y;
  bool operator==(const Vertex&) const = default;
};

glm::dvec2 at(std::span<const ContourSample> s, int i) { return {s[i].x, s[i].y}; }

}  // namespace

void fitSampleRange(std::span<const ContourSample> samples, int s, int e, Path& path, float tl, float tq) {
  const int n = int(samples.size());
  if (e < 0 || e > n || n == 0) return;
  // Each split shortens the range; the loop and the recursion both end.
  while (true) {
    int b = e - s;
    if (b < 0) b += n;
    const glm::dvec2 S = at(samples, s % n), E = at(samples, e % n);
    double L = -1;
    int m = s;
    for (int t = 1; t < b; ++t) {
      const int j = (s + t) % n;
      const glm::dvec2 q = S + (E - S) * (double(t) / b);
      const glm::dvec2 d = at(samples, j) - q;
      const double dist = d.x * d.x + d.y * d.y;
      if (dist > L) {
        L = dist;
        m = s + t;
      }
    }
    if (b <= 1 || tl >= L) {
      path.lineTo(glm::vec2(E));
      return;
    }
    const double u = double(m - s) / b;
    const glm::dvec2 Sm = at(samples, m % n);
    const glm::dvec2 C = ((1 - u) * (1 - u) * S + u * u * E - Sm) / (-2.0 * (1 - u) * u);
    double Q = -1;
    int A = s;
    for (int t = 1; t < b; ++t) {
      const int j = (s + t) % n;
      const double v = double(t) / b;
      const glm::dvec2 q = (1 - v) * (1 - v) * S + 2 * (1 - v) * v * C + v * v * E;
      const glm::dvec2 d = at(samples, j) - q;
      const double dist = d.x * d.x + d.y * d.y;
      if (dist > Q) {
        Q = dist;
        A = s + t;
      }
    }
    if (tq >= Q) {
      path.quadTo(glm::vec2(C), glm::vec2(E));
      return;
    }
    int mid = (m + A) / 2;
    if (mid <= s) mid = s + 1;  // always progress
    if (mid >= s + b) mid = s + b - 1;
    fitSampleRange(samples, s, mid % n, path, tl, tq);
    s = mid % n;
  }
}

namespace {

using CellGrid = std::unique_ptr<std::uint8_t[]>;

// True when every pixel inside the one-pixel margin is opaque.
bool fullyCovered(const Pixmap& pixmap) {
  const int W = pixmap.width(), H = pixmap.height();
  bool opaque = W > 2 && H > 2;
  for (int y = 1; opaque && y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      if (pixmap.row(y)[std::size_t(x) * 4 + 3] != 255 && pixmap.info().alphaType != AlphaType::Opaque) {
        opaque = false;
        break;
      }
    }
  }
  return opaque;
}

// Fills the two grids of W x H cells: per cell, the corners that are empty
// (grid 0) and the corners that are drawn (grid 1), one bit each.
void classifyCells(const Pixmap& pixmap, std::uint8_t* empty, std::uint8_t* drawn) {
  const int W = pixmap.width(), H = pixmap.height();
  auto klass = [&](int x, int y) -> int {  // -1 margin, 0 empty, 1 drawn
    if (x < 1 || y < 1 || x > W - 2 || y > H - 2) return -1;
    return drawnPixel(pixmap, x, y) ? 1 : 0;
  };
  if (W <= 2 || H <= 2) return;
  for (int cy = 1; cy < H; ++cy) {
    for (int cx = 1; cx < W; ++cx) {
      const int c[4] = {klass(cx - 1, cy - 1), klass(cx, cy - 1), klass(cx, cy), klass(cx - 1, cy)};
      std::uint8_t v[2] = {0, 0};
      for (int k = 0; k < 4; ++k) {
        if (c[k] == 0) v[0] |= std::uint8_t(1 << k);
        if (c[k] == 1) v[1] |= std::uint8_t(1 << k);
      }
      empty[std::size_t(cy) * W + cx] = v[0];
      drawn[std::size_t(cy) * W + cx] = v[1];
    }
  }
}

// Walks the boundary that starts at cell (cx, cy) of `grid`, using up the
// cells it passes. The vertices of a closed walk worth fitting, or nothing
// for a walk that breaks off, is to be discarded or is too short.
std::optional<std::vector<Vertex>> walkBoundary(std::uint8_t* grid, int W, int H, int cx, int cy,
                                                std::size_t maxSteps) {
  const std::uint8_t v0 = grid[std::size_t(cy) * W + cx];
  int dir = kStartDirection[v0];
  const bool discard = kDiscardOnClose[v0];
  std::vector<Vertex> walk;
  int x = cx, y = cy;
  const Vertex first{cx - 1, cy - 1};
  while (true) {
    walk.push_back({x - 1, y - 1});
    std::uint8_t& cell = grid[std::size_t(y) * W + x];
    const Step step = kSteps[cell][dir];
    if (step.keep < 0 || walk.size() > maxSteps) return std::nullopt;
    cell = std::uint8_t(step.keep);
    dir = step.leave;
    x += kDx[dir];
    y += kDy[dir];
    if (x < 0 || y < 0 || x >= W || y >= H) return std::nullopt;
    if (Vertex{x - 1, y - 1} == first) break;
  }
  if (discard || walk.size() < 8) return std::nullopt;
  return walk;
}

// The samples of a closed walk: the midpoints of its edges, each with the
// direction code towards the next.
std::vector<ContourSample> edgeSamplesOf(const std::vector<Vertex>& walk) {
  const int n = int(walk.size());
  std::vector<ContourSample> samples(n);
  for (int i = 0; i < n; ++i) {
    const Vertex a = walk[i], b = walk[(i + 1) % n];
    samples[i].x = float((double(a.x) + b.x) / 2.0);
    samples[i].y = float((double(a.y) + b.y) / 2.0);
  }
  for (int i = 0; i < n; ++i) {
    const ContourSample& a = samples[i];
    const ContourSample& b = samples[(i + 1) % n];
    samples[i].direction = directionCode(double(b.x) - a.x, double(b.y) - a.y);
  }
  return samples;
}

// The closed contour fitted to `samples`, range by range: a range ends
// where a third direction appears.
Path fittedContour(std::span<const ContourSample> samples, float tolerance) {
  const int n = int(samples.size());
  Path path;
  path.moveTo({samples[0].x, samples[0].y});
  int s = 0;
  while (true) {
    const std::uint8_t firstCode = samples[s].direction;
    int second = -1;
    int k = s + 1;
    while (true) {
      const std::uint8_t c = samples[k].direction;
      if (c != firstCode && second >= 0 && c != second) break;
      if (k >= n - 1) break;
      if (second < 0 && c != firstCode) second = c;
      ++k;
    }
    int e = k;
    if (e == n - 1) e = 0;
    fitSampleRange(samples, s, e, path, tolerance, tolerance);
    if (e == 0) {
      path.close();
      break;
    }
    s = e;
  }
  return path;
}

// The fitted contours of every boundary in `grid`.
std::vector<Path> contoursOf(std::uint8_t* grid, int W, int H, std::size_t maxSteps, float tolerance) {
  std::vector<Path> paths;
  for (int cy = 0; cy < H; ++cy) {
    for (int cx = 0; cx < W; ++cx) {
      const std::uint8_t v0 = grid[std::size_t(cy) * W + cx];
      if (v0 == 0 || v0 == 15) continue;
      const std::optional<std::vector<Vertex>> walk = walkBoundary(grid, W, H, cx, cy, maxSteps);
      if (!walk) continue;
      paths.push_back(fittedContour(edgeSamplesOf(*walk), tolerance));
    }
  }
  return paths;
}

// The drawn regions minus the empty regions they enclose, united.
Path unitedRegions(std::vector<Path>& regions, const std::vector<Path>& holes) {
  for (const Path& hole : holes) {
    if (hole.points().empty()) continue;
    const glm::vec2 p = hole.points()[0];
    for (Path& region : regions) {
      if (!region.contains(p)) continue;
      if (auto cut = pathOp(region, hole, PathOp::Difference)) region = std::move(*cut);
      break;
    }
  }
  Path result;
  result.setFillRule(FillRule::EvenOdd);
  for (const Path& region : regions) {
    if (auto u = pathOp(result, region, PathOp::Union)) result = std::move(*u);
  }
  if (auto s = simplifyPath(result)) result = std::move(*s);
  return result;
}

}  // namespace

std::expected<Path, std::string> traceRasterContour(const Pixmap& pixmap, float tolerance) {
  const int W = pixmap.width(), H = pixmap.height();
  if (!pixmap.addr() || W < 2 || H < 2 || pixmap.info().bytesPerPixel() != 4) return Path();
  if (fullyCovered(pixmap)) {
    Path p;
    p.addRect({0, 0, float(W - 2), float(H - 2)});
    return p;
  }
  const std::size_t cells = std::size_t(W) * std::size_t(H);
  CellGrid grids[2] = {CellGrid(new (std::nothrow) std::uint8_t[cells]),
                       CellGrid(new (std::nothrow) std::uint8_t[cells])};
  if (!grids[0] || !grids[1]) {
    return std::unexpected("traceRasterContour: failed to allocate the cell grids for " + std::to_string(W) + "x" +
                           std::to_string(H) + " pixels");
  }
  std::memset(grids[0].get(), 0, cells);
  std::memset(grids[1].get(), 0, cells);
  classifyCells(pixmap, grids[0].get(), grids[1].get());
  // A cell is left at most twice (saddles once more), so no walk takes more
  // steps than this.
  const std::size_t maxSteps = 2 * cells + 8;
  const std::vector<Path> holes = contoursOf(grids[0].get(), W, H, maxSteps, tolerance);
  std::vector<Path> regions = contoursOf(grids[1].get(), W, H, maxSteps, tolerance);
  return unitedRegions(regions, holes);
}

}  // namespace qor::gfx
