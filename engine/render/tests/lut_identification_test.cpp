// The cache of LUT identifications: one digest per URI and process, an
// unreadable file tried again, engines on several threads.
#include "engine/render/lut_identification.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qor::render {
namespace {

// An empty string is a valid, cached answer, distinct from nullopt, so the second call must not
// read again. The cache outlives a test, which is why each test uses URIs of its own.
TEST(LutIdentification, AnUnknownLutIsAnsweredEmptyOncePerUri) {
  int reads = 0;
  auto bytes = [&]() -> std::optional<std::string> {
    ++reads;
    return std::string("not a built-in lut");
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(identifyLut("test://lut/a", bytes), std::string());
  EXPECT_EQ(identifyLut("test://lut/a", bytes), std::string());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(printed.rfind("Missing LUT filter hash. Add this line to LUTFilterHashToID: {\"", 0), 0u) << printed;
  EXPECT_NE(printed.find("\", \"test://lut/a\"},\n"), std::string::npos) << printed;
  EXPECT_FALSE(builtInLutForDigest("AAAA"));
}

// A failed read must not be cached, or the later readable bytes would never be seen.
TEST(LutIdentification, UnreadableBytesAreTriedAgain) {
  int reads = 0;
  EXPECT_FALSE(identifyLut("test://lut/b", [&]() -> std::optional<std::string> {
    ++reads;
    return std::nullopt;
  }));
  // No reader at all also gives no answer, and leaves the URI open for the next call.
  EXPECT_FALSE(identifyLut("test://lut/b", {}));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(identifyLut("test://lut/b", [&]() -> std::optional<std::string> {
    ++reads;
    return std::string("x");
  }));
  testing::internal::GetCapturedStdout();
  // The failed read and the successful one; the call between them had nothing to read with.
  EXPECT_EQ(reads, 2);
}

// Eight threads make 50 calls each over five URIs, so the same entries are contended from the
// start.
TEST(LutIdentification, EnginesOnSeveralThreadsShareTheCache) {
  std::atomic<int> reads = 0;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 50; ++k) {
        identifyLut("test://lut/shared/" + std::to_string(k % 5), [&]() -> std::optional<std::string> {
          ++reads;
          // Each thread supplies different bytes for the same URI, yet one message per URI is
          // expected.
          return std::string(1, char('a' + i));
        });
      }
    });
  }
  // Joined before the capture ends, so that the output of every thread is in it.
  for (auto& thread : threads) thread.join();
  const std::string printed = testing::internal::GetCapturedStdout();
  std::size_t lines = 0;
  for (const char c : printed) lines += c == '\n';
  EXPECT_EQ(lines, 5u) << "one message per URI";
  // A lower bound, which leaves room for threads that read the same URI at the same time.
  EXPECT_GE(reads.load(), 5);
}

}  // namespace
}  // namespace qor::render
