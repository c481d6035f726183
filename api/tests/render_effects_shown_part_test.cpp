// Fills drawn through their effects and blur are worked out only over the
// part of their raster a canvas shows: a canvas that shows part of a page
// gets the pixels a canvas showing all of it has there, and a huge blurred
// block costs what is seen of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "api/tests/cpu_export_fixture.h"
#include "api/tests/png_export_capture.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/render/block_drawing.h"

namespace qor::testing {
namespace {

using Random = std::mt19937;

float uniformIn(Random& random, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
int intIn(Random& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

// An effect type with the properties the test varies, each within a range.
struct EffectKind {
  const char* type;
  struct Key {
    const char* key;
    float lo, hi;
  };
  std::vector<Key> keys;
};

// Every effect whose kernel reads around a pixel, and a few that do not.
const std::vector<EffectKind>& effectKinds() {
  static const std::vector<EffectKind> kinds = {
      {"pixelize", {{"effect/pixelize/horizontalPixelSize", 1, 24}, {"effect/pixelize/verticalPixelSize", 1, 24}}},
      {"half_tone", {{"effect/half_tone/scale", 0, 1}, {"effect/half_tone/angle", 0, 1}}},
      {"glow", {{"effect/glow/size", 0, 1}, {"effect/glow/amount", 0, 1}, {"effect/glow/darkness", 0, 1}}},
      {"tilt_shift", {{"effect/tilt_shift/amount", 0, 0.05f}, {"effect/tilt_shift/position", 0, 1}}},
      {"extrude_blur", {{"effect/extrude_blur/amount", 0, 1}}},
      {"dot_pattern", {{"effect/dot_pattern/dots", 1, 40}, {"effect/dot_pattern/size", 0, 1}, {"effect/dot_pattern/blur", 0, 1}}},
      {"radial_pixel", {{"effect/radial_pixel/radius", 0.02f, 0.3f}, {"effect/radial_pixel/segments", 0.005f, 0.1f}}},
      {"cross_cut", {{"effect/cross_cut/offset", 0, 0.2f}, {"effect/cross_cut/slices", 1, 10}, {"effect/cross_cut/time", 0, 2}}},
      {"mirror", {{"effect/mirror/side", 0, 3}}},
      {"shifter", {{"effect/shifter/amount", 0, 0.3f}, {"effect/shifter/angle", 0, 6}}},
      {"liquid", {{"effect/liquid/amount", 0, 0.5f}, {"effect/liquid/scale", 0, 1}, {"effect/liquid/time", 0, 2}}},
      {"tv_glitch", {{"effect/tv_glitch/distortion", 0, 3}, {"effect/tv_glitch/speed", 0, 1}}},
      {"outliner", {{"effect/outliner/amount", 0, 1}, {"effect/outliner/passthrough", 0, 1}}},
      {"sharpie", {}},
      {"adjustments",
       {{"effect/adjustments/sharpness", -1, 1}, {"effect/adjustments/clarity", -1, 1}, {"effect/adjustments/brightness", -0.4f, 0.4f}}},
      {"vignette", {{"effect/vignette/offset", 0, 1}, {"effect/vignette/darkness", 0, 1}}},
      {"linocut", {{"effect/linocut/scale", 0, 1}}},
      {"posterize", {{"effect/posterize/levels", 2, 10}}},
  };
  return kinds;
}

struct BlurKind {
  const char* type;
  std::vector<EffectKind::Key> keys;
};

const std::vector<BlurKind>& blurKinds() {
  static const std::vector<BlurKind> kinds = {
      {"uniform", {{"blur/uniform/intensity", 0.03f, 0.4f}}},
      {"linear",
       {{"blur/linear/blurRadius", 2, 40}, {"blur/linear/x1", 0, 1}, {"blur/linear/y1", 0, 1}, {"blur/linear/x2", 0, 1},
        {"blur/linear/y2", 0, 1}}},
      {"mirrored",
       {{"blur/mirrored/blurRadius", 2, 40}, {"blur/mirrored/size", 0, 100}, {"blur/mirrored/gradientSize", 0, 100},
        {"blur/mirrored/x1", 0, 1}, {"blur/mirrored/y1", 0, 1}, {"blur/mirrored/x2", 0, 1}, {"blur/mirrored/y2", 0, 1}}},
      {"radial",
       {{"blur/radial/blurRadius", 2, 40}, {"blur/radial/radius", 0, 100}, {"blur/radial/gradientRadius", 0, 100},
        {"blur/radial/x", 0, 1}, {"blur/radial/y", 0, 1}}},
  };
  return kinds;
}

class RenderEffectsShownPartTest : public CpuExportTest {
 protected:
  // Sets a number property, as a float or, where the key holds an integer,
  // rounded.
  void setNumber(Block block, const std::string& key, float value) {
    if (qor().setFloat(block, key, value).hasValue()) return;
    ASSERT_TRUE(qor().setInt(block, key, int(std::lround(value))).hasValue()) << key;
  }

  void setRandomKeys(Random& random, Block block, const std::vector<EffectKind::Key>& keys) {
    for (const auto& k : keys) setNumber(block, k.key, uniformIn(random, k.lo, k.hi));
  }

  // A block that fits the page however it is turned, with a random fill,
  // shape, effects, blur and drop shadow. `plain` keeps to what the canvas
  // draws alike wherever the drawing starts: unturned rectangles and
  // ellipses, solid and linear fills (turned shapes, stars and radial
  // gradients come out a few levels apart along their edges).
  void addRandomBlock(Random& random, float pageWidth, float pageHeight, bool plain) {
    const char* shapes[] = {"rect", "ellipse", "star"};
    const Block block = qor().create("graphic").value();
    const char* shape = shapes[intIn(random, 0, plain ? 1 : 2)];
    ASSERT_TRUE(qor().setShape(block, qor().createShape(shape).value()).hasValue());
    const char* fills[] = {"color", "gradient/linear", "gradient/radial"};
    const char* fillType = fills[intIn(random, 0, plain ? 1 : 2)];
    drawn += std::string(drawn.empty() ? "" : "; ") + shape + " " + fillType;
    const Block fill = qor().createFill(fillType).value();
    ASSERT_TRUE(qor().setFill(block, fill).hasValue());
    if (auto* linear = scene().registry.tryGet<designblocks::LinearGradient>(toEntity(fill)); linear != nullptr) {
      linear->startPointX = uniformIn(random, 0, 1);
      linear->startPointY = uniformIn(random, 0, 1);
      linear->endPointX = uniformIn(random, 0, 1);
      linear->endPointY = uniformIn(random, 0, 1);
    } else if (!scene().registry.allOf<designblocks::RadialGradient>(toEntity(fill))) {
      ASSERT_TRUE(qor().setFillSolidColor(block, uniformIn(random, 0, 1), uniformIn(random, 0, 1),
                                          uniformIn(random, 0, 1), uniformIn(random, 0.4f, 1))
                      .hasValue());
    }
    // Within the page whatever the turn: the frame's diagonal fits.
    const float w = uniformIn(random, 15, pageWidth * 0.6f), h = uniformIn(random, 15, pageHeight * 0.6f);
    const float diagonal = std::hypot(w, h);
    const float cx = uniformIn(random, diagonal / 2, std::max(diagonal / 2, pageWidth - diagonal / 2));
    const float cy = uniformIn(random, diagonal / 2, std::max(diagonal / 2, pageHeight - diagonal / 2));
    ASSERT_TRUE(qor().setWidth(block, w).hasValue());
    ASSERT_TRUE(qor().setHeight(block, h).hasValue());
    ASSERT_TRUE(qor().setPositionX(block, cx - w / 2).hasValue());
    ASSERT_TRUE(qor().setPositionY(block, cy - h / 2).hasValue());
    if (!plain && intIn(random, 0, 2) == 0) {
      ASSERT_TRUE(qor().setRotation(block, uniformIn(random, -0.6f, 0.6f)).hasValue());
      drawn += " turned";
    }
    for (int i = intIn(random, 0, 2); i > 0; --i) {
      const EffectKind& kind = effectKinds()[std::size_t(intIn(random, 0, int(effectKinds().size()) - 1))];
      const Block effect = qor().createEffect(kind.type).value();
      drawn += std::string(" ") + kind.type;
      setRandomKeys(random, effect, kind.keys);
      ASSERT_TRUE(qor().appendEffect(block, effect).hasValue());
    }
    if (intIn(random, 0, 1) == 0) {
      const BlurKind& kind = blurKinds()[std::size_t(intIn(random, 0, 3))];
      const Block blur = qor().createBlur(kind.type).value();
      drawn += std::string(" blur ") + kind.type;
      setRandomKeys(random, blur, kind.keys);
      ASSERT_TRUE(qor().setBlur(block, blur).hasValue());
      ASSERT_TRUE(qor().setBlurEnabled(block, true).hasValue());
    }
    if (intIn(random, 0, 2) == 0) {
      ASSERT_TRUE(qor().setDropShadowEnabled(block, true).hasValue());
      drawn += " shadow";
      ASSERT_TRUE(qor().setDropShadowOffsetX(block, uniformIn(random, -8, 8)).hasValue());
      ASSERT_TRUE(qor().setDropShadowOffsetY(block, uniformIn(random, -8, 8)).hasValue());
      ASSERT_TRUE(qor().setDropShadowBlurRadiusX(block, uniformIn(random, 0, 12)).hasValue());
      ASSERT_TRUE(qor().setDropShadowBlurRadiusY(block, uniformIn(random, 0, 12)).hasValue());
    }
    ASSERT_TRUE(qor().appendChild(page, block).hasValue());
  }

  // The page drawn onto `canvas` as an export (or as the editor's frame)
  // draws it, through `worldToDevice`.
  void drawPage(gfx::Canvas& canvas, const gfx::Matrix& worldToDevice, bool exporting = true,
                bool wholeEffectRasters = false) {
    render::BlockDrawOptions options;
    options.worldToDevice = worldToDevice;
    options.exporting = exporting;
    options.wholeEffectRasters = wholeEffectRasters;
    render::drawBlockTree(services(), canvas, toEntity(page), options);
  }

  // The page drawn at `scale` device pixels per unit onto a canvas of
  // `width` x `height` pixels whose pixel (0, 0) is pixel (x, y) of the
  // page's drawing.
  gfx::Bitmap draw(float scale, int x, int y, int width, int height, bool exporting, bool wholeEffectRasters = false) {
    auto surface = gfx::Surface::makeRaster(width, height);
    auto pixels = gfx::Bitmap::allocate(gfx::ImageInfo::makeN32Premul(width, height));
    if (!surface || !pixels) return {};
    drawPage(*surface->getCanvas(), gfx::Matrix::makeAll(scale, 0, -float(x), 0, scale, -float(y)), exporting,
             wholeEffectRasters);
    EXPECT_TRUE(surface->readPixels(pixels->pixmap()));
    return std::move(*pixels);
  }

  // A new scene with a page of kPageWidth x kPageHeight holding one to three
  // random blocks (addRandomBlock), ready to draw; `drawn` says what they
  // are. The facade is started once and takes a new scene for each page:
  // what the page draws is compared with itself, on the same facade.
  void startRandomPage(Random& random, bool plain) {
    if (!api) {
      startWithPage(kPageWidth, kPageHeight);
    } else {
      std::tie(sceneBlock, page) = createSceneWithPage(kPageWidth, kPageHeight);
      ASSERT_TRUE(qor().setWidth(page, kPageWidth).hasValue());
      ASSERT_TRUE(qor().setHeight(page, kPageHeight).hasValue());
    }
    drawn.clear();
    for (int i = intIn(random, 1, 3); i > 0; --i) addRandomBlock(random, kPageWidth, kPageHeight, plain);
    waitUntilReady();
  }

  static constexpr float kPageWidth = 120.0f, kPageHeight = 90.0f;

  // Shaders and pictures ready: an export waits for them.
  void waitUntilReady() {
    PngExportCapture exported;
    startPngExport(qor(), page, exported);
    for (int i = 0; i < 40 && !exported.answered(); ++i) qor().update();
    ASSERT_TRUE(exported.image) << (exported.error ? *exported.error : "no answer");
  }

  std::string drawn;  // what addRandomBlock added
};

// A part of a drawing of `width` x `height` pixels, at most 60 a side.
struct Part {
  int x, y, width, height;
};

Part randomPart(Random& random, int width, int height) {
  const int x = intIn(random, 0, width - 8), y = intIn(random, 0, height - 8);
  return {x, y, intIn(random, 4, std::min(60, width - x)), intIn(random, 4, std::min(60, height - y))};
}

// The largest difference of a channel (in 1/255) between the part and the
// same pixels of the whole, and how many pixels differ by more than 1.
struct Difference {
  int largest = 0;
  int over = 0;
};

Difference compare(const gfx::Bitmap& whole, const gfx::Bitmap& part, int x0, int y0) {
  Difference d;
  for (int y = 0; y < part.height(); ++y) {
    for (int x = 0; x < part.width(); ++x) {
      const std::uint32_t a = whole.pixmap().getPremulARGB(x0 + x, y0 + y), b = part.pixmap().getPremulARGB(x, y);
      int worst = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
      }
      d.largest = std::max(d.largest, worst);
      if (worst > 1) ++d.over;
    }
  }
  return d;
}

// The same canvas showing part of a page, its effected fills worked out
// over the part it shows and over their whole rasters: the same pixels.
TEST_F(RenderEffectsShownPartTest, EffectsWorkedOutOverThePartShownDrawAsOverTheWholeRaster) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    Random random(seed);
    startRandomPage(random, false);
    const float scale = std::array{1.0f, 1.5f, 2.0f}[std::size_t(seed % 3)];
    const bool exporting = seed % 4 != 0;  // also as the editor draws a frame
    for (int i = 0; i < 3; ++i) {
      const Part p = randomPart(random, int(std::ceil(kPageWidth * scale)), int(std::ceil(kPageHeight * scale)));
      const gfx::Bitmap whole = draw(scale, p.x, p.y, p.width, p.height, exporting, true);
      const Difference d = compare(whole, draw(scale, p.x, p.y, p.width, p.height, exporting), 0, 0);
      EXPECT_LE(d.largest, 1) << "seed " << seed << ", part " << p.x << ", " << p.y << " " << p.width << " x "
                              << p.height << ": " << d.over << " pixels differ by more than 1 (" << drawn << ")";
    }
  }
}

// A canvas that shows part of a page gets the pixels a canvas showing all
// of it has there: effects, blurs and drop shadows take in what lies
// beyond the part. (Blurs summed from other starting pixels round a level
// apart now and then, and the shadow's level is tinted and composited.)
TEST_F(RenderEffectsShownPartTest, ACanvasShowingPartOfAPageDrawsItAsOneShowingAllOfIt) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    Random random(seed);
    startRandomPage(random, true);
    const float scale = std::array{1.0f, 2.0f}[std::size_t(seed % 2)];
    const int width = int(std::ceil(kPageWidth * scale)), height = int(std::ceil(kPageHeight * scale));
    const gfx::Bitmap whole = draw(scale, 0, 0, width, height, true);
    ASSERT_EQ(whole.width(), width);
    for (int i = 0; i < 3; ++i) {
      const Part p = randomPart(random, width, height);
      const Difference d = compare(whole, draw(scale, p.x, p.y, p.width, p.height, true), p.x, p.y);
      EXPECT_LE(d.largest, 2) << "seed " << seed << ", part " << p.x << ", " << p.y << " " << p.width << " x "
                              << p.height << ": " << d.over << " pixels differ by more than 1 (" << drawn << ")";
    }
  }
}

