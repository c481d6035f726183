/*
 * Checks that a library opened by name reports a failed load through its state and a reason text,
 * and that lookups which fail leave a message naming library and function.
 */
#include "engine/utils/process_library.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::utils {
namespace {

TEST(ProcessLibrary, ALibraryThatIsMissingSaysWhyAndBindsNothing) {
  const ProcessLibrary library("libqor-no-such-library.so.7");
  EXPECT_FALSE(library.loaded());
  EXPECT_NE(library.reason().find("libqor-no-such-library.so.7"), std::string::npos) << library.reason();
  // Starts non-null, so the null check below shows that a failed bind clears the pointer rather
  // than leaving it as it was.
  int (*function)(int) = reinterpret_cast<int (*)(int)>(1);
  std::string missing;
  EXPECT_FALSE(library.bind("abs", function, missing));
  EXPECT_EQ(function, nullptr);
  EXPECT_EQ(missing, "libqor-no-such-library.so.7 has no abs");
}

TEST(ProcessLibrary, BindsTheFunctionsItHasAndNamesTheFirstItLacks) {
  const ProcessLibrary library("libm.so.6");
  ASSERT_TRUE(library.loaded()) << library.reason();
  double (*cosine)(double) = nullptr;
  std::string missing;
  ASSERT_TRUE(library.bind("cos", cosine, missing));
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_TRUE(missing.empty());
  void (*absent)() = nullptr;
  void (*alsoAbsent)() = nullptr;
  EXPECT_FALSE(library.bind("qor_no_such_function", absent, missing));
  // Shares the message string with the bind before it: the second failure must leave the first
  // name in place.
  EXPECT_FALSE(library.bind("qor_nor_this_one", alsoAbsent, missing));
  EXPECT_EQ(missing, "libm.so.6 has no qor_no_such_function");
}

}  // namespace
}  // namespace qor::utils
