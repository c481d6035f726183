// Block drop shadows in exports: under the fill, moved by the offset in
// page units whatever the block's rotation, in their colour, hidden under
// the block with the clip flag, and bounded in memory for any blur radius.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/tests/cpu_export_fixture.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/render/block_drawing.h"
#include "engine/render/block_drop_shadow.h"

namespace qor::testing {
namespace {

struct ShadowExpectation {
  int x = 0;
  int y = 0;
  gfx::Color4f color;
  const char* what = "";
};

class RenderDropShadowTest : public CpuExportTest {
 protected:
  void SetUp() override {
    startWithPage(100.0f, 50.0f);
    // A red 30 x 20 rectangle at (20, 10) with a blue, unblurred shadow
    // 10 right and 8 down: the shadow alone covers (50..60, 18..38) and
    // (30..50, 30..38).
    std::tie(graphic, fill) = addColorRect(20.0f, 10.0f, 30.0f, 20.0f, {1.0f, 0.0f, 0.0f, 1.0f});
    setSharpDropShadow(graphic, {0.0f, 0.0f, 1.0f, 1.0f}, 10.0f, 8.0f);
  }

  // The exported bytes of `block` in `mime`; empty on failure.
  std::string exportBytes(Block block, const std::string& mime) {
    std::optional<std::string> bytes;
    std::optional<std::string> error;
    qor().exportToBuffer(
        block, mime,
        [&](QORResult<types::Data> result) {
          if (!result.hasValue()) {
            error = std::string(result.error().id());
            return;
          }
          bytes = std::string(reinterpret_cast<const char*>(result.value().bytes.get()), result.value().size);
        },
        ExportOptions{});
    for (int i = 0; i < 20 && !bytes && !error; ++i) qor().update();
    EXPECT_FALSE(error) << *error;
    return bytes.value_or(std::string());
  }

  gfx::Bitmap exportPng(Block block) {
    const std::string bytes = exportBytes(block, "image/png");
    auto decoded = gfx::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(decoded);
    return decoded ? std::move(*decoded) : gfx::Bitmap{};
  }

  void expectPixels(const gfx::Bitmap& image, const std::vector<ShadowExpectation>& expected,
                    const std::string& scenario) {
    ASSERT_EQ(image.width(), 100) << scenario;
    for (const ShadowExpectation& e : expected) {
      const gfx::Color4f c = image.pixmap().getColor(e.x, e.y);
      EXPECT_NEAR(c.r, e.color.r, 0.02f) << scenario << ": " << e.what;
      EXPECT_NEAR(c.g, e.color.g, 0.02f) << scenario << ": " << e.what;
      EXPECT_NEAR(c.b, e.color.b, 0.02f) << scenario << ": " << e.what;
      EXPECT_NEAR(c.a, e.color.a, 0.02f) << scenario << ": " << e.what;
    }
  }