// A block far larger than its page (as a poster cut to a small page is),
// with one effect, drawn small: its effects worked out over the part the
// page shows give what its whole raster gives there. The part's raster was
// sampled onto the page a 128th of a pixel apart from the whole's now and
// then (Cairo moved each picture's translation to make up for the rounding
// of its scale at the middle of what it drew, and the part's was placed by
// a rounded division), which the sharp edges of the linocut and the half
// tone made two levels (seeds 2, 17, 20 and 35).
TEST_F(RenderEffectsShownPartTest, ABlockFarLargerThanItsPageDrawsItsEffectsAsItsWholeRaster) {
  for (std::uint32_t seed = 1; seed <= 36; ++seed) {
    Random random(seed);
    if (!api) {
      startWithPage(kPageWidth, kPageHeight);
    } else {
      std::tie(sceneBlock, page) = createSceneWithPage(kPageWidth, kPageHeight);
    }
    const EffectKind& kind = effectKinds()[std::size_t(seed - 1) % effectKinds().size()];
    const float w = uniformIn(random, 400, 1600), h = w * uniformIn(random, 0.5f, 1.0f);
    const Block block = addColorRect(kPageWidth / 2 - w * uniformIn(random, 0.3f, 0.7f),
                                     kPageHeight / 2 - h * uniformIn(random, 0.3f, 0.7f), w, h, {0.2f, 0.5f, 0.7f, 1.0f})
                            .first;
    const Block fill = qor().createFill("gradient/linear").value();
    ASSERT_TRUE(qor().setFill(block, fill).hasValue());
    const Block effect = qor().createEffect(kind.type).value();
    setRandomKeys(random, effect, kind.keys);
    ASSERT_TRUE(qor().appendEffect(block, effect).hasValue());
    drawn = std::string(kind.type) + " on " + std::to_string(int(w)) + " x " + std::to_string(int(h));
    waitUntilReady();
    const float scale = uniformIn(random, 0.3f, 0.6f);
    const int width = int(std::ceil(kPageWidth * scale)), height = int(std::ceil(kPageHeight * scale));
    const Difference d = compare(draw(scale, 0, 0, width, height, true, true), draw(scale, 0, 0, width, height, true), 0, 0);
    EXPECT_LE(d.largest, 1) << "seed " << seed << ": " << d.over << " pixels differ by more than 1 (" << drawn << ")";
  }
}

