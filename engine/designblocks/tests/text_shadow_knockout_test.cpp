// A text block's drop shadow, knockout and colour masking, drawn through
// the CPU canvas: the shadow lies its offset (in page units) away from the
// glyphs whatever the block's own rotation and scale; translucent text over
// its own background box shows what lies under the block, not the box;
// text whose colours the colour mask replaced has hard edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block_drawing.h"
#include "engine/designblocks/blocks/text/text_drop_shadow.h"
#include "engine/designblocks/blocks/text/text_knockout.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/designblocks/tests/text_block_services.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/text/harfbuzz_text_service.h"
#include "engine/text/tests/text_fixture.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {
namespace {

constexpr int kCanvasSide = 240;

class TextShadowAndKnockout : public ::testing::Test, protected testing::TextBlockServices {
 protected:
  // "HH" in 40 pt DejaVu Sans, in `color`.
  ecs::Entity textBlock(const types::Color& color) {
    const ecs::Entity e = reg().create();
    Text props;
    props.text = "HH";
    props.fontFileUri = text::testing::kDejaVu;
    props.fontSize = 40;
    TextRunProps run;
    run.runEnd = 2;
    run.color = color;
    props.textRuns = {run};
    reg().emplace<Text>(e, props);
    reg().emplace<DesignBlockFrame>(e, DesignBlockFrame{{0, 0, 0}, {100, 60, 0}});
    reg().emplace<scene::SceneRef>(e, scene::SceneRef{scene});
    return e;
  }
  gfx::Pixmap draw(ecs::Entity block, const gfx::Matrix& transform,
                   const std::optional<types::Color>& maskedColor = std::nullopt) {
    surfaces.push_back(gfx::Surface::makeRaster(kCanvasSide, kCanvasSide));
    drawTextBlock(services, block, *surfaces.back()->getCanvas(), transform, {}, false, false, maskedColor);
    return surfaces.back()->peekPixels();
  }
  static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < kCanvasSide && y < kCanvasSide; }

  // Puts the "HH" block `e` on an opaque green background box of `box`'s
  // paddings and corners, with the data the text system resolves for it:
  // `resolved` with the text and the box's colour.
  void onGreenBox(ecs::Entity e, ResolvedTextData resolved, types::BackgroundColor box = {}) {
    box.enabled = true;
    box.color = types::makeSRGBColor(0, 1, 0, 1);
    reg().emplace<types::BackgroundColor>(e, box);
    resolved.text = "HH";
    resolved.backgroundColor = box.color;
    reg().emplace<ResolvedTextData>(e, std::move(resolved));
  }
  // Resolved data whose fill is `color`, enabled or not.
  static ResolvedTextData filledWith(const types::Color& color, bool enabled = true) {
    ResolvedTextData resolved;
    resolved.fillEnabled = enabled;
    resolved.fillColor = color;
    return resolved;
  }

  std::vector<std::shared_ptr<gfx::Surface>> surfaces;
};

