#include "engine/utils/stack_room.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace qor::utils {
namespace {

// Runs `work` on a thread of its own with a stack of `bytes`.
void onThreadWithStack(std::size_t bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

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