// Records the pictures drawn onto a canvas.
class PictureSpyCanvas final : public gfx::Canvas {
 public:
  PictureSpyCanvas(int width, int height) : gfx::Canvas(width, height) {}
  struct Picture {
    int width = 0;
    int height = 0;
  };
  std::vector<Picture> pictures;

 protected:
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>& image, const gfx::Rect&, const gfx::Rect&,
                       const gfx::SamplingOptions&, const gfx::Paint*) override {
    pictures.push_back({image->width(), image->height()});
  }
};

// A block far larger than its page with a glow or a tilt-shift whose blur
// works over cells of its raster (a sigma of 72 pixels or more): the area
// the blur reads around the part the page shows is drawn at the cells'
// resolution, and the fill's raster is drawn at full resolution only over
// the part shown; within two levels of the whole raster, whose blur
// reduces its own pixels to cells.
TEST_F(RenderEffectsShownPartTest, AWideBlurOfABlockFarLargerThanItsPageDrawsWhatItReadsAtTheCellsResolution) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    Random random(seed);
    if (!api) {
      startWithPage(kPageWidth, kPageHeight);
    } else {
      std::tie(sceneBlock, page) = createSceneWithPage(kPageWidth, kPageHeight);
    }
    const bool glow = seed % 2 == 1;
    const float w = uniformIn(random, 2400, 3000), h = w * uniformIn(random, 0.6f, 0.8f);
    const Block block = addColorRect(kPageWidth / 2 - w * uniformIn(random, 0.3f, 0.7f),
                                     kPageHeight / 2 - h * uniformIn(random, 0.3f, 0.7f), w, h, {0.2f, 0.5f, 0.7f, 1.0f})
                            .first;
    const Block fill = qor().createFill("gradient/linear").value();
    ASSERT_TRUE(qor().setFill(block, fill).hasValue());
    const Block effect = qor().createEffect(glow ? "glow" : "tilt_shift").value();
    // Sigmas of 72 pixels or more, and an eighth of the raster's height at
    // most, beyond which the blur works over every pixel.
    if (glow) {
      setNumber(effect, "effect/glow/size", uniformIn(random, 23, 25));
      setNumber(effect, "effect/glow/amount", uniformIn(random, 0.3f, 1));
    } else {
      setNumber(effect, "effect/tilt_shift/amount", uniformIn(random, 0.056f, 0.0625f));
      setNumber(effect, "effect/tilt_shift/position", uniformIn(random, 0, 1));
    }
    ASSERT_TRUE(qor().appendEffect(block, effect).hasValue());
    drawn = std::string(glow ? "glow" : "tilt_shift") + " on " + std::to_string(int(w)) + " x " + std::to_string(int(h));
    waitUntilReady();
    const float scale = uniformIn(random, 0.45f, 0.55f);
    const int width = int(std::ceil(kPageWidth * scale)), height = int(std::ceil(kPageHeight * scale));
    PictureSpyCanvas spy(width, height);
    drawPage(spy, gfx::Matrix::scale(scale, scale));
    ASSERT_EQ(spy.pictures.size(), 1u) << "seed " << seed;
    EXPECT_LE(spy.pictures[0].width, width + 6) << "seed " << seed << " (" << drawn << ")";
    EXPECT_LE(spy.pictures[0].height, height + 6) << "seed " << seed << " (" << drawn << ")";
    const Difference d = compare(draw(scale, 0, 0, width, height, true, true), draw(scale, 0, 0, width, height, true), 0, 0);
    EXPECT_LE(d.largest, 2) << "seed " << seed << ": " << d.over << " pixels differ by more than 1 (" << drawn << ")";
  }
}