// A shadow offset of (10, 0) on the page: on a plain, a scaled and a turned
// block the red shadow pixels are the blue glyph pixels moved 10 pixels to
// the right, and the glyphs stay on top of their shadow.
TEST_F(TextShadowAndKnockout, ShadowLiesItsPageOffsetFromTheGlyphs) {
  const glm::vec2 centre{120.0f, 120.0f};
  struct Case {
    const char* name;
    glm::mat4 world;  // the block's LocalToWorld, also its place on the canvas
  };
  const glm::mat4 toCentre = glm::translate(glm::mat4(1.0f), glm::vec3(centre - glm::vec2(50, 30), 0));
  const Case cases[] = {
      {"plain", toCentre},
      {"scaled", glm::translate(glm::mat4(1.0f), glm::vec3(70, 90, 0)) * glm::scale(glm::mat4(1.0f), glm::vec3(1.5f, 1.5f, 1))},
      {"turned", glm::translate(glm::mat4(1.0f), glm::vec3(150, 60, 0)) *
                     glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ecs::Entity e = textBlock(types::makeSRGBColor(0, 0, 1, 1));
    reg().emplace<scene::LocalToWorld>(e, scene::LocalToWorld{c.world});
    const gfx::Matrix transform =
        gfx::Matrix::makeAll(c.world[0][0], c.world[1][0], c.world[3][0], c.world[0][1], c.world[1][1], c.world[3][1]);
    const gfx::Pixmap glyphs = draw(e, transform);
    types::DropShadow shadow;
    shadow.enabled = true;
    shadow.color = types::makeSRGBColor(1, 0, 0, 1);
    shadow.xOffset = 10;
    shadow.yOffset = 0;
    shadow.xBlurRadius = shadow.yBlurRadius = 0;
    reg().emplace<types::DropShadow>(e, shadow);
    const gfx::Pixmap shadowed = draw(e, transform);

    int red = 0, misplaced = 0, glyphInk = 0, covered = 0;
    for (int y = 0; y < kCanvasSide; ++y) {
      for (int x = 0; x < kCanvasSide; ++x) {
        const gfx::Color4f p = shadowed.getColor(x, y);
        if (glyphs.getColor(x, y).a > 0.99f) {
          ++glyphInk;
          if (!(p.b > 0.99f && p.r < 0.01f)) ++covered;  // the shadow over a glyph
        }
        if (p.a > 0.99f && p.r > 0.99f) {
          ++red;
          if (!inside(x - 10, y) || glyphs.getColor(x - 10, y).a < 0.5f) ++misplaced;
        }
      }
    }
    EXPECT_GT(glyphInk, 200);
    EXPECT_GT(red, 100);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(covered, 0);
  }
}

TEST_F(TextShadowAndKnockout, ShadowOffsetIsTakenIntoTheBlocksUnits) {
  struct Case {
    glm::mat4 world;
    glm::vec2 expected;
  };
  const Case cases[] = {
      {glm::mat4(1.0f), {10, 0}},
      {glm::scale(glm::mat4(1.0f), glm::vec3(2, 4, 1)), {5, 0}},
      {glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1)), {0, -10}},
      // A block scaled to nothing keeps the page offset.
      {glm::scale(glm::mat4(1.0f), glm::vec3(0, 1, 1)), {10, 0}},
  };
  for (const Case& c : cases) {
    const glm::vec2 offset = textShadowOffset(c.world, 10, 0);
    EXPECT_NEAR(offset.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(offset.y, c.expected.y, 1e-5f);
  }
  types::DropShadow bad;
  bad.xBlurRadius = -1;
  EXPECT_FALSE(textShadowLayerPaint(bad, {1, 1}, {0, 0, 0, 1}).has_value());
  EXPECT_FALSE(textShadowLayerPaint(types::DropShadow{}, {NAN, 1}, {0, 0, 0, 1}).has_value());
  EXPECT_TRUE(textShadowLayerPaint(types::DropShadow{}, {1, 1}, {0, 0, 0, 1}).has_value());
}

TEST_F(TextShadowAndKnockout, KnockoutNeedsAVisibleBoxAndATranslucentEnabledFill) {
  struct Case {
    types::Color background;
    bool fillEnabled;
    types::Color fill;
    bool knockout;
  };
  types::Color cmyk = types::makeSRGBColor(0, 0, 0, 0);
  cmyk.colorSpace = types::ColorSpace::CMYK;
  const Case cases[] = {
      {types::makeSRGBColor(0, 1, 0, 1), true, types::makeSRGBColor(0, 0, 1, 0.5f), true},
      {cmyk, true, types::makeSRGBColor(0, 0, 1, 0.5f), true},                             // a CMYK box always shows
      {types::makeSRGBColor(0, 1, 0, 0), true, types::makeSRGBColor(0, 0, 1, 0.5f), false},  // no box
      {types::makeSRGBColor(0, 1, 0, 1), false, types::makeSRGBColor(0, 0, 1, 0.5f), false},
      {types::makeSRGBColor(0, 1, 0, 1), true, types::makeSRGBColor(0, 0, 1, 1), false},     // opaque text
      {types::makeSRGBColor(0, 1, 0, 1), true, cmyk, false},                                 // not sRGB
  };
  for (const Case& c : cases) {
    ResolvedTextData resolved;
    resolved.backgroundColor = c.background;
    resolved.fillEnabled = c.fillEnabled;
    resolved.fillColor = c.fill;
    EXPECT_EQ(textKnocksOutBackground(resolved), c.knockout);
  }
}

