#include "engine/gfx/pathops/area_islands.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/simple_rings.h"
#include "engine/utils/side_by_side.h"
#include "engine/utils/usable_cores.h"

namespace qor::gfx::area_islands {

namespace {

namespace cl = ClipperLib;
using namespace clipper_paths;

// The pieces united at once before their unions are united in pairs.
constexpr std::size_t kPiecesPerGroup = 16;

// The most runs of areas whose pieces are made side by side, and the
// points of the areas that make a run worth its thread.
constexpr std::size_t kMostPieceRuns = 4;
constexpr std::size_t kPiecePointsPerRun = 8192;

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

// An extent with its index, as the sweep below holds those it has passed.
struct Open {
  Extent extent;
  std::size_t index;
};

// The extents passed along x in horizontal bands of the page: an extent is
// held in each band it spans, so that the one at hand meets only those
// that share a band with it, where one list of all that reach it along x
// met every glyph of its column down the page. Extents that span more
// than kTallBands bands are held in a list of their own that every extent
// meets.
class BandedSweep {
 public:
  explicit BandedSweep(const std::vector<Extent>& extents) {
    if (extents.empty()) return;
    top_ = extents.front().top;
    ClipperLib::cInt bottom = extents.front().bottom;
    double heights = 0.0;
    for (const Extent& e : extents) {
      top_ = std::min(top_, e.top);
      bottom = std::max(bottom, e.bottom);
      heights += double(e.bottom - e.top);
    }
    // Bands as high as the extents are on average, and no more than
    // kMostBands of them.
    const double span = double(bottom - top_) + 1.0;
    const double height = std::max({1.0, heights / double(extents.size()), span / double(kMostBands)});
    height_ = ClipperLib::cInt(std::min(height, 0x1p62));
    bands_.resize(std::size_t(std::min(double(kMostBands), span / double(height_) + 1.0)));
  }

  // Joins `e` (index `index`) with every extent passed that it touches,
  // by `join`, and holds it: those passed are in the order of their left
  // sides, none to the right of e's.
  template <typename Join>
  void pass(const Extent& e, std::size_t index, const Join& join) {
    const std::size_t first = band(e.top);
    const std::size_t last = band(e.bottom);
    for (std::size_t b = first; b <= last; ++b) meet(bands_[b], e, join);
    meet(tall_, e, join);
    if (last - first >= kTallBands) {
      tall_.push_back({e, index});
      return;
    }
    for (std::size_t b = first; b <= last; ++b) bands_[b].push_back({e, index});
  }

 private:
  static constexpr std::size_t kMostBands = 1024;
  static constexpr std::size_t kTallBands = 8;

  std::size_t band(ClipperLib::cInt y) const {
    return std::min(std::size_t((y - top_) / height_), bands_.size() - 1);
  }

  // Those of `open` that end before e along x taken out (the last one moved
  // into their place; none after e reaches them), those that meet it
  // joined with it.
  template <typename Join>
  static void meet(std::vector<Open>& open, const Extent& e, const Join& join) {
    for (std::size_t k = 0; k < open.size();) {
      const Extent& other = open[k].extent;
      if (other.right < e.left) {
        open[k] = open.back();
        open.pop_back();
        continue;
      }
      if (other.top <= e.bottom && e.top <= other.bottom) join(open[k].index);
      ++k;
    }
  }

