// The kept obstacles of pages taking their places give what the plain
// passes over the whole list give, for every page of a run, however the
// pages come and wherever they are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/designblocks/blocks/design/page_placement_obstacles.h"

namespace qor::designblocks {
namespace {

using ecs::Entity;

// The placement passes one after another, each over the whole list of
// pages in the way: the plain form the obstacle index must agree with.
glm::vec2 plainPasses(glm::vec2 start, float outset, glm::vec2 outerSize, float gap,
                      const std::vector<PagePlacementRect>& rects) {
  glm::vec2 position = start;
  bool moved = !rects.empty();
  while (moved) {
    moved = false;
    for (const auto& r : rects) {
      const float left = position.x - outset;
      const float top = position.y - outset;
      if (left < r.x + r.w && r.x < left + outerSize.x && r.y + r.h > top && top + outerSize.y > r.y) {
        const float next = r.x + r.w + gap + outset;
        if (next > position.x) {
          position.x = next;
          moved = true;
        }
      }
    }
  }
  return position;
}

const PagePlacementRect* plainNearest(const std::vector<PagePlacementRect>& rects, glm::vec2 point) {
  const PagePlacementRect* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const auto& rect : rects) {
    const glm::vec2 centre{rect.x + rect.w / 2.0f, rect.y + rect.h / 2.0f};
    const glm::vec2 d = centre - point;
    const float distance = d.x * d.x + d.y * d.y;
    if (distance < best) {
      best = distance;
      nearest = &rect;
    }
  }
  if (nearest == nullptr && !rects.empty()) nearest = &rects.front();
  return nearest;
}

struct Placed {
  PagePlacementRect rect;
  std::size_t order;
};

// One run: pages already in the scene, then pages taking their places one
// after the other, most added at the end, some before others, of a few
// sizes (so that what a candidate did is reused), in rows that touch.
void runSeed(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const float sizes[] = {100.0f, 60.0f, 140.0f};
  const float rows[] = {0.0f, 100.0f, 50.0f};
  const glm::vec2 camera{static_cast<float>(pick(800)), static_cast<float>(pick(200))};
  PagePlacementObstacles obstacles(camera);
  std::vector<Placed> plain;
  std::size_t nextOrder = 1000;
  const auto add = [&](const PagePlacementRect& rect, std::size_t order) {
    obstacles.add(rect, order);
    const auto at = std::upper_bound(plain.begin(), plain.end(), order,
                                     [](std::size_t value, const Placed& p) { return value < p.order; });
    plain.insert(at, Placed{rect, order});
  };
  const int existing = pick(12);
  for (int i = 0; i < existing; ++i) {
    const float side = sizes[pick(3)];
    add({static_cast<float>(pick(20) * 20), rows[pick(3)], side, side, Entity{static_cast<std::uint32_t>(i + 1)}},
        static_cast<std::size_t>(pick(1000)));
  }
  for (int step = 0; step < 60; ++step) {
    std::vector<PagePlacementRect> list;
    for (const auto& p : plain) list.push_back(p.rect);
    const PagePlacementRect* expectedNearest = plainNearest(list, camera);
    const PagePlacementRect* nearest = obstacles.nearest();
    ASSERT_EQ(nearest == nullptr, expectedNearest == nullptr) << "seed " << seed << " step " << step;
    if (nearest != nullptr) {
      EXPECT_EQ(nearest->page, expectedNearest->page) << "seed " << seed << " step " << step;
      EXPECT_EQ(obstacles.last().page, list.back().page) << "seed " << seed << " step " << step;
    }
    const float side = sizes[pick(2)];
    const float outset = pick(4) == 0 ? 5.0f : 0.0f;
    const glm::vec2 outer{side + 2.0f * outset, side + 2.0f * outset};
    glm::vec2 start{0.0f, rows[pick(3)]};
    if (!list.empty()) {
      const PagePlacementRect& anchor = pick(3) == 0 ? list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))]
                                                     : *expectedNearest;
      start = {anchor.x + anchor.w + 40.0f + outset, anchor.y};
    }
    const glm::vec2 expected = plainPasses(start, outset, outer, 40.0f, list);
    const glm::vec2 placed = obstacles.resolve(start, outset, outer, 40.0f);
    ASSERT_EQ(placed, expected) << "seed " << seed << " step " << step;
    // Mostly after every page so far, now and then before some.
    const std::size_t order = pick(8) == 0 ? static_cast<std::size_t>(pick(static_cast<int>(nextOrder))) : nextOrder++;
    add({placed.x - outset, placed.y - outset, outer.x, outer.y, Entity{static_cast<std::uint32_t>(100 + step)}}, order);
  }
}

TEST(PagePlacementObstacles, KeptObstaclesPlaceAsThePlainPassesDo) {
  for (unsigned seed = 1; seed <= 300; ++seed) runSeed(seed);
}

// A float of a few kinds: whole, fractional, large, tiny, and now and then
// not finite.
float randomLength(std::mt19937& random, float scale) {
  switch (random() % 16) {
    case 0:
      return std::ldexp(static_cast<float>(random() % 1000), static_cast<int>(random() % 60) - 30);
    case 1:
      return random() % 4 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    case 2:
      return 0.0f;
    default:
      return static_cast<float>(random() % static_cast<unsigned>(scale)) + (random() % 2 ? 0.5f : 0.0f);
  }
}

