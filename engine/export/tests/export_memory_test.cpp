// The memory checks of raster exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "engine/export/export_memory.h"

namespace qor::exports {
namespace {

// The whole-number parameter of the error; -1 when it has none by the name.
std::int64_t intParam(const Error& error, const std::string& name) {
  const auto& params = error.entries().front().info.params;
  const auto it = params.find(name);
  return it != params.end() && std::holds_alternative<std::int64_t>(it->second) ? std::get<std::int64_t>(it->second) : -1;
}

std::string memoryErrorId(const std::optional<Error>& error) { return error ? std::string(error->id()) : std::string(); }

TEST(ExportMemoryTest, TheCanvasMustFitWhenDrawingOnTheCpu) {
  const struct {
    std::int64_t available;
    bool cpu;
    const char* id;
  } cases[] = {
      {0, true, ""},                                     // unknown
      {-1, true, ""},                                    // unknown
      {100 * 50 * 4, true, "ENCODE.INSUFFICIENT_RESOURCES"},  // not larger
      {100 * 50 * 4 + 1, true, ""},
      {10, false, ""},                                   // the GPU holds its own canvas
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memoryErrorId(checkCanvasMemory(c.available, c.cpu, 100, 50)), c.id) << c.available << " cpu " << c.cpu;
  }
}

TEST(ExportMemoryTest, PixelBuffersMustFitOnceAndTogether) {
  constexpr std::int64_t kOne = 100 * 50 * 4;
  const struct {
    std::int64_t available;
    std::int32_t buffers;
    bool fails;
  } cases[] = {
      {0, 3, false},
      {kOne, 1, true},
      {kOne + 1, 1, false},
      {2 * kOne, 2, true},
      {2 * kOne + 1, 2, false},
      {2 * kOne + 1, 3, true},  // a colour mask needs a third
      {3 * kOne + 1, 3, false},
  };
  for (const auto& c : cases) {
    const auto error = checkPixelBufferMemory(c.available, 100, 50, 4, c.buffers);
    ASSERT_EQ(error.has_value(), c.fails) << c.available << " for " << c.buffers;
    if (!error) continue;
    EXPECT_EQ(memoryErrorId(error), "ENCODE.OUTPUT_SIZE_INSUFFICIENT_RESOURCES");
    EXPECT_EQ(intParam(*error, "width"), 100);
    EXPECT_EQ(intParam(*error, "height"), 50);
  }
  // Sizes far beyond any memory do not wrap around.
  EXPECT_TRUE(checkPixelBufferMemory(std::int64_t(1) << 40, 2000000000, 2000000000, 4, 2));
}

}  // namespace
}  // namespace qor::exports