TEST_F(RenderEffectsShownPartTest, AHugeBlurredBlockCostsWhatIsSeenOfIt) {
  // A 20,000 x 20,000 rectangle with a uniform blur around a 1,000 x 1,000
  // page, drawn at 200 x 200: a raster of the whole frame would be 4,000 x
  // 4,000 pixels; what is seen is the page's 200 x 200 and what the blur
  // (sigma 14) reads around it.
  startWithPage(1000.0f, 1000.0f);
  const Block block = addColorRect(-9500.0f, -9500.0f, 20000.0f, 20000.0f, {0.2f, 0.4f, 0.6f, 1.0f}).first;
  const Block blur = qor().createBlur("uniform").value();
  ASSERT_TRUE(qor().setBlur(block, blur).hasValue());
  ASSERT_TRUE(qor().setBlurEnabled(block, true).hasValue());
  qor().update();
  PictureSpyCanvas canvas(200, 200);
  drawPage(canvas, gfx::Matrix::scale(0.2f, 0.2f));
  ASSERT_EQ(canvas.pictures.size(), 1u);
  EXPECT_LE(canvas.pictures[0].width, 200 + 2 * 45);
  EXPECT_LE(canvas.pictures[0].height, 200 + 2 * 45);
  // Nothing of it in view: no picture at all.
  PictureSpyCanvas beside(200, 200);
  drawPage(beside, gfx::Matrix::makeAll(0.2f, 0, 5000, 0, 0.2f, 0));
  EXPECT_TRUE(beside.pictures.empty());
}

}  // namespace
}  // namespace qor::testing
