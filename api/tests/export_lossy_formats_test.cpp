// JPEG and WebP exports decode to the colours that were drawn, within what
// their compression changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "api/tests/cpu_export_fixture.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"

namespace qor::testing {
namespace {

class ExportLossyFormatsTest : public CpuExportTest {
 protected:
  void SetUp() override {
    startWithPage(80.0f, 40.0f);
    addColorRect(0.0f, 0.0f, 40.0f, 40.0f, {0.2f, 0.4f, 0.8f, 1.0f});
  }
  // Runs no updates, so the callback has to fire before exportToBuffer returns for its picture to
  // be handed back. A failed export or undecodable bytes give nullopt.
  std::optional<gfx::Bitmap> exported(const std::string& mime, const ExportOptions& options) {
    std::optional<gfx::Bitmap> image;
    qor().exportToBuffer(
        page, mime,
        [&](QORResult<types::Data> result) {
          // A failure here leaves only the callback; the caller notices it by the missing picture.
          ASSERT_TRUE(result.hasValue()) << result.error().id();
          const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.value().bytes.get());
          if (auto decoded = gfx::decodeImage(std::span(bytes, result.value().size))) image = std::move(*decoded);
        },
        options);
    return image;
  }
};

TEST_F(ExportLossyFormatsTest, DecodedPixelsMatchTheDrawingWithinTheFormatsTolerance) {
  ExportOptions lossy;
  // Below 1, so this WebP case takes the lossy path, unlike the one with default options.
  lossy.webpQuality = 0.8f;
  const struct {
    const char* mime;
    ExportOptions options;
    float tolerance;
  } cases[] = {
      {"image/jpeg", {}, 0.04f},
      {"image/webp", lossy, 0.04f},
      {"image/webp", {}, 0.0f},  // quality 1 is lossless
  };
  for (const auto& c : cases) {
    const auto image = exported(c.mime, c.options);
    ASSERT_TRUE(image) << c.mime;
    ASSERT_EQ(image->width(), 80) << c.mime;
    ASSERT_EQ(image->height(), 40) << c.mime;
    // Both samples lie 20 pixels from the edge at x = 40, where lossy compression mixes the two
    // colours.
    const gfx::Color4f block = image->pixmap().getColor(20, 20);
    const gfx::Color4f background = image->pixmap().getColor(60, 20);
    // Half an 8-bit step absorbs float rounding. At tolerance 0 a red of 51/255 = 0.2 passes while
    // 52/255 = 0.204 fails; 0.04 allows about ten steps.
    const float slack = c.tolerance + 0.5f / 255.0f;
    EXPECT_NEAR(block.r, 0.2f, slack) << c.mime;
    EXPECT_NEAR(block.g, 0.4f, slack) << c.mime;
    EXPECT_NEAR(block.b, 0.8f, slack) << c.mime;
    EXPECT_NEAR(background.r, 1.0f, slack) << c.mime << ": white page";
    EXPECT_NEAR(background.b, 1.0f, slack) << c.mime << ": white page";
  }
}

}  // namespace
}  // namespace qor::testing