// Half-transparent blue text over an opaque green box: with knockout the
// glyphs show no green (what lies under the block shows through them);
// with the fill disabled there is no knockout and the box shows through.
TEST_F(TextShadowAndKnockout, TranslucentTextKnocksOutItsBackgroundBox) {
  for (const bool fillEnabled : {true, false}) {
    SCOPED_TRACE(fillEnabled);
    const types::Color blue = types::makeSRGBColor(0, 0, 1, 0.5f);
    const ecs::Entity e = textBlock(blue);
    const gfx::Pixmap glyphs = draw(e, gfx::Matrix::translate(20, 20));
    onGreenBox(e, filledWith(blue, fillEnabled));
    const gfx::Pixmap boxed = draw(e, gfx::Matrix::translate(20, 20));

    int inGlyphs = 0, green = 0;
    for (int y = 0; y < kCanvasSide; ++y) {
      for (int x = 0; x < kCanvasSide; ++x) {
        if (glyphs.getColor(x, y).a < 0.49f) continue;  // fully inside a glyph: alpha 0.5
        ++inGlyphs;
        const gfx::Color4f p = boxed.getColor(x, y);
        if (p.g > 0.2f) ++green;
        if (fillEnabled) {
          EXPECT_NEAR(p.a, 0.5f, 0.01f);
        }
      }
    }
    EXPECT_GT(inGlyphs, 200);
    EXPECT_EQ(green, fillEnabled ? 0 : inGlyphs);
    // The box itself is there around the glyphs.
    EXPECT_GT(boxed.getColor(21, 21).g, 0.99f);
  }
}

// Text on a path knocks out its box by cutting its glyphs out of it, on
// every canvas.
TEST_F(TextShadowAndKnockout, TextOnAPathKnocksOutItsBackgroundBoxToo) {
  const types::Color blue = types::makeSRGBColor(0, 0, 1, 0.5f);
  const ecs::Entity e = textBlock(blue);
  // A straight path runs along the frame's top: the glyphs stand above
  // the frame, in the box's top padding.
  reg().get<Text>(e).baselinePath = "M 0,45 L 100,45";
  reg().emplace<layout::Size>(e, layout::Size{layout::LayoutValue::autoValue(), layout::LayoutValue::designUnits(60)});
  updateTextOnPath(services, e, 1.0f);
  ASSERT_TRUE(reg().allOf<TextOnPathContours>(e));
  const gfx::Pixmap glyphs = draw(e, gfx::Matrix::translate(20, 40));
  types::BackgroundColor padded;
  padded.paddingTop = 40;
  onGreenBox(e, filledWith(blue), padded);
  const gfx::Pixmap boxed = draw(e, gfx::Matrix::translate(20, 40));
  int inGlyphs = 0, green = 0;
  for (int y = 0; y < kCanvasSide; ++y) {
    for (int x = 0; x < kCanvasSide; ++x) {
      if (glyphs.getColor(x, y).a < 0.49f) continue;
      ++inGlyphs;
      if (boxed.getColor(x, y).g > 0.2f) ++green;
    }
  }
  EXPECT_GT(inGlyphs, 100);
  EXPECT_EQ(green, 0);
  EXPECT_GT(boxed.getColor(21, 21).g, 0.99f);
}

