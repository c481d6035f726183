// The geometry the hit test relies on: the rubber band's overlap with
// rotated areas, the screen-to-scene mapping of requests and the mask
// lookups of image fills.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/codec/encoded_image.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/image_info.h"
#include "engine/hittest/alpha_coverage.h"
#include "engine/hittest/hit_test_math_service.h"
#include "engine/hittest/request_conversion.h"
#include "engine/model/designblocks/media_effect_animation_props.h"

namespace qor::hittest {
namespace {

// Puts the corners on the plane z = 0 with w = 1, in the order given, which should run around the
// outline. Corners left out would stay zero.
MathQuad quadOf(std::initializer_list<glm::vec2> corners) {
  MathQuad quad{};
  int i = 0;
  for (const glm::vec2& c : corners) quad[static_cast<std::size_t>(i++)] = glm::vec4(c, 0.0f, 1.0f);
  return quad;
}

// In the "off the corner" case the diamond's edge from (13, 9) to (9, 13) lies on x + y = 22,
// while the rectangle's corner (10, 10) reaches only 20. The bounding boxes still share 9 to 10 on
// both axes, so the case fails if only the x and y axes are tested for separation.
TEST(HitTestMath, QuadOverlapCountsTouchingAndSeparatesRotatedQuads) {
  HitTestMathService math;
  const MathRect rect{0.0f, 0.0f, 10.0f, 10.0f};
  const struct {
    const char* name;
    MathQuad quad;
    bool overlaps;
  } cases[] = {
      {"touching the right edge", quadOf({{10, 2}, {14, 2}, {14, 6}, {10, 6}}), true},
      {"inside", quadOf({{2, 2}, {4, 2}, {4, 4}, {2, 4}}), true},
      {"around", quadOf({{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}), true},
      {"apart", quadOf({{11, 0}, {12, 0}, {12, 1}, {11, 1}}), false},
      // A diamond whose bounding box overlaps the corner but whose edge
      // separates from it.
      {"rotated off the corner", quadOf({{13, 9}, {17, 13}, {13, 17}, {9, 13}}), false},
      {"rotated over the corner", quadOf({{10, 7}, {13, 10}, {10, 13}, {7, 10}}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(math.overlapsQuad(rect, c.quad, 0.0f), c.overlaps) << c.name;
}

TEST(HitTestMath, EdgeCasesOfTheOtherTests) {
  HitTestMathService math;
  // A point on the border counts as inside; half a unit further out does not.
  EXPECT_TRUE(math.containsPoint({0, 0, 10, 10}, {10.0f, 0.0f}));
  EXPECT_FALSE(math.containsPoint({0, 0, 10, 10}, {10.5f, 0.0f}));
  // The ray runs along x at height z = 1 and never meets the triangle's plane z = 0.
  const MathRay parallel{{0, 0, 1}, {1, 0, 0}};
  EXPECT_FALSE(math.intersectsRayTriangle(parallel, {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}, 1e-6f));
  // Falls on the triangle at (0.2, 0.2, 0), inside because 0.2 + 0.2 is below 1.
  const MathRay down{{0.2f, 0.2f, 1}, {0, 0, -1}};
  EXPECT_TRUE(math.intersectsRayTriangle(down, {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}, 1e-6f));
  // The first two planes share a normal and have no common point; negative infinity is the signal
  // for that.
  const glm::vec3 none = math.intersectPlanes({{1, 0, 0}, 0}, {{1, 0, 0}, 1}, {{0, 0, 1}, 0});
  EXPECT_TRUE(std::isinf(none.x) && none.x < 0.0f);
  // A plane holds the points where dot(normal, p) + d = 0, so d = -1 along x means x = 1.
  const glm::vec3 corner = math.intersectPlanes({{1, 0, 0}, -1}, {{0, 1, 0}, -2}, {{0, 0, 1}, -3});
  EXPECT_FLOAT_EQ(corner.x, 1.0f);
  EXPECT_FLOAT_EQ(corner.y, 2.0f);
  EXPECT_FLOAT_EQ(corner.z, 3.0f);
  // With no planes there is nothing to be outside of.
  EXPECT_TRUE(math.isPointInsidePlanes({}, {5, 5, 5}, 0.0f));
  EXPECT_TRUE(math.intersectsRayBox({{-5, 0.5f, 0.5f}, {1, 0, 0}}, {{0, 0, 0}, {1, 1, 1}}));
  // The box lies behind the ray's origin, so a hit on the backward extension of the line must not
  // count.
  EXPECT_FALSE(math.intersectsRayBox({{5, 0.5f, 0.5f}, {1, 0, 0}}, {{0, 0, 0}, {1, 1, 1}}));
}

TEST(RequestConversion, ScreenPixelsMapThroughTheCameraIntoTheScene) {
  designblocks::Camera camera;
  camera.resolution = {800.0f, 600.0f};
  camera.zoomLevel = 2.0f;
  // The camera's position is the centre of its view. At zoom 2 the 800 x 600 output shows 400 x
  // 300 scene units, so pixel (800, 600) lands at (100 + 200, 50 + 150) = (300, 200).
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(100.0f, 50.0f, 0.0f));
  const struct {
    glm::vec2 screen;
    glm::vec2 scene;
  } cases[] = {{{400, 300}, {100, 50}}, {{0, 0}, {-100, -100}}, {{800, 600}, {300, 200}}};
  for (const auto& c : cases) {
    const glm::vec2 scene = screenToScene(camera, world, c.screen);
    // The tolerance leaves room for float rounding in the matrix inversions.
    EXPECT_NEAR(scene.x, c.scene.x, 1e-3f) << c.screen.x;
    EXPECT_NEAR(scene.y, c.scene.y, 1e-3f) << c.screen.y;
  }
}

// The shorter side scales along: 4000 x 3000 gives 3000 * 256 / 4000 = 192. For 257 x 10 the
// result 9.96 becomes 10 and is not cut to 9, and a side of 1 stays 1 instead of vanishing.
// Smaller pictures are not enlarged, and a picture with an empty side has an empty mask.
TEST(AlphaCoverage, MasksAreAtMost256OnTheLongerSide) {
  const struct {
    int w, h, maskW, maskH;
  } cases[] = {{1000, 500, 256, 128}, {4000, 3000, 256, 192}, {257, 10, 256, 10}, {300, 1, 256, 1},
               {512, 1, 256, 1},      {100, 100, 100, 100},  {256, 256, 256, 256}, {0, 5, 0, 0}};
  for (const auto& c : cases) {
    const glm::ivec2 size = coverageMaskSize(c.w, c.h);
    EXPECT_EQ(size.x, c.maskW) << c.w << "x" << c.h;
    EXPECT_EQ(size.y, c.maskH) << c.w << "x" << c.h;
  }
}

TEST(AlphaCoverage, AMaskOfAPictureIsTransparentOnlyWhereAllItsPixelsAre) {
  // 800 x 600, opaque but for the right half and one opaque pixel there.
  auto bitmap = gfx::Bitmap::allocate(gfx::ImageInfo::make(800, 600, gfx::ColorType::BGRA8888, gfx::AlphaType::Premul));
  ASSERT_TRUE(bitmap.has_value());
  for (int y = 0; y < 600; ++y) {
    std::uint8_t* row = bitmap->data() + static_cast<std::size_t>(y) * bitmap->rowBytes();
    // Byte 3 of a BGRA pixel is its alpha. Rows are reached through rowBytes, which may be larger
    // than width * 4.
    for (int x = 0; x < 800; ++x) row[static_cast<std::size_t>(x) * 4 + 3] = x < 400 ? 255 : 0;
  }
  // Pixel (799, 10). A mask pixel covers 3.125 source pixels per side, so this one falls into
  // column 255, row 3, where it is a small minority; averaging with a threshold could lose it.
  bitmap->data()[static_cast<std::size_t>(10) * bitmap->rowBytes() + 799 * 4 + 3] = 255;
  const auto image = gfx::Image::makeFromBitmap(std::move(*bitmap));
  const AlphaCoverageMask mask = makeAlphaCoverageMask(*image);
  EXPECT_EQ(mask.width, 256);
  EXPECT_EQ(mask.height, 192);
  // True means transparent, so the opaque left half reads false.
  EXPECT_FALSE(sampleAlphaCoverage(mask, 0.25f, 0.5f));
  EXPECT_TRUE(sampleAlphaCoverage(mask, 0.75f, 0.5f));
  // The lone opaque pixel keeps its mask pixel.
  EXPECT_FALSE(sampleAlphaCoverage(mask, 0.9999f, 10.0f / 600.0f));
  // Outside [0, 1] the edge decides; NaN reads the first column.
  EXPECT_TRUE(sampleAlphaCoverage(mask, 7.0f, 0.5f));
  EXPECT_FALSE(sampleAlphaCoverage(mask, std::numeric_limits<float>::quiet_NaN(), 0.5f));
  // A mask without pixels reports no point as transparent.
  EXPECT_FALSE(sampleAlphaCoverage(AlphaCoverageMask{}, 0.5f, 0.5f));
}

// A PNG drawn small decodes reduced (gfx::makeReducedImage, as the
// drawing asks for it); the mask of its picture is what the full decode's
// pixels give, and one whose header says it is opaque is full without them.
TEST(AlphaCoverage, APngDrawnReducedKeepsTheMaskOfItsFullPixels) {
  for (const bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "with alpha" : "opaque");
    std::vector<std::uint8_t> px(600 * 300 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      const std::size_t x = i / 4 % 600;
      // The condition groups as (alpha && x >= 300) ? 0 : 255: the right half is transparent in
      // the alpha pass, and the other pass is opaque throughout.
      px[i] = std::uint8_t(x), px[i + 1] = 40, px[i + 2] = 200, px[i + 3] = alpha && x >= 300 ? 0 : 255;
    }
    const gfx::Pixmap p(gfx::ImageInfo::make(600, 300, gfx::ColorType::RGBA8888, gfx::AlphaType::Unpremul), px.data(),
                        600 * 4);
    auto png = gfx::encodePng(p, 1);
    ASSERT_TRUE(png.hasValue());
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(*png);
    auto full = gfx::makeImageFromEncoded(bytes);
    ASSERT_TRUE(full.has_value());
    const auto reduced = gfx::makeReducedImage(**full, 150, true);
    ASSERT_TRUE(reduced);
    ASSERT_NE(reduced->bitmap(), nullptr);
    EXPECT_LT(reduced->width(), 600);
    const AlphaCoverageMask mask = makeAlphaCoverageMask(**full);
    // Building the mask decodes the picture only if it may have transparency. This also shows that
    // making the reduced image left the full one undecoded.
    EXPECT_EQ((*full)->isDecoded(), alpha);
    auto decoded = gfx::decodeImage(*bytes);
    ASSERT_TRUE(decoded.has_value());
    // The reference mask comes from a separate full decode of the same bytes.
    const AlphaCoverageMask before = makeAlphaCoverageMask(*gfx::Image::makeFromBitmap(std::move(*decoded)));
    EXPECT_EQ(mask.width, before.width);
    EXPECT_EQ(mask.height, before.height);
    EXPECT_EQ(mask.alpha, before.alpha);
    EXPECT_EQ(sampleAlphaCoverage(mask, 0.75f, 0.5f), alpha);
    EXPECT_FALSE(sampleAlphaCoverage(mask, 0.25f, 0.5f));
  }
}

TEST(AlphaCoverage, BlockPointsMapThroughTheCropIntoTheMask) {
  HitTestAlphaCoverage coverage;
  coverage.frameSize = {200.0f, 100.0f};
  // The content twice the frame, moved left by half the frame's width.
  coverage.crop.scaleX = 2.0f;
  coverage.crop.scaleY = 2.0f;
  coverage.crop.translationX = -0.5f;
  // The content is 400 x 200 and starts at x = -0.5 * 200 = -100. The point (100, 50) is thus 200
  // of 400 across and 50 of 200 down.
  const glm::vec2 uv = toAlphaCoverageCoordinates({100.0f, 50.0f}, coverage);
  EXPECT_FLOAT_EQ(uv.x, 0.5f);
  EXPECT_FLOAT_EQ(uv.y, 0.25f);
}

}  // namespace
}  // namespace qor::hittest
