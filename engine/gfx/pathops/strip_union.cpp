#include "engine/gfx/pathops/strip_union.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gfx/pathops/area_islands.h"
#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/ring_offset.h"

namespace qor::gfx {

namespace {

namespace cl = ClipperLib;
using namespace clipper_paths;
using namespace area_islands;

constexpr std::size_t kMaxStrips = 512;
// How far a mitred corner reaches, in multiples of the offset (the miter
// limit of region_offset.h).
constexpr double kMiterReach = 4.0;

// The borders between strips: the middles of the pieces' extents split
// into parts of about `pointsPerStrip` points.
std::vector<cl::cInt> stripBorders(const std::vector<Piece>& pieces, std::size_t points, std::size_t pointsPerStrip) {
  const std::size_t strips = std::min(kMaxStrips, (points + pointsPerStrip - 1) / std::max<std::size_t>(pointsPerStrip, 1));
  if (strips < 2) return {};
  std::vector<std::pair<cl::cInt, std::size_t>> middles;
  middles.reserve(pieces.size());
  for (const Piece& piece : pieces) {
    std::size_t size = 0;
    for (const cl::Path& ring : piece.rings) size += ring.size();
    middles.emplace_back(piece.extent.left / 2 + piece.extent.right / 2, size);
  }
  std::sort(middles.begin(), middles.end());
  std::vector<cl::cInt> borders;
  std::size_t counted = 0;
  for (const auto& [middle, size] : middles) {
    counted += size;
    if (counted * strips >= (borders.size() + 1) * points && borders.size() + 1 < strips &&
        (borders.empty() || middle > borders.back())) {
      borders.push_back(middle);
    }
  }
  return borders;
}

// The part of `ring` on the side of `x` that `keep` holds (x >= `x` for
// +1, x <= `x` for -1): the crossings joined along the line (Sutherland
// and Hodgman's clipping by one edge).
void clipAt(const cl::Path& ring, cl::cInt x, int keep, cl::Path& out) {
  out.clear();
  const auto inside = [&](const cl::IntPoint& p) { return keep > 0 ? p.X >= x : p.X <= x; };
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const cl::IntPoint& a = ring[i];
    const cl::IntPoint& b = ring[(i + 1) % n];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      const double t = double(x - a.X) / double(b.X - a.X);
      out.emplace_back(x, a.Y + cl::cInt(std::llround(t * double(b.Y - a.Y))));
    }
  }
}

// The part of `piece` between `left` and `right` (its rings cut there:
// what its outer contour keeps less what its holes keep), added to `out`
// where anything is left.
void clipToSlab(const Piece& piece, cl::cInt left, cl::cInt right, std::vector<Piece>& out) {
  if (piece.extent.left >= left && piece.extent.right <= right) {
    out.push_back(piece);
    return;
  }
  Piece part;
  cl::Path scratch;
  for (const cl::Path& ring : piece.rings) {
    cl::Path cut;
    clipAt(ring, left, 1, scratch);
    clipAt(scratch, right, -1, cut);
    if (cut.size() >= 3) {
      part.rings.push_back(std::move(cut));
    } else if (part.rings.empty()) {
      return;
    }
  }
  if (part.rings.empty()) return;
  part.extent = extentOf(part.rings.front());
  out.push_back(std::move(part));
}

// The union of `pieces`, grown or shrunk by `delta` (none for 0).
std::optional<cl::Paths> unitedAndMoved(std::vector<Piece> pieces, bool roundJoins, double delta, double tolerance) {
  auto area = unitedPieces(std::move(pieces));
  if (!area || delta == 0.0 || area->empty()) return area;
  return offsetRings(*area, roundJoins, delta, tolerance);
}

// The part of `area` between `left` and `right`.
std::optional<cl::Paths> between(const cl::Paths& area, cl::cInt left, cl::cInt right, cl::cInt top,
                                 cl::cInt bottom) {
  const cl::Path strip = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  cl::Clipper clipper;
  clipper.AddPaths(area, cl::ptSubject, true);
  clipper.AddPath(strip, cl::ptClip, true);
  cl::Paths part;
  if (!clipper.Execute(cl::ctIntersection, part, cl::pftNonZero, cl::pftNonZero)) return std::nullopt;
  return part;
}

// The pieces cut into strips at `borders`, each strip united and moved
// out on its own and cut back to itself.
std::optional<cl::Paths> inStrips(const std::vector<Piece>& pieces, const std::vector<cl::cInt>& borders,
                                  bool roundJoins, double delta, double tolerance) {
  // Far enough beyond the strip that nothing left out reaches into it,
  // nor what the cuts along it add (twice the offset's reach), and a strip
  // of every height.
  const cl::cInt reach = 2 * cl::cInt(std::ceil(std::abs(delta) * (roundJoins ? 1.0 : kMiterReach))) + 16;
  Extent all = pieces.front().extent;
  for (const Piece& piece : pieces) {
    all.left = std::min(all.left, piece.extent.left);
    all.right = std::max(all.right, piece.extent.right);
    all.top = std::min(all.top, piece.extent.top);
    all.bottom = std::max(all.bottom, piece.extent.bottom);
  }
  cl::Paths result;
  for (std::size_t s = 0; s <= borders.size(); ++s) {
    const cl::cInt from = s == 0 ? all.left - 2 * reach : borders[s - 1];
    const cl::cInt to = s == borders.size() ? all.right + 2 * reach : borders[s];
    std::vector<Piece> near;
    for (const Piece& piece : pieces) {
      if (piece.extent.right >= from - reach && piece.extent.left <= to + reach) {
        clipToSlab(piece, from - reach, to + reach, near);
      }
    }
    if (near.empty()) continue;
    const auto moved = unitedAndMoved(std::move(near), roundJoins, delta, tolerance);
    if (!moved) return std::nullopt;
    const auto part = between(*moved, from, to, all.top - 2 * reach, all.bottom + 2 * reach);
    if (!part) return std::nullopt;
    result.insert(result.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
  }
  return result;
}

}  // namespace

std::optional<Path> offsetUnion(std::span<const Path> areas, float resScale, bool roundJoins, float distance,
                                std::size_t pointsPerStrip) {
  const float tol = toleranceFor(resScale);
  const double tolerance = double(tol) * kScale;
  const double delta = std::isfinite(distance) ? double(distance) * 0.5 * kScale : 0.0;
  try {
    std::size_t points = 0;
    auto pieces = piecesOf(areas, tol, points);
    if (!pieces) return std::nullopt;
    if (pieces->empty()) return Path();
    const std::vector<cl::cInt> borders = stripBorders(*pieces, points, pointsPerStrip);
    auto result = borders.empty() ? unitedAndMoved(std::move(*pieces), roundJoins, delta, tolerance)
                                  : inStrips(*pieces, borders, roundJoins, delta, tolerance);
    return result ? std::optional(fromClipper(*result)) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx
