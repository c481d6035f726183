#include "engine/gfx/pathops/simple_rings.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qor::gfx::simple_rings {

namespace {

namespace cl = ClipperLib;

// How far from the origin the points of contours looked at may lie, so
// that the turns below are exact in 64 bits (their products of
// differences stay below 2^62).
constexpr cl::cInt kReach = cl::cInt(1) << 30;

// A point as Clipper's, without its constructor: the segments of a group
// are held on the stack uninitialised (setting them to zero was a tenth
// of the look).
struct Point {
  cl::cInt X, Y;
  bool operator==(const Point&) const = default;
};

Point pointOf(const cl::IntPoint& p) { return {p.X, p.Y}; }

// The sign of the turn from a to b to c.
int turn(const Point& a, const Point& b, const Point& c) {
  const cl::cInt cross = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// Whether p, on the line through a and b, lies on the segment.
bool within(const Point& a, const Point& b, const Point& p) {
  return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
         p.Y <= std::max(a.Y, b.Y);
}

// Whether the segments ab and cd share a point.
bool meet(const Point& a, const Point& b, const Point& c, const Point& d) {
  if (std::max(a.X, b.X) < std::min(c.X, d.X) || std::max(c.X, d.X) < std::min(a.X, b.X) ||
      std::max(a.Y, b.Y) < std::min(c.Y, d.Y) || std::max(c.Y, d.Y) < std::min(a.Y, b.Y)) {
    return false;
  }
  const int d1 = turn(a, b, c), d2 = turn(a, b, d), d3 = turn(c, d, a), d4 = turn(c, d, b);
  if (d1 * d2 < 0 && d3 * d4 < 0) return true;
  return (d1 == 0 && within(a, b, c)) || (d2 == 0 && within(a, b, d)) || (d3 == 0 && within(c, d, a)) ||
         (d4 == 0 && within(c, d, b));
}

// A segment of a ring, with its extent.
struct Segment {
  cl::cInt left, right, top, bottom;
  Point a, b;
  std::uint32_t ring, index;
};

// Whether the rings' segments cross, touch or fold back nowhere, every
// segment of some length. Each pair of segments whose extents meet is
// looked at, whatever their order among those of equal left ends.
// (At most kMaxPoints segments, kept on the stack: a page of text looks at
// thousands of glyphs. They are swept in the order of keys of their left
// ends and places, which sort as whole numbers where the segments
// themselves took most of the look to move.)
bool apart(std::span<const cl::Path* const> rings) {
  std::array<Segment, kMaxPoints> segments;
  std::size_t used = 0;
  cl::cInt least = rings.front()->front().X;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    const cl::Path& ring = *rings[r];
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point a = pointOf(ring[i]);
      const Point b = pointOf(ring[i + 1 < ring.size() ? i + 1 : 0]);
      if (a == b) return false;
      segments[used++] = {std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y),
                          a, b, std::uint32_t(r), std::uint32_t(i)};
      least = std::min(least, a.X);
    }
  }
  // A segment's left end past the least one (below 2^31: the points lie
  // within kReach) above its place among them (below kMaxPoints).
  static_assert(kMaxPoints <= 256);
  std::array<std::uint64_t, kMaxPoints> keys;
  for (std::size_t k = 0; k < used; ++k) keys[k] = std::uint64_t(segments[k].left - least) << 8 | k;
  std::sort(keys.begin(), keys.begin() + std::ptrdiff_t(used));
  const auto at = [&](std::size_t k) -> const Segment& { return segments[keys[k] & 255]; };
  // Swept along x: each segment met by those that start before it ends.
  for (std::size_t s = 0; s < used; ++s) {
    const Segment& u = at(s);
    for (std::size_t t = s + 1; t < used && at(t).left <= u.right; ++t) {
      const Segment& v = at(t);
      // Apart along y they do not meet; neighbours share a corner, and so
      // a part of their extents.
      if (v.top > u.bottom || u.top > v.bottom) continue;
      const Segment& one = u.ring < v.ring || (u.ring == v.ring && u.index < v.index) ? u : v;
      const Segment& two = &one == &u ? v : u;
      const std::size_t n = rings[one.ring]->size();
      const bool next = one.ring == two.ring && (two.index == one.index + 1 || (one.index == 0 && two.index + 1 == n));
      if (!next) {
        if (meet(one.a, one.b, two.a, two.b)) return false;
        continue;
      }
      // Neighbours share a corner and nothing else: no fold back.
      const Segment& first = two.index == one.index + 1 ? one : two;
      const Segment& second = two.index == one.index + 1 ? two : one;
      if (turn(first.a, first.b, second.b) == 0 &&
          (within(first.a, first.b, second.b) || within(second.a, second.b, first.a))) {
        return false;
      }
    }
  }
  return true;
}

