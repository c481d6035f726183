// Drop shadows in exports: under the block, moved by a world offset, cut
// away under the block when clipped, and in documents an embedded picture
// whose size stays bounded whatever the blur radius.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

#include "api/tests/cpu_export_fixture.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/render/block_drop_shadow.h"

namespace qor::testing {
namespace {

// Each test starts with a 30 x 20 blue rectangle at (10, 10) on a 100 x 60 page. The block covers
// x 10 to 40 and y 10 to 30, its shadow x 20 to 50 and y 20 to 40. The pixels read in the tests
// are chosen from these ranges, so they must change with the numbers in SetUp.
class ExportDropShadowTest : public CpuExportTest {
 protected:
  void SetUp() override {
    startWithPage(100.0f, 60.0f);
    std::tie(block, fill) = addColorRect(10.0f, 10.0f, 30.0f, 20.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    // A sharp red shadow 10 units right and 10 down.
    setSharpDropShadow(block, {1.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 10.0f);
  }

  // Pumps update() up to 20 times, until the callback has set bytes or an error. An error fails
  // the test here, while running out of updates only returns an empty optional, so the caller has
  // to check the result.
  std::optional<types::Data> exportBytes(Block target, const std::string& mime) {
    std::optional<types::Data> bytes;
    std::optional<std::string> error;
    qor().exportToBuffer(
        target, mime,
        [&](QORResult<types::Data> result) {
          if (!result.hasValue()) {
            error = std::string(result.error().id());
            return;
          }
          bytes = std::move(result.value());
        },
        ExportOptions{});
    for (int i = 0; i < 20 && !bytes && !error; ++i) qor().update();
    // The streamed *error is evaluated only when the check fails, which is when error holds a
    // value.
    EXPECT_FALSE(error) << *error;
    return bytes;
  }

  // Gives an empty bitmap when the export returned no bytes or they do not decode.
  gfx::Bitmap exportPng(Block target) {
    const auto bytes = exportBytes(target, "image/png");
    if (!bytes) return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->bytes.get());
    auto decoded = gfx::decodeImage(std::span(data, bytes->size));
    EXPECT_TRUE(decoded);
    return decoded ? std::move(*decoded) : gfx::Bitmap{};
  }

  Block block = 0;
  Block fill = 0;
};

// The tolerance of 0.02 is about 5 steps of an 8-bit channel.
void expectColor(const gfx::Color4f& actual, const gfx::Color4f& expected, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, 0.02f) << what;
  EXPECT_NEAR(actual.g, expected.g, 0.02f) << what;
  EXPECT_NEAR(actual.b, expected.b, 0.02f) << what;
  EXPECT_NEAR(actual.a, expected.a, 0.02f) << what;
}

TEST_F(ExportDropShadowTest, TheShadowLiesUnderTheBlockMovedByItsOffset) {
  const gfx::Bitmap image = exportPng(page);
  ASSERT_EQ(image.width(), 100);
  const gfx::Pixmap pixels = image.pixmap();
  expectColor(pixels.getColor(25, 20), kBlue, "the block over its shadow");
  expectColor(pixels.getColor(45, 35), kRed, "the shadow beyond the block");
  expectColor(pixels.getColor(15, 35), kWhite, "left of the shadow");
  expectColor(pixels.getColor(45, 15), kWhite, "above the shadow");
  expectColor(pixels.getColor(55, 45), kWhite, "beyond the shadow");

  // A turned block casts its shadow the same way in the world.
  ASSERT_TRUE(qor().setRotation(block, 3.14159265f).hasValue());
  const gfx::Bitmap turnedImage = exportPng(page);
  const gfx::Pixmap turned = turnedImage.pixmap();
  // Turned by half about its centre, the block covers the same area. An offset that turned with it
  // would put the shadow at x 0 to 30 and y 0 to 20, leaving (45, 35) white and (5, 5) red.
  expectColor(turned.getColor(45, 35), kRed, "still down and to the right");
  expectColor(turned.getColor(5, 5), kWhite, "not up and to the left");

  // Disabled: no shadow.
  ASSERT_TRUE(qor().setRotation(block, 0.0f).hasValue());
  ASSERT_TRUE(qor().setDropShadowEnabled(block, false).hasValue());
  const gfx::Bitmap plain = exportPng(page);
  expectColor(plain.pixmap().getColor(45, 35), kWhite, "no shadow");
}

TEST_F(ExportDropShadowTest, AClippedShadowDoesNotShowUnderATranslucentFill) {
  ASSERT_TRUE(qor().setColorRGBA(fill, "fill/color/value", 0.0f, 0.0f, 1.0f, 0.5f).hasValue());
  const gfx::Bitmap unclipped = exportPng(page);
  // This pixel lies inside both the block and its shadow.
  const gfx::Color4f underneath = unclipped.pixmap().getColor(35, 25);
  EXPECT_GT(underneath.r, 0.4f) << "the shadow shows through the translucent fill";
  ASSERT_TRUE(qor().setDropShadowClip(block, true).hasValue());
  const gfx::Bitmap clippedImage = exportPng(page);
  const gfx::Pixmap clipped = clippedImage.pixmap();
  // Half-transparent blue over white gives (0.5, 0.5, 1). With the red shadow still behind the
  // fill, green would be 0.
  expectColor(clipped.getColor(35, 25), gfx::Color4f{0.5f, 0.5f, 1.0f, 1.0f}, "only the fill over the page");
  expectColor(clipped.getColor(45, 35), kRed, "the shadow outside the block stays");
}

TEST_F(ExportDropShadowTest, DocumentsEmbedTheShadowAsAPictureOfBoundedSize) {
  const auto svg = exportBytes(page, "image/svg+xml");
  ASSERT_TRUE(svg);
  const std::string text(reinterpret_cast<const char*>(svg->bytes.get()), svg->size);
  EXPECT_NE(text.find("<image"), std::string::npos) << "the shadow as a picture";
  // A blur that would need a raster of millions of pixels per side.
  ASSERT_TRUE(qor().setDropShadowBlurRadiusX(block, 1.0e6f).hasValue());
  ASSERT_TRUE(qor().setDropShadowBlurRadiusY(block, 1.0e6f).hasValue());
  const auto blurred = exportBytes(page, "image/svg+xml");
  ASSERT_TRUE(blurred);
  const std::string large(reinterpret_cast<const char*>(blurred->bytes.get()), blurred->size);
  // The picture's pixel size, from the attributes of its element.
  const auto attribute = [&](const std::string& name) {
    const std::size_t element = large.find("<image");
    const std::size_t end = large.find('>', element);
    // The leading space keeps "width" from matching the end of a name such as stroke-width.
    const std::size_t at = large.find(" " + name + "=\"", element);
    // A match past the closing bracket belongs to a later element and counts as missing. The -1
    // then fails the checks for a size above 0.
    if (element == std::string::npos || at == std::string::npos || at > end) return -1.0f;
    // Skips the space, the name, the equals sign and the quote, 8 characters for width; stof stops
    // at the closing quote.
    return std::stof(large.substr(at + name.size() + 3, 16));
  };
  const float width = attribute("width");
  const float height = attribute("height");
  EXPECT_GT(width, 0.0f);
  EXPECT_GT(height, 0.0f);
  EXPECT_LE(width, float(render::kMaxShadowRasterSide));
  EXPECT_LE(height, float(render::kMaxShadowRasterSide));
}

}  // namespace
}  // namespace qor::testing