  ClipperLib::cInt top_ = 0;
  ClipperLib::cInt height_ = 1;
  std::vector<std::vector<Open>> bands_;
  std::vector<Open> tall_;
};

// The extents that touch one another, as groups of their indices (in the
// order of their left sides).
std::vector<std::vector<std::size_t>> groupsOf(const std::vector<Extent>& extents) {
  std::vector<std::size_t> parent(extents.size());
  for (std::size_t i = 0; i < extents.size(); ++i) parent[i] = i;
  const auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // The left sides sorted with their indices beside them (the sort takes
  // the same steps as on the indices alone, by the same comparisons).
  struct Left {
    ClipperLib::cInt left;
    std::size_t index;
  };
  std::vector<Left> order(extents.size());
  for (std::size_t i = 0; i < extents.size(); ++i) order[i] = {extents[i].left, i};
  std::sort(order.begin(), order.end(), [](const Left& a, const Left& b) { return a.left < b.left; });
  // Each extent joined with those before it that it meets: the groups do
  // not depend on the order of the joins.
  BandedSweep sweep(extents);
  for (const Left& at : order) {
    sweep.pass(extents[at.index], at.index, [&](std::size_t other) { parent[root(at.index)] = root(other); });
  }
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> groupOf(extents.size(), SIZE_MAX);
  for (const Left& at : order) {
    std::size_t& group = groupOf[root(at.index)];
    if (group == SIZE_MAX) {
      group = groups.size();
      groups.emplace_back();
    }
    groups[group].push_back(at.index);
  }
  return groups;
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

// The pieces of the contours of one area whose extents meet: as they are
// where they are simple already, else united.
bool addAreaPieces(cl::Paths& contours, cl::PolyFillType fill, std::vector<Piece>& pieces, std::size_t& points) {
  std::vector<Extent> extents;
  extents.reserve(contours.size());
  for (const cl::Path& ring : contours) extents.push_back(extentOf(ring));
  for (const std::vector<std::size_t>& group : groupsOf(extents)) {
    const std::size_t first = pieces.size();
    if (simple_rings::addPiecesIfSimple(contours, extents, group, fill, pieces)) {
      for (std::size_t k = first; k < pieces.size(); ++k) {
        for (const cl::Path& ring : pieces[k].rings) points += ring.size();
      }
      continue;
    }
    cl::Clipper clipper;
    for (const std::size_t i : group) clipper.AddPath(contours[i], cl::ptSubject, true);
    cl::PolyTree tree;
    if (!clipper.Execute(cl::ctUnion, tree, fill, fill)) return false;
    for (const cl::PolyNode* outer : tree.Childs) addPieces(*outer, pieces, points);
  }
  return true;
}

}  // namespace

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

std::optional<std::vector<Piece>> piecesOf(std::span<const Path> areas, float tolerance, std::size_t& points) {
  // The areas in runs of about equal points, each run's pieces made on a
  // thread of its own and joined in the areas' order: the pieces the areas
  // give one after another.
  std::size_t total = 0;
  for (const Path& area : areas) total += area.points().size();
  const std::size_t parts = std::clamp<std::size_t>(
      std::min({std::size_t(utils::usableCores()), kMostPieceRuns, total / kPiecePointsPerRun, areas.size()}), 1,
      kMostPieceRuns);
  std::vector<std::size_t> ends;
  std::size_t sum = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    sum += areas[i].points().size();
    if (ends.size() + 1 < parts && sum * parts >= total * (ends.size() + 1)) ends.push_back(i + 1);
  }
  ends.push_back(areas.size());
  std::vector<std::vector<Piece>> runs(ends.size());
  std::vector<std::size_t> runPoints(ends.size(), 0);
  std::vector<char> failed(ends.size(), 0);
  utils::runSideBySide(ends.size(), [&](std::size_t k) {
    for (std::size_t i = k == 0 ? 0 : ends[k - 1]; i < ends[k] && failed[k] == 0; ++i) {
      auto polygons = toClipper(areas[i], tolerance);
      if (!polygons) {
        failed[k] = 1;
      } else if (!polygons->empty() && !addAreaPieces(*polygons, fillOf(areas[i]), runs[k], runPoints[k])) {
        failed[k] = 1;
      }
    }
  });
  points = 0;
  std::vector<Piece> pieces;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (failed[k] != 0) return std::nullopt;
    points += runPoints[k];
    if (pieces.empty()) {
      pieces = std::move(runs[k]);
    } else {
      pieces.insert(pieces.end(), std::make_move_iterator(runs[k].begin()), std::make_move_iterator(runs[k].end()));
    }
  }
  return pieces;
}

std::vector<std::vector<std::size_t>> touchingGroups(const std::vector<Piece>& pieces) {
  std::vector<Extent> extents;
  extents.reserve(pieces.size());
  for (const Piece& piece : pieces) extents.push_back(piece.extent);
  return groupsOf(extents);
}

std::optional<cl::Paths> unitedPieces(std::vector<Piece> pieces) {
  cl::Paths area;
  std::size_t count = 0;
  for (const Piece& piece : pieces) count += piece.rings.size();
  area.reserve(count);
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
  return area;
}

}  // namespace qor::gfx::area_islands