// Whether p lies inside the ring (p lies on none of its segments).
bool inside(const cl::Path& ring, const cl::IntPoint& p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const cl::IntPoint& a = ring[i];
    const cl::IntPoint& b = ring[j];
    if ((a.Y > p.Y) != (b.Y > p.Y)) {
      // The crossing's side of p, exactly: (p - a) against (b - a) by the
      // direction of the edge.
      const int side = turn(pointOf(a), pointOf(b), pointOf(p));
      if ((b.Y > a.Y) ? side > 0 : side < 0) in = !in;
    }
  }
  return in;
}

}  // namespace

bool addPiecesIfSimple(cl::Paths& contours, std::span<const area_islands::Extent> extents,
                       std::span<const std::size_t> group, cl::PolyFillType fill,
                       std::vector<area_islands::Piece>& pieces) {
  if (fill != cl::pftNonZero && fill != cl::pftEvenOdd) return false;
  if (group.size() > kMaxRings) return false;
  std::array<const cl::Path*, kMaxRings> held{};
  std::size_t points = 0;
  std::size_t count = 0;
  for (const std::size_t i : group) {
    if (contours[i].size() < 3) return false;
    // Every point within reach where the contour's extent is.
    const area_islands::Extent& e = extents[i];
    if (e.left <= -kReach || e.right >= kReach || e.top <= -kReach || e.bottom >= kReach) return false;
    points += contours[i].size();
    if (points > kMaxPoints) return false;
    held[count++] = &contours[i];
  }
  const std::span<const cl::Path* const> rings(held.data(), count);
  if (!apart(rings)) return false;
  // Each ring's depth (how many others hold it) and the ring right around
  // it.
  std::array<std::size_t, kMaxRings> depth{}, parent{};
  parent.fill(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (i != j && inside(*rings[j], rings[i]->front())) ++depth[i];
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (depth[j] + 1 == depth[i] && inside(*rings[j], rings[i]->front())) parent[i] = j;
    }
  }
  // Each ring's orientation, taken once.
  std::array<bool, kMaxRings> positive{};
  for (std::size_t i = 0; i < count; ++i) positive[i] = cl::Orientation(*rings[i]);
  // By the non-zero rule each ring is a border only where the directions
  // alternate from one depth to the next.
  if (fill == cl::pftNonZero) {
    for (std::size_t i = 0; i < count; ++i) {
      if (parent[i] != count && positive[i] == positive[parent[i]]) return false;
    }
  }
  // How many holes each outer ring has.
  std::array<std::size_t, kMaxRings> holes{};
  for (std::size_t i = 0; i < count; ++i) {
    if (depth[i] % 2 != 0) ++holes[parent[i]];
  }
  std::array<std::size_t, kMaxRings> pieceOf{};
  for (std::size_t i = 0; i < count; ++i) {
    if (depth[i] % 2 != 0) continue;
    area_islands::Piece piece;
    piece.rings.reserve(1 + holes[i]);
    piece.rings.push_back(std::move(contours[group[i]]));
    if (!positive[i]) cl::ReversePath(piece.rings.back());
    // Reversed or not, the ring keeps its extent.
    piece.extent = extents[group[i]];
    pieceOf[i] = pieces.size();
    pieces.push_back(std::move(piece));
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (depth[i] % 2 == 0) continue;
    cl::Path hole = std::move(contours[group[i]]);
    if (positive[i]) cl::ReversePath(hole);
    pieces[pieceOf[parent[i]]].rings.push_back(std::move(hole));
  }
  return true;
}

}  // namespace qor::gfx::simple_rings
