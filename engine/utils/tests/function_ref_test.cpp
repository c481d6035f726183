/*
 * Checks that FunctionRef runs the very callable it was made from, so state changes land in that
 * object, and that it can pass move-only values in and out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/utils/function_ref.h"

namespace qor::utils {
namespace {

int applyTwice(FunctionRef<int(int)> fn, int value) { return fn(fn(value)); }

TEST(FunctionRef, CallsTheReferencedObjectItself) {
  int calls = 0;
  auto add = [&calls](int v) {
    ++calls;
    return v + 10;
  };
  EXPECT_EQ(applyTwice(add, 1), 21);
  EXPECT_EQ(calls, 2);

  // A std::function is referenced, not copied: its state is the one called.
  std::function<int(int)> counted = [n = 0](int v) mutable { return v + ++n; };
  // The calls give 0 + 1 = 1, then 1 + 2 = 3, leaving n at 2. The direct call below therefore
  // returns 3; had a copy been called, it would return 1.
  EXPECT_EQ(applyTwice(counted, 0), 3);
  EXPECT_EQ(counted(0), 3);
}

TEST(FunctionRef, ForwardsMoveOnlyArgumentsAndResults) {
  auto take = [](std::unique_ptr<std::string> text) { return std::make_unique<std::string>(*text + "!"); };
  FunctionRef<std::unique_ptr<std::string>(std::unique_ptr<std::string>)> ref = take;
  const auto out = ref(std::make_unique<std::string>("hi"));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(*out, "hi!");
}

}  // namespace
}  // namespace qor::utils
