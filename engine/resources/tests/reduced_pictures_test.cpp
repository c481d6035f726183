// Pictures decoded for the size they are drawn at: a reduced decode kept
// for smaller drawings, a larger one (or the full decode) for a drawing that
// needs more pixels, the full decode without a size or once it is there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/tests/media_test_support.h"

namespace qor::compute {
namespace {

using resource::ResourceLifetime;
using testing::MediaServices;

// An 800 x 600 JPEG of a horizontal ramp.
std::vector<std::uint8_t> jpegPhoto() {
  std::vector<std::uint8_t> px(800 * 600 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const auto x = std::uint8_t((i / 4) % 800 * 255 / 799);
    px[i] = x, px[i + 1] = std::uint8_t(255 - x), px[i + 2] = 90, px[i + 3] = 255;
  }
  const gfx::Pixmap p(gfx::ImageInfo::make(800, 600, gfx::ColorType::RGBA8888, gfx::AlphaType::Opaque), px.data(),
                      800 * 4);
  return *gfx::encodeJpeg(p, 90);
}

struct Drawn {
  std::shared_ptr<gfx::Image> picture;
  int width() const { return picture ? picture->width() : 0; }
};

Drawn drawAt(MediaServices& env, DrawnSize size, const std::string& uri = "mem://photo.jpg") {
  const ImageLoadResult loaded = getDecodedImage(env.services, uri, ResourceLifetime::Referenced, size);
  EXPECT_EQ(loaded.status.state, resource::ResourceState::Ready);
  if (!loaded.image) return {};
  return {static_cast<const RasterImage&>(*loaded.image).image()};
}

TEST(ReducedPicturesTest, ADrawingGetsThePixelsItsSizeNeeds) {
  MediaServices env;
  env.putReady("mem://photo.jpg", jpegPhoto(), types::MimeType::ImageJpeg);
  // 100 x 75 drawn needs 200 x 150: a quarter (200) keeps a pixel too few,
  // so a half, of which the drawing samples the first mipmap level.
  const Drawn small = drawAt(env, {100.0f, 75.0f});
  ASSERT_TRUE(small.picture);
  EXPECT_EQ(small.width(), 200);
  EXPECT_EQ(small.picture->height(), 150);
  ASSERT_NE(small.picture->bitmap(), nullptr);
  // A smaller drawing, or one as large, keeps that decode.
  EXPECT_EQ(drawAt(env, {50.0f, 37.0f}).picture, small.picture);
  EXPECT_EQ(drawAt(env, {199.0f, 149.0f}).picture, small.picture);
  // Zoomed in, the half has too few pixels: the full decode.
  const Drawn zoomed = drawAt(env, {300.0f, 225.0f});
  EXPECT_EQ(zoomed.width(), 800);
  ASSERT_NE(zoomed.picture->bitmap(), nullptr);
  // Now that the full pixels are there, every drawing takes them.
  EXPECT_EQ(drawAt(env, {50.0f, 37.0f}).picture, zoomed.picture);
  // Without a size (a PDF page), the full picture.
  EXPECT_EQ(drawAt(env, {}).picture, zoomed.picture);
}

// An 800 x 600 PNG of the same ramp, opaque or with its right half
// transparent.
std::vector<std::uint8_t> pngPhoto(bool alpha) {
  std::vector<std::uint8_t> px(800 * 600 * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const auto x = std::uint8_t((i / 4) % 800 * 255 / 799);
    px[i] = x, px[i + 1] = std::uint8_t(255 - x), px[i + 2] = 90, px[i + 3] = alpha && x >= 128 ? 0 : 255;
  }
  const gfx::Pixmap p(gfx::ImageInfo::make(800, 600, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul), px.data(),
                      800 * 4);
  return *gfx::encodePng(p, 1);
}

// A PNG decodes at a step as a JPEG does, whether its header says it is
// opaque or it has alpha (whose hit-test mask is then made from that
// decode); the full picture is never decoded for it.
TEST(ReducedPicturesTest, APngDecodesReducedWithAlphaOrWithout) {
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    MediaServices env;
    env.putReady("mem://photo.png", pngPhoto(alpha), types::MimeType::ImagePng);
    const Drawn small = drawAt(env, {100.0f, 75.0f}, "mem://photo.png");
    ASSERT_TRUE(small.picture);
    EXPECT_EQ(small.width(), 200);
    EXPECT_EQ(small.picture->height(), 150);
    ASSERT_NE(small.picture->bitmap(), nullptr);
    // Transparent where the photo is: its right half.
    const std::uint8_t* middle = small.picture->bitmap()->data() + 75 * small.picture->bitmap()->rowBytes();
    EXPECT_EQ(middle[150 * 4 + 3], alpha ? 0 : 255);
    EXPECT_EQ(middle[50 * 4 + 3], 255);
    // The full picture, as the image cache holds it.
    const ImageLoadResult full = getImage(env.services, "mem://photo.png", ResourceLifetime::Referenced);
    ASSERT_TRUE(full.image);
    EXPECT_FALSE(static_cast<const RasterImage&>(*full.image).image()->isDecoded());
  }
}

TEST(ReducedPicturesTest, ALargerDrawingDecodesAgainAtALargerScale) {
  MediaServices env;
  env.putReady("mem://photo.jpg", jpegPhoto(), types::MimeType::ImageJpeg);
  const Drawn eighth = drawAt(env, {40.0f, 30.0f});
  EXPECT_EQ(eighth.width(), 50);
  const Drawn quarter = drawAt(env, {90.0f, 60.0f});
  EXPECT_EQ(quarter.width(), 100);
  EXPECT_NE(quarter.picture, eighth.picture);
  // The quarter serves the smaller drawing too.
  EXPECT_EQ(drawAt(env, {40.0f, 30.0f}).picture, quarter.picture);
  // The full image itself is never decoded for them.
  const auto full = getImage(env.services, "mem://photo.jpg", ResourceLifetime::Referenced);
  ASSERT_TRUE(full.image);
  EXPECT_FALSE(static_cast<const RasterImage&>(*full.image).image()->isDecoded());
  EXPECT_EQ(full.image->getWidth(), 800.0f);
}

// A picture beyond the size limit (maxImageSize 420 for the 800 x 600
// photo, a step of 1.9 as 4096 is of a 48-megapixel photo's 8064) decodes
// for each drawn size what it decodes within the limit, at the steps of its
// stored size.
TEST(ReducedPicturesTest, APictureBeyondTheSizeLimitDecodesAsWithinIt) {
  for (const DrawnSize drawn : {DrawnSize{40.0f, 30.0f}, DrawnSize{90.0f, 60.0f}, DrawnSize{100.0f, 75.0f}}) {
    SCOPED_TRACE(drawn.width);
    MediaServices within, beyond;
    beyond.settings().maxImageSize = 420;
    within.putReady("mem://photo.jpg", jpegPhoto(), types::MimeType::ImageJpeg);
    beyond.putReady("mem://photo.jpg", jpegPhoto(), types::MimeType::ImageJpeg);
    const Drawn expected = drawAt(within, drawn), got = drawAt(beyond, drawn);
    ASSERT_TRUE(expected.picture && got.picture);
    EXPECT_LT(expected.width(), 420);
    EXPECT_EQ(got.width(), expected.width());
    EXPECT_EQ(got.picture->height(), expected.picture->height());
  }
}

// Mipmaps of another kind than the 2 x 2 box's are made from the scale
// itself, so the reduced decode keeps it.
TEST(ReducedPicturesTest, OtherMipmapsKeepTheScaleTheyAreMadeFrom) {
  MediaServices env;
  env.settings().debug.useDebugMipmaps = true;
  env.putReady("mem://photo.jpg", jpegPhoto(), types::MimeType::ImageJpeg);
  EXPECT_EQ(drawAt(env, {100.0f, 75.0f}).width(), 400);
}

// A JPEG drawn in part decodes that part (with a margin, its edges on a
// grid of 8 pixels at one picture pixel a device pixel), showing the whole
// picture's extent from the part's first pixel, with the whole decode's
// pixels there. A drawing within it keeps it, as does one of its coverage
// alone; one of another part widens it to take in both; one of most of the
// picture decodes the whole.
TEST(ReducedPicturesTest, AJpegDrawnInPartDecodesThatPart) {
  MediaServices env;
  env.putReady("mem://photo.jpg", jpegPhoto(), types::MimeType::ImageJpeg);
  const DrawnSize part{800.0f, 600.0f, 0.255f, 0.105f, 0.495f, 0.395f};
  const Drawn first = drawAt(env, part);
  ASSERT_TRUE(first.picture);
  EXPECT_EQ(first.width(), 408 - 192);
  EXPECT_EQ(first.picture->height(), 248 - 48);
  EXPECT_EQ(first.picture->shownLeft(), -192.0f);
  EXPECT_EQ(first.picture->shownTop(), -48.0f);
  EXPECT_EQ(first.picture->shownWidth(), 800.0f);
  EXPECT_EQ(first.picture->shownHeight(), 600.0f);
  EXPECT_EQ(drawAt(env, {800.0f, 600.0f, 0.3f, 0.2f, 0.45f, 0.3f}).picture, first.picture);
  const Drawn both = drawAt(env, {800.0f, 600.0f, 0.615f, 0.105f, 0.695f, 0.395f});
  ASSERT_TRUE(both.picture);
  EXPECT_EQ(both.width(), 568 - 192);
  EXPECT_EQ(both.picture->shownLeft(), -192.0f);
  EXPECT_EQ(drawAt(env, part).picture, both.picture);
  // A drawing of its coverage alone (a drop shadow's silhouette) takes the
  // part of the opaque JPEG, whose edges stretch over the rest.
  DrawnSize coverage{800.0f, 600.0f};
  coverage.coverageOnly = true;
  EXPECT_EQ(drawAt(env, coverage).picture, both.picture);
  const auto full = getImage(env.services, "mem://photo.jpg", ResourceLifetime::Referenced);
  ASSERT_TRUE(full.image);
  const auto& whole = static_cast<const RasterImage&>(*full.image).image();
  EXPECT_FALSE(whole->isDecoded());
  EXPECT_EQ(drawAt(env, {800.0f, 600.0f, 0.0f, 0.0f, 0.95f, 0.9f}).picture, whole);
  const gfx::Bitmap* pixels = whole->bitmap();
  const gfx::Bitmap* partPixels = both.picture->bitmap();
  ASSERT_TRUE(pixels && partPixels);
  for (int y = 0; y < partPixels->height(); ++y) {
    ASSERT_EQ(std::memcmp(partPixels->data() + std::size_t(y) * partPixels->rowBytes(),
                          pixels->data() + std::size_t(y + 48) * pixels->rowBytes() + 192 * 4,
                          std::size_t(partPixels->width()) * 4),
              0)
        << "row " << y;
  }
}

// Only a JPEG decodes a part: a PNG drawn in part decodes whole.
TEST(ReducedPicturesTest, APngDrawnInPartDecodesWhole) {
  MediaServices env;
  env.putReady("mem://photo.png", pngPhoto(false), types::MimeType::ImagePng);
  EXPECT_EQ(drawAt(env, {800.0f, 600.0f, 0.25f, 0.1f, 0.5f, 0.4f}, "mem://photo.png").width(), 800);
}

}  // namespace
}  // namespace qor::compute