  Block graphic = 0;
  Block fill = 0;
};

TEST_F(RenderDropShadowTest, TheShadowLiesUnderTheFillMovedByItsOffsetInPageUnits) {
  struct Case {
    const char* name;
    float rotation;  // radians
    bool enabled;
    std::vector<ShadowExpectation> expected;
  };
  const std::vector<Case> cases = {
      {"plain", 0.0f, true,
       {{55, 33, kBlue, "the shadow right and below the block"},
        {40, 25, kRed, "the fill over the shadow"},
        {15, 5, kWhite, "nothing on the other side"},
        {65, 42, kWhite, "nothing past the offset"}}},
      // A half turn about the centre covers the same rectangle; the offset
      // stays right and down on the page.
      {"turned", float(std::numbers::pi), true,
       {{55, 33, kBlue, "the shadow still right and below"}, {15, 5, kWhite, "not turned with the block"}}},
      {"disabled", 0.0f, false, {{55, 33, kWhite, "no shadow"}, {40, 25, kRed, "the fill"}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(qor().setRotation(graphic, c.rotation).hasValue());
    ASSERT_TRUE(qor().setDropShadowEnabled(graphic, c.enabled).hasValue());
    qor().update();
    expectPixels(exportPng(page), c.expected, c.name);
  }
}

TEST_F(RenderDropShadowTest, TheClipFlagHidesTheShadowUnderATranslucentFill) {
  ASSERT_TRUE(qor().setColorRGBA(fill, "fill/color/value", 1.0f, 0.0f, 0.0f, 0.5f).hasValue());
  // (45, 25) lies under both the fill and the shadow.
  const gfx::Color4f pinkOverWhite{1.0f, 0.5f, 0.5f, 1.0f};
  const gfx::Color4f redOverBlue{0.5f, 0.0f, 0.5f, 1.0f};
  ASSERT_TRUE(qor().setDropShadowClip(graphic, false).hasValue());
  expectPixels(exportPng(page), {{45, 25, redOverBlue, "the shadow shows through"}, {55, 33, kBlue, "outside"}},
               "unclipped");
  ASSERT_TRUE(qor().setDropShadowClip(graphic, true).hasValue());
  expectPixels(exportPng(page), {{45, 25, pinkOverWhite, "no shadow under the fill"}, {55, 33, kBlue, "outside"}},
               "clipped");
}

TEST_F(RenderDropShadowTest, AStrokeCastsAShadowToo) {
  ASSERT_TRUE(qor().setStrokeEnabled(graphic, true).hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(graphic, 6.0f).hasValue());
  ASSERT_TRUE(qor().setStrokePosition(graphic, types::StrokePosition::Outer).hasValue());
  // The outer stroke reaches 6 beyond the frame: its shadow to x = 66.
  expectPixels(exportPng(page), {{63, 20, kBlue, "the stroke's shadow"}, {67, 20, kWhite, "beyond it"}}, "stroke");
}

// Records images and paths drawn onto a canvas of any size.
class ShadowSpyCanvas final : public gfx::Canvas {
 public:
  ShadowSpyCanvas(int width, int height) : gfx::Canvas(width, height) {}
  struct Picture {
    gfx::Rect device;
    int width = 0;
    int height = 0;
  };
  std::vector<Picture> pictures;
  int pathsBeforeFirstPicture = -1;
  int paths = 0;

 protected:
  void onDrawPath(const gfx::Path&, const gfx::Paint&) override { ++paths; }
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>& image, const gfx::Rect&, const gfx::Rect& dst,
                       const gfx::SamplingOptions&, const gfx::Paint*) override {
    if (pictures.empty()) pathsBeforeFirstPicture = paths;
    pictures.push_back({getTotalMatrix().mapRect(dst), image->width(), image->height()});
  }
};

TEST_F(RenderDropShadowTest, AHugeBlurRadiusKeepsTheShadowRasterBounded) {
  ASSERT_TRUE(qor().setDropShadowBlurRadiusX(graphic, 1.0e6f).hasValue());
  ASSERT_TRUE(qor().setDropShadowBlurRadiusY(graphic, 1.0e6f).hasValue());
  qor().update();
  // 300 device units per page unit: the page is 30000 x 15000 device units.
  ShadowSpyCanvas canvas(30000, 15000);
  render::BlockDrawOptions options;
  options.worldToDevice = gfx::Matrix::scale(300.0f, 300.0f);
  options.exporting = true;
  render::drawBlockTree(services(), canvas, toEntity(page), options);
  ASSERT_EQ(canvas.pictures.size(), 1u);
  const auto& shadow = canvas.pictures[0];
  EXPECT_LE(shadow.width, render::kMaxShadowRasterSide);
  EXPECT_LE(shadow.height, render::kMaxShadowRasterSide);
  // It still covers the whole page (the blur reaches everywhere) and lies
  // under the block: the page background before it, the fill after.
  EXPECT_LE(shadow.device.left, 0.0f);
  EXPECT_GE(shadow.device.right, 30000.0f);
  EXPECT_EQ(canvas.pathsBeforeFirstPicture, 1);
  EXPECT_EQ(canvas.paths, 2);

  // The SVG export embeds the shadow as one bounded picture.
  const std::string svg = exportBytes(page, "image/svg+xml");
  EXPECT_NE(svg.find("<image"), std::string::npos);
}

}  // namespace
}  // namespace qor::testing