// Records the clips and fills of a draw.
class KnockoutSpy final : public gfx::Canvas {
 public:
  KnockoutSpy() : gfx::Canvas(400, 400) {}
  struct Draw {
    gfx::Paint paint;
    int differenceClips = 0;
  };
  std::vector<Draw> draws;
  int layers = 0;

 protected:
  void onDrawPath(const gfx::Path&, const gfx::Paint& paint) override { draws.push_back({paint, differenceClips_}); }
  void onClipPath(const gfx::Path& path, gfx::ClipOp op, bool) override {
    if (op == gfx::ClipOp::Difference && !path.isEmpty()) ++differenceClips_;
  }
  void onSaveLayer(const gfx::SaveLayerRec&) override { ++layers; }
  void onRestore(bool) override { differenceClips_ = 0; }

 private:
  int differenceClips_ = 0;
};

// On a raster the knocked-out glyphs replace the box's pixels in a layer;
// on a PDF page the box has the glyphs cut out and the glyphs blend as
// usual, which keeps them text.
TEST_F(TextShadowAndKnockout, PdfPagesCutTheGlyphsOutOfTheBox) {
  const types::Color blue = types::makeSRGBColor(0, 0, 1, 0.5f);
  const ecs::Entity e = textBlock(blue);
  onGreenBox(e, filledWith(blue));

  for (const bool pdf : {false, true}) {
    SCOPED_TRACE(pdf);
    KnockoutSpy spy;
    drawTextBlock(services, e, spy, gfx::Matrix(), {}, pdf);
    ASSERT_GE(spy.draws.size(), 2u);
    EXPECT_EQ(spy.layers, 1);
    EXPECT_EQ(spy.draws[0].paint.color(), (gfx::Color4f{0, 1, 0, 1}));  // the box
    EXPECT_EQ(spy.draws[0].differenceClips, pdf ? 1 : 0);
    const auto& glyphPaint = spy.draws[1].paint;
    const std::optional<gfx::BlendMode> mode =
        glyphPaint.blender() ? glyphPaint.blender()->asBlendMode() : std::optional<gfx::BlendMode>{};
    EXPECT_EQ(mode, pdf ? std::nullopt : std::optional<gfx::BlendMode>(gfx::BlendMode::Src));
  }
}

// Masked colours are drawn without antialiasing: every pixel of the text
// and its box is either fully covered or untouched. The masking pass masks
// the text's fill colour here (the glyphs keep their run colour, as no
// resolver is given).
TEST_F(TextShadowAndKnockout, MaskedTextHasNoAntialiasedEdges) {
  for (const bool outsideColorMask : {true, false}) {
    SCOPED_TRACE(outsideColorMask);
    const ecs::Entity e = textBlock(types::makeSRGBColor(0, 0, 1, 1));
    const ResolvedTextData resolved;
    types::BackgroundColor rounded;
    rounded.cornerRadius = 9;
    onGreenBox(e, resolved, rounded);
    const std::optional<types::Color> masked =
        outsideColorMask ? std::nullopt : std::optional(resolved.fillColor);
    const gfx::Pixmap pixels = draw(e, gfx::Matrix::translate(20.3f, 20.3f), masked);
    int partial = 0, mixed = 0;
    for (int y = 0; y < kCanvasSide; ++y) {
      for (int x = 0; x < kCanvasSide; ++x) {
        const gfx::Color4f p = pixels.getColor(x, y);
        if (p.a > 0.01f && p.a < 0.99f) ++partial;             // the box's rounded corners
        if (p.g > 0.01f && p.b > 0.01f) ++mixed;               // glyph edges over the box
      }
    }
    if (outsideColorMask) {
      EXPECT_GT(partial + mixed, 20);
    } else {
      EXPECT_EQ(partial, 0);
      EXPECT_EQ(mixed, 0);
    }
  }
}

}  // namespace
}  // namespace qor::designblocks
