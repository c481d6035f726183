/*
 * Checks how a compute service bounds surface sizes and turns a context's colour-space answers
 * into results, with contexts whose answers each test picks. The size and colour tests walk tables
 * of cases, building a new service over a LimitedContext for each row, so no state passes from one
 * row to the next. They then repeat the check on a service with no context and on one over a CPU
 * context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/compute/offscreen_cpu_context.h"
#include "engine/compute/skia_compute_service.h"

namespace qor::compute {
namespace {

// A context with a texture limit of its own and a fixed colour-space answer.
class LimitedContext final : public DummyComputeContext {
 public:
  LimitedContext(std::optional<std::int32_t> limit, ColorSpaceSupport support) : limit_(limit), support_(support) {}
  // An empty limit stands for a context that names none; the size table expects 16384 to hold
  // then.
  std::optional<std::int32_t> getMaxTextureSize() const override { return limit_; }
  ColorSpaceSupport supportsWorkingColorSpace(WorkingColorSpace) override { return support_; }

 private:
  std::optional<std::int32_t> limit_;
  ColorSpaceSupport support_;
};

TEST(SkiaComputeServiceTest, ServiceFieldsStartAsDocumented) {
  auto context = std::make_shared<OffscreenCPUContext>(1u, 1u);
  SkiaComputeService service(context);
  EXPECT_EQ(service.name, "qor::compute::SkiaComputeService");
  EXPECT_EQ(service.context(), context);
  EXPECT_TRUE(service.blitEnabled);
  EXPECT_EQ(service.workingColorSpace, WorkingColorSpace::sRGB);
}

TEST(SkiaComputeServiceTest, ClampsSurfaceSizes) {
  struct Case {
    std::optional<std::int32_t> limit;
    std::int32_t width, height;
    std::int32_t clampedWidth, clampedHeight;
  };
  // Both sides shrink by one factor, so the shape is kept: 10000 x 3 under 8192 scales by 0.8192,
  // and 3 becomes 2.46, stored as 2. No side ends below 1, which covers zero and negative input as
  // well as 16385 x 1.
  const Case cases[] = {
      {std::nullopt, 20000, 10000, 16384, 8192},
      {std::nullopt, 16384, 16384, 16384, 16384},
      {std::nullopt, 16385, 1, 16384, 1},
      {std::nullopt, 1, 16385, 1, 16384},
      {std::nullopt, 0, 500, 1, 500},
      {std::nullopt, -7, 1, 1, 1},
      {std::nullopt, 640, -1, 640, 1},
      {8192, 10000, 3, 8192, 2},
      {8192, 8192, 8193, 8191, 8192},
      {100, 300, 150, 100, 50},
  };
  for (const Case& c : cases) {
    SkiaComputeService service(std::make_shared<LimitedContext>(c.limit, ColorSpaceSupport::Supported));
    std::int32_t width = c.width;
    std::int32_t height = c.height;
    // The sizes are changed in place, hence the copies taken from the const case; the messages
    // below still print the input.
    service.clampToMaxSurfaceSize(width, height);
    EXPECT_EQ(width, c.clampedWidth) << c.width << " x " << c.height;
    EXPECT_EQ(height, c.clampedHeight) << c.width << " x " << c.height;
  }
  // Without a context the default limit holds.
  SkiaComputeService empty(nullptr);
  std::int32_t width = 40000;
  std::int32_t height = 20000;
  // The factor is 16384 / 40000 = 0.4096, which takes 20000 to 8192.
  empty.clampToMaxSurfaceSize(width, height);
  EXPECT_EQ(width, 16384);
  EXPECT_EQ(height, 8192);
}

TEST(SkiaComputeServiceTest, ColorSpaceRefusalsBecomeErrors) {
  struct Case {
    ColorSpaceSupport support;
    std::string error;  // empty: true
    std::string message;
  };
  // Only the three refusals become errors. The last row, a value cast from 17, must count as
  // support.
  const Case cases[] = {
      {ColorSpaceSupport::Supported, "", ""},
      {ColorSpaceSupport::UnsupportedByEngine, "COMPUTE.COLOR_SPACE_UNSUPPORTED_BY_ENGINE",
       "The engine does not support the requested color space on this platform.\n"},
      {ColorSpaceSupport::DisplayUnsupported, "COMPUTE.COLOR_SPACE_DISPLAY_UNSUPPORTED",
       "The current device does not support displaying the requested color space.\n"},
      {ColorSpaceSupport::BitDepthUnsupported, "COMPUTE.COLOR_SPACE_BIT_DEPTH_UNSUPPORTED",
       "The current device does not support the required pixel bit depth for the requested color space.\n"},
      {static_cast<ColorSpaceSupport>(17), "", ""},
  };
  for (const Case& c : cases) {
    SkiaComputeService service(std::make_shared<LimitedContext>(std::nullopt, c.support));
    const Result<bool> answer = service.supportsWorkingColorSpace(WorkingColorSpace::DisplayP3);
    if (c.error.empty()) {
      ASSERT_TRUE(answer.hasValue());
      EXPECT_TRUE(*answer);
    } else {
      // ASSERT leaves the test here, so error() is not read from a result that holds a value.
      ASSERT_FALSE(answer.hasValue()) << c.error;
      EXPECT_EQ(answer.error().id(), c.error);
      EXPECT_EQ(answer.error().getMessage(), c.message);
    }
  }

  // The built contexts: sRGB always, the unnamed space 1 never.
  SkiaComputeService cpu(std::make_shared<OffscreenCPUContext>(1u, 1u));
  // valueOr(false) makes an error fail the expectation instead of being read as a value.
  EXPECT_TRUE(cpu.supportsWorkingColorSpace(WorkingColorSpace::sRGB).valueOr(false));
  const Result<bool> one = cpu.supportsWorkingColorSpace(static_cast<WorkingColorSpace>(1));
  ASSERT_FALSE(one.hasValue());
  EXPECT_EQ(one.error().id(), "COMPUTE.COLOR_SPACE_UNSUPPORTED_BY_ENGINE");
}

}  // namespace
}  // namespace qor::compute
