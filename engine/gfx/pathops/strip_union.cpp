#include "engine/gfx/pathops/strip_union.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/ring_offset.h"

namespace qor::gfx {

namespace {

namespace cl = ClipperLib;
using namespace clipper_paths;

constexpr std::size_t kMaxStrips = 512;
// The pieces united at once before their unions are united in pairs.
constexpr std::size_t kPiecesPerGroup = 16;
// How far a mitred corner reaches, in multiples of the offset (the miter
// limit of region_offset.h).
constexpr double kMiterReach = 4.0;

struct Extent {
  cl::cInt left = 0, top = 0, right = 0, bottom = 0;
};

Extent extentOf(const cl::Path& ring) {
  Extent e{ring.front().X, ring.front().Y, ring.front().X, ring.front().Y};
  for (const cl::IntPoint& p : ring) {
    e.left = std::min(e.left, p.X);
    e.right = std::max(e.right, p.X);
    e.top = std::min(e.top, p.Y);
    e.bottom = std::max(e.bottom, p.Y);
  }
  return e;
}

// An outer contour of an area (Clipper's positive orientation) with the
// holes right inside it (the other orientation): every point of it winds
// once, so that pieces can be taken one by one, and pieces together wind
// as often as they overlap. Its extent is its outer contour's.
struct Piece {
  cl::Paths rings;
  Extent extent;
};

void addPieces(const cl::PolyNode& outer, std::vector<Piece>& pieces, std::size_t& points) {
  if (outer.Contour.size() < 3) return;
  Piece piece;
  piece.rings.push_back(outer.Contour);
  piece.extent = extentOf(outer.Contour);
  points += outer.Contour.size();
  for (const cl::PolyNode* hole : outer.Childs) {
    if (hole->Contour.size() >= 3) {
      piece.rings.push_back(hole->Contour);
      points += hole->Contour.size();
    }
    for (const cl::PolyNode* island : hole->Childs) addPieces(*island, pieces, points);
  }
  pieces.push_back(std::move(piece));
}

// Each area as pieces without overlaps.
std::optional<std::vector<Piece>> piecesOf(std::span<const Path> areas, float tolerance, std::size_t& points) {
  std::vector<Piece> pieces;
  points = 0;
  for (const Path& area : areas) {
    auto polygons = toClipper(area, tolerance);
    if (!polygons) return std::nullopt;
    if (polygons->empty()) continue;
    cl::Clipper clipper;
    clipper.AddPaths(*polygons, cl::ptSubject, true);
    cl::PolyTree tree;
    if (!clipper.Execute(cl::ctUnion, tree, fillOf(area), fillOf(area))) return std::nullopt;
    for (const cl::PolyNode* outer : tree.Childs) addPieces(*outer, pieces, points);
  }
  return pieces;
}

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

// One union by the nonzero rule (nothing where Clipper fails).
std::optional<cl::Paths> united(const cl::Paths& polygons) {
  cl::Paths out;
  cl::Clipper clipper;
  clipper.AddPaths(polygons, cl::ptSubject, true);
  if (!clipper.Execute(cl::ctUnion, out, cl::pftNonZero, cl::pftNonZero)) return std::nullopt;
  return out;
}

// The union of `parts`, neighbours along the strip, united in pairs: where
// they overlap, what lies inside is gone before it meets the edges of the
// others (uniting all at once crossed every edge with every other).
std::optional<cl::Paths> unitedInTree(std::vector<cl::Paths> parts) {
  while (parts.size() > 1) {
    std::vector<cl::Paths> next;
    next.reserve(parts.size() / 2 + 1);
    for (std::size_t i = 0; i < parts.size(); i += 2) {
      cl::Paths pair = std::move(parts[i]);
      if (i + 1 < parts.size()) {
        pair.insert(pair.end(), std::make_move_iterator(parts[i + 1].begin()),
                    std::make_move_iterator(parts[i + 1].end()));
      }
      auto joined = united(pair);
      if (!joined) return std::nullopt;
      next.push_back(std::move(*joined));
    }
    parts = std::move(next);
  }
  return parts.empty() ? cl::Paths() : united(parts.front());
}

// The pieces whose extents touch one another, as groups (indices into
// `pieces`): a piece whose extent meets no other one's is a group of its
// own, which needs no union.
std::vector<std::vector<std::size_t>> touchingGroups(const std::vector<Piece>& pieces) {
  std::vector<std::size_t> order(pieces.size()), parent(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) order[i] = parent[i] = i;
  const auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return pieces[a].extent.left < pieces[b].extent.left; });
  std::vector<std::size_t> open;
  for (const std::size_t i : order) {
    const Extent& e = pieces[i].extent;
    std::erase_if(open, [&](std::size_t j) { return pieces[j].extent.right < e.left; });
    for (const std::size_t j : open) {
      if (pieces[j].extent.top <= e.bottom && e.top <= pieces[j].extent.bottom) parent[root(i)] = root(j);
    }
    open.push_back(i);
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> groupOf(pieces.size(), SIZE_MAX);
  for (const std::size_t i : order) {
    std::size_t& group = groupOf[root(i)];
    if (group == SIZE_MAX) {
      group = groups.size();
      groups.emplace_back();
    }
    groups[group].push_back(i);
  }
  return groups;
}

// The union of `pieces`, grown or shrunk by `delta` (none for 0): a piece
// that touches no other one is its own union; those that do are united a
// few neighbours (by their tops) at a time.
std::optional<cl::Paths> unitedAndMoved(std::vector<Piece> pieces, bool roundJoins, double delta, double tolerance) {
  cl::Paths area;
  for (std::vector<std::size_t>& group : touchingGroups(pieces)) {
    if (group.size() == 1) {
      cl::Paths& rings = pieces[group.front()].rings;
      area.insert(area.end(), std::make_move_iterator(rings.begin()), std::make_move_iterator(rings.end()));
      continue;
    }
    std::sort(group.begin(), group.end(),
              [&](std::size_t a, std::size_t b) { return pieces[a].extent.top < pieces[b].extent.top; });
    std::vector<cl::Paths> parts;
    for (std::size_t k = 0; k < group.size(); ++k) {
      if (k % kPiecesPerGroup == 0) parts.emplace_back();
      cl::Paths& rings = pieces[group[k]].rings;
      parts.back().insert(parts.back().end(), std::make_move_iterator(rings.begin()),
                          std::make_move_iterator(rings.end()));
    }
    auto joined = unitedInTree(std::move(parts));
    if (!joined) return std::nullopt;
    area.insert(area.end(), std::make_move_iterator(joined->begin()), std::make_move_iterator(joined->end()));
  }
  if (delta == 0.0 || area.empty()) return area;
  return offsetRings(area, roundJoins, delta, tolerance);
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
