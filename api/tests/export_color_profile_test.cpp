// Exports in the Display P3 working colour space carry its profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "api/tests/api_test_support.h"
#include "engine/compute/offscreen_cpu_context.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::testing {
namespace {

// A CPU surface provider whose device draws in Display P3.
class P3Context final : public compute::DummyComputeContext {
 public:
  // Answers for any colour space asked about, which leaves the setting as the one thing that
  // decides between sRGB and P3 in the test.
  compute::ColorSpaceSupport supportsWorkingColorSpace(compute::WorkingColorSpace) override {
    return compute::ColorSpaceSupport::Supported;
  }
  std::shared_ptr<gfx::Surface> createOffscreenSurface(std::int32_t width, std::int32_t height,
                                                       compute::WorkingColorSpace) override {
    // The colour space is not passed on: the surface is an ordinary raster one, enough for looking
    // at the profile in the encoded file but not at its colours.
    return gfx::Surface::makeRaster(width, height);
  }
};

class ExportColorProfileTest : public FacadeTest {
 protected:
  // Each test starts its facade on a context of its own (start).
  void SetUp() override {}

  // Has to come first in a test, as there is no facade before it; the page and the settings belong
  // to the facade made here.
  void start(std::shared_ptr<compute::IComputeContext> context) {
    api = std::make_unique<QOR>(std::move(context), std::make_shared<audio::AudioContext>(), settings::QORSettings{});
    page = createSceneWithPage(20.0f, 10.0f).second;
    qor().setWidth(page, 20.0f).value();
    qor().setHeight(page, 10.0f).value();
  }
  // Returns the encoded file, relying on an answer within the call. If the export fails, the
  // assertion leaves only the callback and the string stays empty.
  std::string exported(const std::string& mime) {
    std::string bytes;
    qor().exportToBuffer(
        page, mime,
        [&](QORResult<types::Data> result) {
          ASSERT_TRUE(result.hasValue()) << result.error().id();
          bytes.assign(reinterpret_cast<const char*>(result.value().bytes.get()), result.value().size);
        },
        ExportOptions{});
    return bytes;
  }
  Block page = 0;
};

// Searches raw bytes for the tag each format puts before an embedded profile: an iCCP chunk in
// PNG, ICC_PROFILE in a JPEG segment, an ICCP chunk in WebP.
bool holds(const std::string& bytes, std::string_view marker) { return bytes.find(marker) != std::string::npos; }

TEST_F(ExportColorProfileTest, TheP3ProfileComesWithTheSettingOnADeviceThatDrawsInP3) {
  start(std::make_shared<P3Context>());
  EXPECT_FALSE(holds(exported("image/png"), "iCCP")) << "sRGB by default";
  // Switched on a running facade, so the next export has to pick it up without a restart.
  settings().features.p3WorkingColorSpace = true;
  EXPECT_TRUE(holds(exported("image/png"), "iCCP"));
  EXPECT_TRUE(holds(exported("image/jpeg"), "ICC_PROFILE"));
  EXPECT_TRUE(holds(exported("image/webp"), "ICCP"));
}

// The setting alone is not enough: with a context that does not offer P3 the export succeeds
// without a profile.
TEST_F(ExportColorProfileTest, DevicesWithoutP3StayInSrgb) {
  start(std::make_shared<compute::OffscreenCPUContext>(1, 1));
  settings().features.p3WorkingColorSpace = true;
  EXPECT_FALSE(holds(exported("image/png"), "iCCP"));
}

}  // namespace
}  // namespace qor::testing
