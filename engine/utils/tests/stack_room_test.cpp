#include "engine/utils/stack_room.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/utils/tests/thread_with_stack.h"

namespace qor::utils {
namespace {

using qor::testing::onThreadWithStack;

// A recursion with a kilobyte of locals per level, each level through
// withStackRoom: the sum of the levels below `level`.
std::uint64_t sumBelow(std::uint64_t level, std::uint64_t throwAt = 0) {
  std::array<volatile std::uint8_t, 1024> locals{};
  locals[level % locals.size()] = 1;
  if (throwAt != 0 && level == throwAt) throw std::runtime_error("level " + std::to_string(level));
  if (level == 0) return 0;
  // The product keeps the locals alive across the call.
  return level + withStackRoom([&] { return sumBelow(level - 1, throwAt); }) * locals[level % locals.size()];
}

// 20,000 levels of a kilobyte (about 20 MB, more with a sanitizer's frames)
// on a thread of 256 KiB, which holds a few hundred of them: the levels
// past the thread's stack continue on segments, and every level returns.
TEST(StackRoomTest, RecursionDeeperThanTheThreadsStackReturnsFromEveryLevel) {
  constexpr std::uint64_t kLevels = 20000;
  std::uint64_t sum = 0;
  std::size_t leftBefore = 0;
  std::size_t leftAfter = 0;
  onThreadWithStack(std::size_t{256} << 10, [&] {
    leftBefore = stackLeft();
    sum = sumBelow(kLevels);
    leftAfter = stackLeft();
  });
  EXPECT_EQ(sum, kLevels * (kLevels + 1) / 2);
  EXPECT_LT(leftBefore, std::size_t{256} << 10);
  EXPECT_EQ(leftAfter, leftBefore);
}

// A throw many segments down reaches the caller with its message, and the
// thread's stack is its own again after it.
TEST(StackRoomTest, AnExceptionThrownOnASegmentComesOutOfTheWalk) {
  std::string message;
  std::size_t leftBefore = 0;
  std::size_t leftAfter = 0;
  onThreadWithStack(std::size_t{256} << 10, [&] {
    leftBefore = stackLeft();
    try {
      sumBelow(20000, 3);
    } catch (const std::runtime_error& error) {
      message = error.what();
    }
    leftAfter = stackLeft();
  });
  EXPECT_EQ(message, "level 3");
  EXPECT_EQ(leftAfter, leftBefore);
}

// With room on the stack the work runs where it is called.
TEST(StackRoomTest, WorkRunsInPlaceWhileTheStackHasRoom) {
  const std::size_t here = stackLeft();
  ASSERT_GT(here, kStackReserve);
  std::size_t inside = 0;
  withStackRoom([&] { inside = stackLeft(); });
  EXPECT_LE(inside, here);
  EXPECT_GT(inside + 4096, here);
}

}  // namespace
}  // namespace qor::utils
