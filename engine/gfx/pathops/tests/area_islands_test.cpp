// The pieces that touch one another, found by the sweep along x, are the
// groups that meeting each piece with every other one joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "engine/gfx/pathops/area_islands.h"

namespace qor::gfx::area_islands_test {
namespace {

using area_islands::Extent;
using area_islands::Piece;

// Each group's members in order, the groups in the order of their first.
std::vector<std::vector<std::size_t>> sortedGroups(std::vector<std::vector<std::size_t>> groups) {
  for (auto& group : groups) std::sort(group.begin(), group.end());
  std::sort(groups.begin(), groups.end());
  return groups;
}

// Every pair met: extents touch where they share a point, edges included.
std::vector<std::vector<std::size_t>> groupsOfEveryPair(const std::vector<Piece>& pieces) {
  std::vector<std::size_t> parent(pieces.size());
  std::iota(parent.begin(), parent.end(), std::size_t(0));
  const auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i];
    return i;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      const Extent& a = pieces[i].extent;
      const Extent& b = pieces[j].extent;
      if (a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom) parent[root(i)] = root(j);
    }
  }
  std::vector<std::vector<std::size_t>> groups(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) groups[root(i)].push_back(i);
  std::erase_if(groups, [](const std::vector<std::size_t>& group) { return group.empty(); });
  return groups;
}

// Seeded pages of pieces: rows of glyph-sized ones that touch their
// neighbours now and then, tall and wide ones across the rows, and pieces
// that share only an edge or a corner.
TEST(AreaPiecesTest, TouchingGroupsAreThoseOfEveryPairMet) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    std::vector<Piece> pieces(20 + random() % 400);
    for (Piece& piece : pieces) {
      const ClipperLib::cInt row = ClipperLib::cInt(random() % 12) * 100;
      const ClipperLib::cInt left = ClipperLib::cInt(random() % 1000);
      const bool across = random() % 40 == 0;
      const ClipperLib::cInt width = across ? ClipperLib::cInt(random() % 600) : ClipperLib::cInt(random() % 12);
      const ClipperLib::cInt height = across ? ClipperLib::cInt(random() % 900) : ClipperLib::cInt(random() % 40);
      piece.extent = {left, row + ClipperLib::cInt(random() % 60), left + width, 0};
      piece.extent.bottom = piece.extent.top + height;
    }
    const auto swept = area_islands::touchingGroups(pieces);
    for (const auto& group : swept) EXPECT_TRUE(std::is_sorted(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
      return pieces[a].extent.left < pieces[b].extent.left;
    })) << seed;
    EXPECT_EQ(sortedGroups(swept), sortedGroups(groupsOfEveryPair(pieces))) << seed;
  }
}

}  // namespace
}  // namespace qor::gfx::area_islands_test