// Pages of random sizes (each its own), random outsets, in a few rows and
// between the rows, placed mostly after the pages before them and now and
// then before some, starting at random anchors: the index and the
// remembered moves place every page where the plain passes do.
void runVariedSeed(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](unsigned n) { return static_cast<float>(random() % n); };
  const glm::vec2 camera{pick(3000), pick(300)};
  PagePlacementObstacles obstacles(camera);
  std::vector<Placed> plain;
  std::size_t nextOrder = 100;
  const float gap = random() % 5 == 0 ? 3.3866667f : 40.0f;
  const float rows[] = {0.0f, 120.0f, 60.5f, -200.0f};
  const auto add = [&](const PagePlacementRect& rect, std::size_t order) {
    obstacles.add(rect, order);
    const auto at = std::upper_bound(plain.begin(), plain.end(), order,
                                     [](std::size_t value, const Placed& p) { return value < p.order; });
    plain.insert(at, Placed{rect, order});
  };
  const int existing = static_cast<int>(random() % 30);
  for (int i = 0; i < existing; ++i) {
    add({pick(4000), rows[random() % 4], 1 + pick(300), 1 + pick(300), Entity{static_cast<std::uint32_t>(i + 1)}},
        random() % 100);
  }
  const unsigned steps = 150;
  for (unsigned step = 0; step < steps; ++step) {
    std::vector<PagePlacementRect> list;
    for (const auto& p : plain) list.push_back(p.rect);
    const float outset = random() % 6 == 0 ? randomLength(random, 10) : (random() % 3 == 0 ? 5.0f : 0.0f);
    const float w = random() % 10 == 0 ? randomLength(random, 300) : 50 + pick(200);
    const float h = random() % 10 == 0 ? randomLength(random, 300) : 50 + pick(200);
    const glm::vec2 outer{w + 2.0f * outset, h + 2.0f * outset};
    glm::vec2 start{0.0f, rows[random() % 4]};
    if (!list.empty()) {
      const PagePlacementRect* nearest = obstacles.nearest();
      const PagePlacementRect& anchor = random() % 3 == 0 ? list[random() % list.size()] : *nearest;
      start = {anchor.x + anchor.w + gap + outset, random() % 4 == 0 ? pick(400) - 100 : anchor.y};
    }
    const glm::vec2 expected = plainPasses(start, outset, outer, gap, list);
    const glm::vec2 placed = obstacles.resolve(start, outset, outer, gap);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(placed.x), std::bit_cast<std::uint32_t>(expected.x))
        << "seed " << seed << " step " << step << ": " << placed.x << " where the plain passes give " << expected.x;
    const std::size_t order = random() % 10 == 0 ? random() % nextOrder : nextOrder++;
    add({placed.x - outset, placed.y - outset, outer.x, outer.y, Entity{static_cast<std::uint32_t>(1000 + step)}},
        order);
  }
}

TEST(PagePlacementObstacles, PagesOfVariedSizesPlaceAsThePlainPassesDo) {
  for (unsigned seed = 1; seed <= 400; ++seed) runVariedSeed(seed);
}

TEST(PagePlacementObstacles, ARowOfPagesOfVariedSizesPlacedTogetherEndsAtTheRowsEnd) {
  // 100,000 pages of as many sizes, each starting right of the first: each
  // goes to the end of the row, past every page before it.
  PagePlacementObstacles obstacles(glm::vec2{0.0f, 0.0f});
  obstacles.add({0, 0, 100, 100, Entity{1}}, 0);
  float end = 100.0f;
  for (std::size_t i = 1; i < 100000; ++i) {
    const glm::vec2 outer{static_cast<float>(100 + (i * 7919) % 97), static_cast<float>(100 + (i * 104729) % 89)};
    const glm::vec2 placed = obstacles.resolve({140, 0}, 0, outer, 40);
    ASSERT_EQ(placed, glm::vec2(i == 1 ? 140.0f : end + 40.0f, 0.0f)) << i;
    obstacles.add({placed.x, placed.y, outer.x, outer.y, Entity{static_cast<std::uint32_t>(i + 1)}}, i);
    end = placed.x + outer.x;
  }
}

TEST(PagePlacementObstacles, ARowOfPagesPlacedTogetherEndsAtTheRowsEnd) {
  // 100,000 pages of one size, each starting right of the first: each goes
  // to the end of the row, past every page before it (the plain passes
  // would test five billion rectangles).
  PagePlacementObstacles obstacles(glm::vec2{0.0f, 0.0f});
  obstacles.add({0, 0, 100, 100, Entity{1}}, 0);
  for (std::size_t i = 1; i < 100000; ++i) {
    ASSERT_EQ(obstacles.nearest()->page, Entity{1});
    const glm::vec2 placed = obstacles.resolve({140, 0}, 0, {100, 100}, 40);
    ASSERT_EQ(placed, glm::vec2(140.0f * static_cast<float>(i), 0.0f)) << i;
    obstacles.add({placed.x, placed.y, 100, 100, Entity{static_cast<std::uint32_t>(i + 1)}}, i);
  }
}

}  // namespace
}  // namespace qor::designblocks
