// Tasks run side by side: each once, and the first failure passed on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/utils/side_by_side.h"

namespace qor::utils {
namespace {

TEST(SideBySideTest, RunsEachTaskOnceAndPassesOnTheFirstFailure) {
  const struct {
    std::size_t count;
    std::vector<std::size_t> failing;
  } cases[] = {{0, {}}, {1, {}}, {3, {}}, {8, {}}, {1, {0}}, {5, {3, 1}}, {4, {0, 2}}};
  for (const auto& c : cases) {
    std::vector<int> runs(c.count, 0);
    std::string thrown;
    try {
      runSideBySide(c.count, [&](std::size_t k) {
        ++runs[k];
        for (const std::size_t f : c.failing) {
          if (f == k) throw std::runtime_error(std::to_string(k));
        }
      });
    } catch (const std::runtime_error& error) {
      thrown = error.what();
    }
    for (std::size_t k = 0; k < c.count; ++k) EXPECT_EQ(runs[k], 1) << c.count << " " << k;
    std::string first;
    for (std::size_t k = 0; k < c.count && first.empty(); ++k) {
      for (const std::size_t f : c.failing) {
        if (f == k) first = std::to_string(k);
      }
    }
    EXPECT_EQ(thrown, first) << c.count;
  }
}

// Tasks that wait for one another finish: they run at once.
TEST(SideBySideTest, RunsTheTasksAtOnce) {
  std::atomic<int> started = 0;
  runSideBySide(3, [&](std::size_t) {
    ++started;
    while (started.load() < 3) {
    }
  });
  EXPECT_EQ(started.load(), 3);
}

}  // namespace
}  // namespace qor::utils
