#include "engine/compression/decompressed_room.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace qor::compression {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kLeast = 128 * 1024;

// The rooms an output goes through from `first`, full each time, until it
// has room for `until` bytes.
std::vector<std::size_t> roomsFrom(std::size_t first, std::size_t bound, bool declared, std::size_t limit,
                                   std::size_t until) {
  std::vector<std::size_t> rooms = {first};
  while (rooms.back() < until && rooms.size() < 64) {
    rooms.push_back(nextDecompressedRoom(rooms.back(), bound, declared, limit, kLeast));
  }
  return rooms;
}

TEST(DecompressedRoom, AnOutputGrowsToTheDeclaredSizeOnceItHoldsAnEighthOfIt) {
  struct Case {
    const char* name;
    std::size_t first;
    std::size_t bound;
    bool declared;
    std::size_t until;
    std::vector<std::size_t> rooms;
  };
  const std::size_t limit = 1024 * kMiB;
  const Case cases[] = {
      // The save of a scene of 30,000 pages, two graphics each: 860 MB out of
      // 11.6, whose first room is eight times that. It went through 373 and
      // 745 MB as well.
      {"a large document", 8 * std::size_t{11643738}, 860322756, true, 860322756,
       {8 * std::size_t{11643738}, 16 * std::size_t{11643738}, 860322756}},
      {"a frame declaring the limit", kMiB, limit, true, limit,
       {kMiB, 2 * kMiB, 4 * kMiB, 8 * kMiB, 16 * kMiB, 32 * kMiB, 64 * kMiB, 128 * kMiB, limit}},
      {"a frame of no declared size", kMiB, limit, false, limit,
       {kMiB, 2 * kMiB, 4 * kMiB, 8 * kMiB, 16 * kMiB, 32 * kMiB, 64 * kMiB, 128 * kMiB, 256 * kMiB, 512 * kMiB,
        limit}},
      {"a small room", 1000, 100 * kMiB, true, 100 * kMiB,
       {1000, kLeast, 2 * kLeast, 4 * kLeast, 8 * kLeast, 16 * kLeast, 32 * kLeast, 64 * kLeast, 128 * kLeast,
        100 * kMiB}},
      {"output past the declared size", 10 * kMiB, 10 * kMiB, true, limit,
       {10 * kMiB, 20 * kMiB, 40 * kMiB, 80 * kMiB, 160 * kMiB, 320 * kMiB, 640 * kMiB, limit}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roomsFrom(c.first, c.bound, c.declared, limit, c.until), c.rooms) << c.name;
  }
}

// Against doubling all the way (as the output grew before): the room is the
// same, or the declared size where the output holds an eighth of it, so it
// is never more than eight times what came out and never past the bound.
TEST(DecompressedRoom, GrowsAsDoublingDoesOrToTheDeclaredSizeAtOnce) {
  auto doubled = [](std::size_t held, std::size_t bound, std::size_t limit) {
    return std::min(std::max(held * 2, kLeast), held >= bound ? limit : bound);
  };
  for (const unsigned seed : {1u, 2u, 3u, 99u, 2027u}) {
    std::mt19937_64 random(seed);
    for (int step = 0; step < 20000; ++step) {
      const std::size_t limit = 1 + random() % (4096 * kMiB);
      const std::size_t bound = random() % 4 == 0 ? limit : 1 + random() % limit;
      const bool declared = bound != limit || random() % 2 == 0;
      const std::size_t held = random() % 3 == 0 ? bound : random() % limit;
      const std::size_t room = nextDecompressedRoom(held, bound, declared, limit, kLeast);
      const std::size_t before = doubled(held, bound, limit);
      const bool atOnce = declared && held < bound && held >= bound / 8;
      EXPECT_EQ(room, atOnce ? bound : before) << "seed " << seed << " step " << step;
      if (atOnce) {
        EXPECT_LE(room, std::max(8 * held, kLeast)) << "seed " << seed << " step " << step;
      }
      EXPECT_LE(room, held >= bound ? limit : bound) << "seed " << seed << " step " << step;
    }
  }
}

}  // namespace
}  // namespace qor::compression
