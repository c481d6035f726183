// Scene drawing through a spying canvas: what is drawn, in which order,
// where, with which paint, inside which layers and clips.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/api_test_support.h"
#include "api/tests/ready_resource.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/selection/selection_components.h"
#include "engine/render/block_drawing.h"
#include "engine/render/block_overlays.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/resource_registry.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/settings/settings_access.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"

namespace qor::testing {
namespace {

// Draws block trees into a canvas that records the calls it receives, then checks geometry, paint
// and nesting of what arrived. The fixture's draw() runs an update, renders one root with
// render::drawBlockTree and returns the plain records, so a test can build blocks, draw, change
// something and draw again. Rectangles are recorded in device space, with the matrix and clip of
// that moment. Records lie in painting order, which is why tests address them by index: with a
// page as root, draw 0 is its background. The shimmer test works on real pixels instead.
struct DrawRecord {
  gfx::Rect device;  // the path's bounds in device space
  gfx::Paint paint;
  int layerDepth = 0;  // layers open around the draw
  int clipCount = 0;   // clips applied since the last restore to the base
  int contours = 0;    // the path's
};

// The defaults describe a layer opened without a paint: opaque and without a blender of its own.
struct LayerRecord {
  float alpha = 1.0f;
  bool blends = false;
  gfx::Rect device;  // the layer's extent: the device clip it opens with
};

// Holds the bounds alone, so a clip to an ellipse and a clip to its frame look alike here.
struct ClipRecord {
  gfx::Rect device;
  gfx::ClipOp op;
};

struct ImageRecord {
  gfx::Rect device;  // the destination's bounds in device space
  int width = 0;     // the picture's pixels
  int height = 0;
};

// Kept apart from the canvas so that draw() can return the records by value while the canvas ends
// with the call.
struct Recording {
  std::vector<DrawRecord> draws;
  std::vector<ImageRecord> images;
  std::vector<LayerRecord> layers;
  std::vector<ClipRecord> clips;
};

// Sits in the canvas's drawing hooks. The path hook records and stops there, so no pixels are
// made. The image hook records and then passes the call to the base, whose drawing comes back
// through the path hook: a picture therefore leaves one entry in `images` and one in `draws`.
class SpyCanvas final : public gfx::Canvas, public Recording {
 public:
  // The size matters to the layer tests: a layer with no limit of its own is recorded as 0, 0,
  // 1000, 1000.
  SpyCanvas() : gfx::Canvas(1000, 1000) {}
  // Rises with each layer and falls with its restore; plain saves leave it alone. A draw copies it
  // as its depth.
  int openLayers = 0;

 protected:
  void onDrawPath(const gfx::Path& path, const gfx::Paint& paint) override {
    // A contour begins with a Move verb, so counting the moves counts the contours.
    const auto verbs = path.verbs();
    const int contours = int(std::count(verbs.begin(), verbs.end(), gfx::PathVerb::Move));
    // The clip count is the length of the clip list at this moment, so a draw with 0 came before
    // the first clip.
    draws.push_back({getTotalMatrix().mapRect(path.bounds()), paint, openLayers, int(clips.size()), contours});
  }
  void onSaveLayer(const gfx::SaveLayerRec& rec) override {
    ++openLayers;
    // A layer without a paint counts as opaque. The device clip is read now because it is what
    // limits the layer at its opening.
    layers.push_back({rec.paint ? rec.paint->alphaf() : 1.0f, rec.paint && rec.paint->blender() != nullptr,
                      getDeviceClipBounds()});
  }
  void onRestore(bool layer) override {
    if (layer) --openLayers;
  }
  void onClipPath(const gfx::Path& path, gfx::ClipOp op, bool) override {
    // Stored with the operation but without applying it: for a Difference clip the rectangle is
    // the area cut out, not the area left.
    clips.push_back({getTotalMatrix().mapRect(path.bounds()), op});
  }
  void onDrawImageRect(const std::shared_ptr<const gfx::Image>& image, const gfx::Rect& src, const gfx::Rect& dst,
                       const gfx::SamplingOptions& sampling, const gfx::Paint* paint) override {
    images.push_back({getTotalMatrix().mapRect(dst), image->width(), image->height()});
    gfx::Canvas::onDrawImageRect(image, src, dst, sampling, paint);
  }
};

// Compares the four edges one by one with EXPECT, so a wrong rectangle reports each edge that is
// off. The tolerance of 0.01 device pixels absorbs rounding in the matrix.
void expectRect(const gfx::Rect& actual, float l, float t, float r, float b, const std::string& what) {
  EXPECT_NEAR(actual.left, l, 0.01f) << what;
  EXPECT_NEAR(actual.top, t, 0.01f) << what;
  EXPECT_NEAR(actual.right, r, 0.01f) << what;
  EXPECT_NEAR(actual.bottom, b, 0.01f) << what;
}

class RenderDrawingTest : public FacadeTest {
 protected:
  // A graphic with a shape and a solid fill on the page.
  Block graphic(Block page, const std::string& shape, float x, float y, float w, float h,
                const std::string& fill = "color") {
    const Block block = qor().create("graphic").value();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a Block.
    EXPECT_TRUE(qor().setShape(block, qor().createShape(shape).value()).hasValue());
    EXPECT_TRUE(qor().setFill(block, qor().createFill(fill).value()).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, w).hasValue());
    EXPECT_TRUE(qor().setHeight(block, h).hasValue());
    // Appended last, so the block joins the page complete, above the children appended before it.
    EXPECT_TRUE(qor().appendChild(page, block).hasValue());
    return block;
  }

  Recording draw(Block root, const gfx::Matrix& worldToDevice = gfx::Matrix(), bool exporting = true,
                 float pdfRasterScale = 0.0f, float pixelRatio = 1.0f) {
    // Brings layout and derived state up to date, so tests may change blocks and call draw()
    // without an update of their own.
    qor().update();
    SpyCanvas canvas;
    render::BlockDrawOptions options;
    options.pixelRatio = pixelRatio;
    options.worldToDevice = worldToDevice;
    options.exporting = exporting;
    // A PDF page for simple viewers at `pdfRasterScale` pixels per point.
    if (pdfRasterScale > 0.0f) {
      options.rasterDensity = pdfRasterScale;
      options.rasterizeFills = true;
    }
    render::drawBlockTree(services(), canvas, toEntity(root), options);
    // A fresh canvas has a save count of 1. Finding 1 again means that every save and layer opened
    // while drawing was also restored.
    EXPECT_EQ(canvas.getSaveCount(), 1);
    // Copies the record part out of the canvas, which is destroyed on return.
    return static_cast<const Recording&>(canvas);
  }

  // A fill is an entity of its own; tests patch the gradient components there and not on the
  // graphic.
  ecs::Entity fillOf(Block block) { return toEntity(qor().getFill(block).value()); }
};

TEST_F(RenderDrawingTest, BlocksDrawInStackingOrderWithTheirFrames) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  ASSERT_TRUE(qor().setWidth(page, 100.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(page, 80.0f).hasValue());
  // Appended in an order other than the expected one: the always-on-top block comes first and is
  // drawn last, the always-on-bottom block comes last and is drawn right after the page.
  const Block onTop = graphic(page, "rect", 50, 40, 10, 10);
  const Block first = graphic(page, "rect", 10, 10, 30, 20);
  const Block hidden = graphic(page, "rect", 0, 0, 5, 5);
  const Block onBottom = graphic(page, "ellipse", 20, 30, 40, 20);
  ASSERT_TRUE(qor().setAlwaysOnTop(onTop, true).hasValue());
  ASSERT_TRUE(qor().setAlwaysOnBottom(onBottom, true).hasValue());
  ASSERT_TRUE(qor().setVisible(hidden, false).hasValue());
  // Scaled by 2 into the device: frames double.
  const Recording canvas = draw(sceneBlock, gfx::Matrix::scale(2.0f, 2.0f));
  // The page and three of its four children; the invisible one leaves no draw.
  ASSERT_EQ(canvas.draws.size(), 4u);
  expectRect(canvas.draws[0].device, 0, 0, 200, 160, "page background first");
  // Position 20, 30 and size 40 x 20 span 20 to 60 and 30 to 50, which the matrix doubles to 40 to
  // 120 and 60 to 100.
  expectRect(canvas.draws[1].device, 40, 60, 120, 100, "always-on-bottom child before its siblings");
  expectRect(canvas.draws[2].device, 20, 20, 80, 60, "ordinary child");
  expectRect(canvas.draws[3].device, 100, 80, 120, 100, "always-on-top child last");
  EXPECT_EQ(canvas.draws[0].paint.color(), (gfx::Color4f{1, 1, 1, 1})) << "pages are white by default";
  EXPECT_EQ(canvas.draws[2].paint.color(), (gfx::Color4f{0, 0, 0, 1}));
  // The page clips its children to its frame while exporting.
  ASSERT_EQ(canvas.clips.size(), 1u);
  expectRect(canvas.clips[0].device, 0, 0, 200, 160, "page clip");
  // The background is painted before the page's clip is set, the children after it.
  EXPECT_EQ(canvas.draws[0].clipCount, 0);
  EXPECT_EQ(canvas.draws[1].clipCount, 1);
  (void)first;
}

TEST_F(RenderDrawingTest, BlocksThatAreNotExportableAreLeftOutOfExportsOnly) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  const Block block = graphic(page, "rect", 10, 10, 30, 20);
  scene().registry.patch<designblocks::CommonDesignBlockProps>(toEntity(block), [](auto& p) { p.exportable = false; });
  // Exporting, the page's background is all that is left; on screen the same tree gives two draws.
  EXPECT_EQ(draw(page, gfx::Matrix(), true).draws.size(), 1u);
  EXPECT_EQ(draw(page, gfx::Matrix(), false).draws.size(), 2u);
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, FillsOfEveryKindBecomeTheirPaint) {
  const auto [sceneBlock, page] = createSceneWithPage(400.0f, 400.0f);
  // The four graphics share one frame of 200 x 100. It is not square, so a radius measured on the
  // wrong side would show as 100 instead of 50.
  const Block solid = graphic(page, "rect", 0, 0, 200, 100);
  const Block linear = graphic(page, "rect", 0, 0, 200, 100, "gradient/linear");
  const Block radial = graphic(page, "rect", 0, 0, 200, 100, "gradient/radial");
  const Block conical = graphic(page, "rect", 0, 0, 200, 100, "gradient/conical");
  auto& registry = scene().registry;
  ASSERT_TRUE(qor().setFillSolidColor(solid, 0.25f, 0.5f, 0.75f, 1.0f).hasValue());
  // Gradient points are fractions of the frame: 0, 0.5 and 1, 0.5 on 200 x 100 become 0, 50 and
  // 200, 50.
  registry.patch<designblocks::LinearGradient>(fillOf(linear), [](auto& g) {
    g.startPointX = 0.0f; g.startPointY = 0.5f; g.endPointX = 1.0f; g.endPointY = 0.5f;
  });
  registry.patch<designblocks::RadialGradient>(fillOf(radial), [](auto& g) {
    g.centerPointX = 0.5f; g.centerPointY = 0.5f; g.radius = 0.5f;
  });
  registry.patch<designblocks::ConicalGradient>(fillOf(conical), [](auto& g) {
    g.centerPointX = 0.5f; g.centerPointY = 0.5f;
  });
  const Recording canvas = draw(page);
  ASSERT_EQ(canvas.draws.size(), 5u);
  // A solid fill needs no shader; its colour sits in the paint itself.
  EXPECT_EQ(canvas.draws[1].paint.shader(), nullptr);
  EXPECT_EQ(canvas.draws[1].paint.color(), (gfx::Color4f{0.25f, 0.5f, 0.75f, 1.0f}));

  struct Expected {
    gfx::GradientShader::Type type;
    glm::vec2 start;
    glm::vec2 end;
    float radius;
  };
  const Expected expected[] = {
      {gfx::GradientShader::Type::Linear, {0, 50}, {200, 50}, 0.0f},
      {gfx::GradientShader::Type::Radial, {100, 50}, {100, 50}, 50.0f},  // half the shorter side
      {gfx::GradientShader::Type::Sweep, {100, 50}, {100, 50}, 0.0f},
  };
  // Draw 0 is the page and draw 1 the solid fill, so the gradients are draws 2 to 4, in the order
  // of `expected`.
  for (int i = 0; i < 3; ++i) {
    // The cast gives null both for a paint without shader and for a shader of another class, and
    // the ASSERT catches either before it is used.
    const auto* shader = dynamic_cast<const gfx::GradientShader*>(canvas.draws[2 + i].paint.shader().get());
    ASSERT_NE(shader, nullptr) << i;
    EXPECT_EQ(shader->type(), expected[i].type) << i;
    EXPECT_NEAR(shader->startPoint().x, expected[i].start.x, 1e-3f) << i;
    EXPECT_NEAR(shader->startPoint().y, expected[i].start.y, 1e-3f) << i;
    // The end point is compared for the linear kind and the radius for the radial kind; for the
    // sweep the start point, its centre, is enough.
    if (expected[i].type == gfx::GradientShader::Type::Linear) {
      EXPECT_NEAR(shader->endPoint().x, expected[i].end.x, 1e-3f);
    }
    if (expected[i].type == gfx::GradientShader::Type::Radial) {
      EXPECT_NEAR(shader->startRadius(), expected[i].radius, 1e-3f);
    }
    // Default stops: white to black.
    EXPECT_EQ(shader->colors().front(), (gfx::Color4f{1, 1, 1, 1})) << i;
    EXPECT_EQ(shader->colors().back(), (gfx::Color4f{0, 0, 0, 1})) << i;
  }
  // The sweep starts at the positive x axis and turns clockwise (y down):
  // just below the axis it is white, just above it nearly black, and a
  // quarter turn on it is a quarter of the way.
  const auto* sweep = dynamic_cast<const gfx::GradientShader*>(canvas.draws[4].paint.shader().get());
  ASSERT_NE(sweep, nullptr);
  EXPECT_NEAR(sweep->colorAt({150, 50.5f}).r, 1.0f, 0.02f);
  EXPECT_NEAR(sweep->colorAt({150, 49.5f}).r, 0.0f, 0.02f);
  // Seen from the centre 100, 50 this point lies straight below, a quarter turn on: white to black
  // gives 1 - 0.25 = 0.75. The next point lies opposite the start, half a turn on, hence 0.5.
  EXPECT_NEAR(sweep->colorAt({100, 90}).r, 0.75f, 0.02f);
  EXPECT_NEAR(sweep->colorAt({60, 50}).r, 0.5f, 0.02f);
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, StrokesFollowTheirPosition) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  // `paintWidth` is the width that reaches the canvas for a stroke of 4. A centred stroke is
  // painted as it is, 2 to each side. Inner and outer strokes are painted 8 wide, 4 to each side
  // of the outline, and the clip removes one half: Intersect keeps the 4 inside, Difference the 4
  // outside.
  struct Case {
    types::StrokePosition position;
    float paintWidth;
    std::optional<gfx::ClipOp> clip;
  };
  const Case cases[] = {
      {types::StrokePosition::Center, 4.0f, std::nullopt},
      {types::StrokePosition::Inner, 8.0f, gfx::ClipOp::Intersect},
      {types::StrokePosition::Outer, 8.0f, gfx::ClipOp::Difference},
  };
  for (const Case& c : cases) {
    const Block block = graphic(page, "ellipse", 10, 10, 40, 20);
    ASSERT_TRUE(qor().setStrokeEnabled(block, true).hasValue());
    ASSERT_TRUE(qor().setStrokeWidth(block, 4.0f).hasValue());
    ASSERT_TRUE(qor().setStrokePosition(block, c.position).hasValue());
    ASSERT_TRUE(qor().setStrokeColor(block, types::makeSRGBColor(1, 0, 0, 1)).hasValue());
    // The block itself is the root, so draw 0 is its fill and no page clip gets into the list.
    const Recording canvas = draw(block);
    ASSERT_EQ(canvas.draws.size(), 2u) << "fill, then stroke";
    const gfx::Paint& stroke = canvas.draws[1].paint;
    EXPECT_EQ(stroke.style(), gfx::Paint::Style::Stroke);
    EXPECT_FLOAT_EQ(stroke.stroke().width, c.paintWidth);
    EXPECT_EQ(stroke.color(), (gfx::Color4f{1, 0, 0, 1}));
    if (c.clip) {
      ASSERT_EQ(canvas.clips.size(), 1u);
      EXPECT_EQ(canvas.clips[0].op, *c.clip);
      expectRect(canvas.clips[0].device, 10, 10, 50, 30, "clipped by the outline");
    } else {
      EXPECT_TRUE(canvas.clips.empty());
    }
    ASSERT_TRUE(qor().destroy(block).hasValue());
  }
  // Dashed styles dash: the dashes drawn out, a contour each, and stroked
  // as they are, so that every format strokes the same dashes.
  const Block dashed = graphic(page, "rect", 10, 10, 40, 20);
  ASSERT_TRUE(qor().setStrokeEnabled(dashed, true).hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(dashed, 2.0f).hasValue());
  ASSERT_TRUE(qor().setStrokeStyle(dashed, types::StrokeStyle::Dashed).hasValue());
  // Copied by value: the recording is a temporary that ends with this statement, and a reference
  // to its last draw would dangle.
  const DrawRecord dashes = draw(dashed).draws.back();
  EXPECT_EQ(dashes.paint.pathEffect(), nullptr);
  EXPECT_EQ(dashes.paint.style(), gfx::Paint::Style::Stroke);
  // The outline is 2 * (40 + 20) = 120 long, a dash of 4 and a gap of 4 take 8, and 120 / 8 = 15.
  // Each dash is a contour with its own Move.
  EXPECT_EQ(dashes.contours, 15) << "[4, 4] fifteen times round 120";
  ASSERT_TRUE(qor().destroy(dashed).hasValue());
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, APageFillsItsBleedAndStrokesItsEdgeAndAnExportedPageConfinesItsContentToTheBleed) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 50.0f);
  ASSERT_TRUE(qor().setWidth(page, 100.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(page, 50.0f).hasValue());
  ASSERT_TRUE(qor().setStrokeEnabled(page, true).hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(page, 2.0f).hasValue());
  // Reaches 20 units over the left edge, so the page has content for the clip to confine.
  graphic(page, "rect", -20, 10, 30, 20);
  const auto setMargin = [&](bool enabled, float scale) {
    scene().registry.patch<designblocks::Page>(toEntity(page), [&](designblocks::Page& p) {
      // Four different margins, so that swapped sides would show. The frame 0, 0, 100, 50 becomes
      // -5, -6, 107, 58: left 5, top 6, right 7, bottom 8.
      p.margin = {5.0f, 6.0f, 7.0f, 8.0f};
      p.marginEnabled = enabled;
      p.marginScale = scale;
    });
  };
  // `fill` is where the background goes, `region` the clip around the content. They part at scale
  // 2: the background stays on the bleed, while the clip is the 100 x 50 frame doubled about its
  // centre 50, 25, which gives -50 to 150 and -25 to 75.
  struct Case {
    bool enabled;
    float scale;
    gfx::Rect fill;
    gfx::Rect region;
    const char* what;
  };
  const Case cases[] = {
      {false, 1.0f, {0, 0, 100, 50}, {0, 0, 100, 50}, "margins off: the frame"},
      {true, 1.0f, {-5, -6, 107, 58}, {-5, -6, 107, 58}, "margins on: the bleed"},
      {true, 2.0f, {-5, -6, 107, 58}, {-50, -25, 150, 75}, "margin scale 2: the frame scaled about its centre"},
  };
  for (const Case& c : cases) {
    setMargin(c.enabled, c.scale);
    const Recording canvas = draw(page);
    ASSERT_EQ(canvas.draws.size(), 3u) << c.what << ": background, page stroke, graphic";
    expectRect(canvas.draws[0].device, c.fill.left, c.fill.top, c.fill.right, c.fill.bottom, c.what);
    EXPECT_EQ(canvas.draws[1].paint.style(), gfx::Paint::Style::Stroke) << c.what;
    // The stroke runs along the page's own edge, whatever the bleed.
    expectRect(canvas.draws[1].device, 0, 0, 100, 50, c.what);
    ASSERT_EQ(canvas.clips.size(), 1u) << c.what;
    expectRect(canvas.clips[0].device, c.region.left, c.region.top, c.region.right, c.region.bottom, c.what);
  }
  // A page of another outline (rounded corners) fills and strokes that
  // outline; no bleed.
  setMargin(true, 1.0f);
  // The page's shape is an entity of its own, found through a component of the page.
  const ecs::Entity shape = scene().registry.get<designblocks::DesignBlockShape>(toEntity(page)).value;
  // One round corner is enough to make the outline differ from the plain frame. The margins are
  // still switched on, yet fill, stroke and clip all fall back to 0, 0, 100, 50.
  scene().registry.patch<designblocks::RectShape>(shape, [](designblocks::RectShape& r) { r.cornerRadiusTL = 10.0f; });
  const Recording rounded = draw(page);
  ASSERT_EQ(rounded.draws.size(), 3u);
  expectRect(rounded.draws[0].device, 0, 0, 100, 50, "the outline's bounds");
  EXPECT_EQ(rounded.draws[0].paint.style(), gfx::Paint::Style::Fill);
  expectRect(rounded.draws[1].device, 0, 0, 100, 50, "its stroke");
  ASSERT_EQ(rounded.clips.size(), 1u);
  expectRect(rounded.clips[0].device, 0, 0, 100, 50, "confined to the frame");
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, OpacityAndBlendModesOpenLayersAndGroupsCompositeTogether) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  const Block plain = graphic(page, "rect", 0, 0, 10, 10);
  const Block faded = graphic(page, "rect", 0, 0, 10, 10);
  const Block multiplied = graphic(page, "rect", 0, 0, 10, 10);
  const Block a = graphic(page, "rect", 0, 0, 10, 10);
  const Block b = graphic(page, "rect", 5, 0, 10, 10);
  ASSERT_TRUE(qor().setOpacity(faded, 0.25f).hasValue());
  ASSERT_TRUE(qor().setBlendMode(multiplied, types::BlendMode::Multiply).hasValue());
  // A group adds no draw of its own, so the six draws expected below are the page and the five
  // rectangles.
  const Block group = qor().group({a, b}).value();
  ASSERT_TRUE(qor().setOpacity(group, 0.5f).hasValue());

  const Recording canvas = draw(page);
  ASSERT_EQ(canvas.draws.size(), 6u);
  EXPECT_EQ(canvas.draws[1].layerDepth, 0) << "an opaque normal block draws straight";
  EXPECT_EQ(canvas.draws[2].layerDepth, 1);
  EXPECT_EQ(canvas.draws[3].layerDepth, 1);
  // The children are opaque themselves and open no layers. `a` covers 0 to 10 and `b` 5 to 15;
  // inside one shared layer their overlap is faded once, as part of the whole, and does not show
  // through.
  EXPECT_EQ(canvas.draws[4].layerDepth, 1) << "both children inside the group's one layer";
  EXPECT_EQ(canvas.draws[5].layerDepth, 1);
  // In the order of opening: the faded block, the multiplied one, the group.
  ASSERT_EQ(canvas.layers.size(), 3u);
  EXPECT_FLOAT_EQ(canvas.layers[0].alpha, 0.25f);
  EXPECT_FALSE(canvas.layers[0].blends);
  // Full opacity, and still a layer: the blend mode alone calls for one, because the block has to
  // be mixed with what lies beneath as a whole.
  EXPECT_FLOAT_EQ(canvas.layers[1].alpha, 1.0f);
  EXPECT_TRUE(canvas.layers[1].blends);
  EXPECT_FLOAT_EQ(canvas.layers[2].alpha, 0.5f);
  // A fully transparent block draws nothing at all.
  ASSERT_TRUE(qor().setOpacity(plain, 0.0f).hasValue());
  // One draw fewer than before: the block is left out, not drawn into an invisible layer.
  EXPECT_EQ(draw(page).draws.size(), 5u);
  (void)sceneBlock;
}

// A faded shape's layer covers what the shape draws (its stroke's miters
// included) and no more; where the reach is not known (a drop shadow, a
// group's children) the layer covers the whole clip.
TEST_F(RenderDrawingTest, AFadedShapesLayerHoldsItsDrawingAndNoMore) {
  const auto [sceneBlock, page] = createSceneWithPage(1000.0f, 1000.0f);
  // `bounded` picks the expectation: true for a small layer that encloses the drawing, false for a
  // layer over the whole 1000 x 1000 canvas.
  struct Case {
    const char* shape;
    std::optional<types::StrokePosition> stroke;
    bool shadow;
    bool grouped;
    bool bounded;
  };
  const Case cases[] = {
      {"rect", std::nullopt, false, false, true},
      {"star", types::StrokePosition::Center, false, false, true},
      {"ellipse", types::StrokePosition::Outer, false, false, true},
      {"rect", std::nullopt, true, false, false},
      {"rect", std::nullopt, false, true, false},
  };
  for (const Case& c : cases) {
    const Block block = graphic(page, c.shape, 300, 200, 40, 20);
    if (c.stroke) {
      ASSERT_TRUE(qor().setStrokeEnabled(block, true).hasValue());
      ASSERT_TRUE(qor().setStrokeWidth(block, 6.0f).hasValue());
      ASSERT_TRUE(qor().setStrokePosition(block, *c.stroke).hasValue());
    }
    if (c.shadow) {
      ASSERT_TRUE(qor().setDropShadowEnabled(block, true).hasValue());
    }
    // Either the block itself or a group around it; opacity is set on the outermost of the two,
    // which is also the root that is drawn.
    const Block faded = c.grouped ? qor().group({block}).value() : block;
    ASSERT_TRUE(qor().setOpacity(faded, 0.5f).hasValue());
    const Recording canvas = draw(faded);
    ASSERT_EQ(canvas.layers.size(), 1u) << c.shape;
    const gfx::Rect layer = canvas.layers[0].device;
    if (!c.bounded) {
      expectRect(layer, 0, 0, 1000, 1000, c.shape);
    } else {
      // A loose upper limit: 40,000 square pixels against the canvas's 1,000,000. It leaves room
      // for strokes and miters around a 40 x 20 block but rules out a layer over everything.
      EXPECT_LT(layer.width() * layer.height(), 200.0f * 200.0f) << c.shape;
      for (const DrawRecord& d : canvas.draws) {
        // A draw outside all layers says nothing about how large the layer has to be.
        if (d.layerDepth == 0) continue;
        const bool strokes = d.paint.style() == gfx::Paint::Style::Stroke;
        // A miter can stand out from the path by up to half the stroke width times the miter
        // limit; a width of 6 with a limit of 4 would give 0.5 * 6 * 4 = 12. The recorded bounds
        // are those of the bare path, so this reach is added. A fill stays within its path and
        // needs none.
        const float reach = strokes ? 0.5f * d.paint.stroke().width * d.paint.stroke().miterLimit : 0.0f;
        EXPECT_LE(layer.left, d.device.left - reach) << c.shape;
        EXPECT_LE(layer.top, d.device.top - reach) << c.shape;
        EXPECT_GE(layer.right, d.device.right + reach) << c.shape;
        EXPECT_GE(layer.bottom, d.device.bottom + reach) << c.shape;
      }
    }
    ASSERT_TRUE(qor().destroy(faded).hasValue());
    // Without a group `faded` and `block` are the same and already gone. With one, the child may
    // have gone with its group, so it is destroyed only if it is still valid.
    if (qor().isValid(block)) {
      ASSERT_TRUE(qor().destroy(block).hasValue());
    }
  }
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, PdfPagesForSimpleViewersDrawFillsOtherThanColoursAsPictures) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  ASSERT_TRUE(qor().setWidth(page, 100.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(page, 80.0f).hasValue());
  graphic(page, "rect", 10, 10, 30, 20, "gradient/linear");
  graphic(page, "rect", 50, 10, 30, 20, "color");
  graphic(page, "rect", 10, 50, 30, 20, "gradient/radial");
  // No raster density is given, so the fills stay vectors: the page and the three graphics, no
  // picture.
  const Recording plain = draw(page, gfx::Matrix::scale(0.5f, 0.5f));
  EXPECT_TRUE(plain.images.empty());
  EXPECT_EQ(plain.draws.size(), 4u);
  // Half a point per unit, drawn at four pixels per point: two pixels per unit.
  const Recording compatible = draw(page, gfx::Matrix::scale(0.5f, 0.5f), true, 4.0f);
  ASSERT_EQ(compatible.images.size(), 1u);
  // The default linear gradient runs down its frame: the column of pixels
  // along it, stretched over the frame.
  expectRect(compatible.images[0].device, 5, 5, 20, 15, "the linear gradient as a strip over its frame");
  EXPECT_EQ(compatible.images[0].width, 1);
  // A height of 20 units is 10 points at this scale, and four pixels per point make 40. One pixel
  // of width is enough because the colour does not change across the frame.
  EXPECT_EQ(compatible.images[0].height, 40);
  // The page's own colour, the solid graphic and the radial gradient of
  // opaque stops are vectors (besides the strip's draw), the gradient
  // PDF's own radial shading.
  ASSERT_EQ(compatible.draws.size(), 4u);
  // Draw 1 is the strip, which the spy's image hook passes on as a draw, and draw 2 the solid
  // rectangle, so the radial gradient comes as draw 3.
  const auto* radial = dynamic_cast<const gfx::GradientShader*>(compatible.draws[3].paint.shader().get());
  ASSERT_NE(radial, nullptr);
  EXPECT_EQ(radial->type(), gfx::GradientShader::Type::Radial);
  expectRect(compatible.draws[3].device, 5, 25, 20, 35, "the radial gradient over its frame");
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, ACutoutDrawsItsCutLineAsAHairlineInTheSpotColourOfItsType) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  const Block cutout = qor().createCutoutFromPath("M 0 0 H 40 V 20 H 0 Z").value();
  ASSERT_TRUE(qor().appendChild(page, cutout).hasValue());
  ASSERT_TRUE(qor().setPositionX(cutout, 10.0f).hasValue());
  ASSERT_TRUE(qor().setPositionY(cutout, 30.0f).hasValue());
  auto& spots = services().get<scene::SpotColorRegistry>();
  // Replaces the value the engine starts with, so a match further down shows that the registry is
  // read when drawing.
  spots.setRGBApproximation("CutContour", types::RGBColor{0.0f, 0.5f, 1.0f});
  auto& registry = scene().registry;
  // The cut line is the last thing drawn. It is returned by value because the callers pass
  // temporary recordings.
  const auto cutLine = [&](const Recording& r) {
    EXPECT_GE(r.draws.size(), 2u);
    return r.draws.back();
  };

  for (const bool exporting : {true, false}) {
    const DrawRecord line = cutLine(draw(page, gfx::Matrix::scale(2.0f, 2.0f), exporting));
    // Position 10, 30 and size 40 x 20 span 10 to 50 and 30 to 50, doubled by the matrix.
    expectRect(line.device, 20, 60, 100, 100, "the cut line over the block's frame");
    EXPECT_EQ(line.paint.style(), gfx::Paint::Style::Stroke);
    EXPECT_FLOAT_EQ(line.paint.stroke().width, 0.0f) << "a hairline";
    EXPECT_EQ(line.paint.color(), (gfx::Color4f{0.0f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(line.paint.pathEffect(), nullptr) << "solid lines are never dashed";
  }

  // A perforation line: its own spot colour, dashed on screen only.
  spots.setRGBApproximation("PerfCutContour", types::RGBColor{1.0f, 0.5f, 0.0f});
  registry.patch<designblocks::Cutout>(toEntity(cutout), [](auto& c) { c.type = types::CutoutType::Dashed; });
  const DrawRecord onScreen = cutLine(draw(page, gfx::Matrix(), false));
  EXPECT_EQ(onScreen.paint.color(), (gfx::Color4f{1.0f, 0.5f, 0.0f, 1.0f}));
  EXPECT_NE(onScreen.paint.pathEffect(), nullptr);
  EXPECT_EQ(cutLine(draw(page, gfx::Matrix(), true)).paint.pathEffect(), nullptr);

  // An offset line: the outline before the offset shows faintly while the
  // block is selected, on screen only.
  registry.patch<designblocks::Cutout>(toEntity(cutout), [](auto& c) { c.offset = 4.0f; });
  // The number of draws without selection, which the selected drawing must exceed by one and the
  // export must match again.
  const std::size_t unselected = draw(page, gfx::Matrix(), false).draws.size();
  registry.emplace<selection::SelectedTag>(toEntity(cutout));
  const Recording selected = draw(page, gfx::Matrix(), false);
  ASSERT_EQ(selected.draws.size(), unselected + 1);
  // The faint outline is drawn just before the cut line, which stays last, so it is second from
  // the end.
  const DrawRecord& faint = selected.draws[selected.draws.size() - 2];
  expectRect(faint.device, 10, 30, 50, 50, "the outline before the offset");
  EXPECT_EQ(faint.layerDepth, 1);
  ASSERT_FALSE(selected.layers.empty());
  EXPECT_NEAR(selected.layers.back().alpha, 127.0f / 255.0f, 1e-3f);
  // The frame 10, 30, 50, 50 grown by the offset of 4 on each side.
  expectRect(selected.draws.back().device, 6, 26, 54, 54, "the cut line grown by the offset");
  // The block is still selected here, so it is the export alone that drops the faint outline.
  EXPECT_EQ(draw(page, gfx::Matrix(), true).draws.size(), unselected) << "exports show the cut line alone";

  // Empty path data draws nothing.
  registry.patch<designblocks::Cutout>(toEntity(cutout), [](auto& c) { c.path.clear(); });
  // The block is still selected and still has its offset, yet without a path neither line appears
  // and the page's background is the only draw.
  EXPECT_EQ(draw(page, gfx::Matrix(), false).draws.size(), 1u);
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, ExportsLeaveAPagesBordersAndMarginTintOut) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 50.0f);
  // A reference into the settings of the main registry, so the colours written here are the ones
  // the next draw finds.
  auto& page_settings = settings::getSettings(services().get<entities::MainEntitiesService>().registry).page;
  page_settings.innerBorderColor = types::makeSRGBColor(0, 0, 1, 1);
  page_settings.outerBorderColor = types::makeSRGBColor(0, 1, 0, 1);
  // With both border colours set and the margin switched on there is something to leave out;
  // otherwise a single draw would prove little.
  scene().registry.patch<designblocks::Page>(toEntity(page), [](designblocks::Page& p) { p.marginEnabled = true; });
  const Recording exported = draw(page, gfx::Matrix(), true);
  ASSERT_EQ(exported.draws.size(), 1u) << "the page's background alone";
  EXPECT_EQ(exported.draws[0].paint.style(), gfx::Paint::Style::Fill);
  (void)sceneBlock;
}

TEST_F(RenderDrawingTest, ALineWithAGradientFillPaintsTheGradientAlongItsStroke) {
  const auto [sceneBlock, page] = createSceneWithPage(100.0f, 80.0f);
  const Block line = graphic(page, "line", 10, 40, 60, 4, "gradient/linear");
  // The case rests on this marker being present on a block of the line shape, so it is asserted
  // before anything is drawn.
  ASSERT_TRUE(scene().registry.allOf<designblocks::LineOriginMarker>(toEntity(line)));
  ASSERT_TRUE(qor().setStrokeEnabled(line, true).hasValue());
  // Fill and stroke are both on. The fill of a line is not drawn as an area; its gradient goes
  // into the stroke's paint, which is why two draws are expected and not three.
  ASSERT_TRUE(qor().setFillEnabled(line, true).hasValue());
  const Recording canvas = draw(page);
  ASSERT_EQ(canvas.draws.size(), 2u) << "the page, then the stroke alone";
  const gfx::Paint& stroke = canvas.draws[1].paint;
  EXPECT_EQ(stroke.style(), gfx::Paint::Style::Stroke);
  const auto* shader = dynamic_cast<const gfx::GradientShader*>(stroke.shader().get());
  ASSERT_NE(shader, nullptr) << "the stroke carries the fill's gradient";
  EXPECT_EQ(shader->type(), gfx::GradientShader::Type::Linear);

  // A graphic that is not a line keeps its gradient area and coloured stroke.
  const Block box = graphic(page, "rect", 10, 10, 30, 20, "gradient/linear");
  ASSERT_TRUE(qor().setStrokeEnabled(box, true).hasValue());
  // With the line gone, the draws left are the page, the area of the box and its stroke, in that
  // order.
  ASSERT_TRUE(qor().destroy(line).hasValue());
  const Recording boxed = draw(page);
  ASSERT_EQ(boxed.draws.size(), 3u);
  EXPECT_NE(boxed.draws[1].paint.shader(), nullptr);
  EXPECT_EQ(boxed.draws[2].paint.shader(), nullptr);
  (void)sceneBlock;
}

// Gives each test a red block of 40 x 20 at 10, 10 on a 100 x 80 page. Its centre is 30, 20, and
// the expected places of symbol and cross are counted from there.
class RenderOverlayTest : public RenderDrawingTest {
 protected:
  void SetUp() override {
    RenderDrawingTest::SetUp();
    // std::tie assigns to the two members; a structured binding would declare new local variables
    // and leave the members at 0.
    std::tie(sceneBlock, page) = createSceneWithPage(100.0f, 80.0f);
    ASSERT_TRUE(qor().setWidth(page, 100.0f).hasValue());
    ASSERT_TRUE(qor().setHeight(page, 80.0f).hasValue());
    block = graphic(page, "rect", 10, 10, 40, 20);
    // Red sets the content apart from the white and grey veils and from the page when draws are
    // told by colour.
    qor().setColorRGBA(qor().getFill(block).value(), "fill/color/value", 1, 0, 0, 1).value();
  }
  // A 10 x 10 square symbol under `uri`, ready in the image cache.
  void provideIcon(const std::string& uri) {
    const std::string svg =
        R"~(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)~";
    // Entered as ready, so the symbol can be drawn in the same frame without a loader running
    // first.
    putReadyResource(services().get<resource::ResourceRegistry>(), uri, svg, types::MimeType::ImageSvg);
  }
  // Draws of the block itself and after it (the page background is first).
  std::vector<DrawRecord> blockDraws(const Recording& r) { return {r.draws.begin() + 1, r.draws.end()}; }
  Block sceneBlock = 0;
  Block page = 0;
  Block block = 0;
};

TEST_F(RenderOverlayTest, AFailedBlockShowsTheVeilAndItsSymbolInPlaceOfItsContent) {
  provideIcon("bundle://velmar.dravik/icons/ErrorImage.svg");
  qor().setState(block, BlockStateError{BlockStateErrorType::ImageDecoding}).value();
  // Two device pixels a unit and two device pixels a logical pixel: the
  // symbol is 32 device pixels wide, centred on the block.
  const auto draws = blockDraws(draw(page, gfx::Matrix::scale(2.0f, 2.0f), false, 0.0f, 2.0f));
  // Veil and symbol alone: the red content is missing from the list, because the error takes its
  // place.
  ASSERT_EQ(draws.size(), 2u);
  expectRect(draws[0].device, 20, 20, 100, 60, "veil over the frame");
  EXPECT_EQ(draws[0].paint.color(), (gfx::Color4f{1, 1, 1, 0.7f}));
  // The centre 30, 20 lies at 60, 40 on the device. A symbol 32 wide reaches 16 to each side,
  // which gives 44 to 76 and 24 to 56.
  expectRect(draws[1].device, 44, 24, 76, 56, "symbol");
  EXPECT_EQ(draws[1].paint.color(), gfx::Color4f::fromARGB(0xFF444444));
  // Exports draw the block as it is, without overlays.
  const auto exported = blockDraws(draw(page, gfx::Matrix::scale(2.0f, 2.0f), true));
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0].paint.color(), (gfx::Color4f{1, 0, 0, 1}));
}

TEST_F(RenderOverlayTest, AnUnknownErrorShowsACrossAndDisabledOverlaysShowNothing) {
  qor().setState(block, BlockStateError{BlockStateErrorType::Unknown}).value();
  const auto draws = blockDraws(draw(page, gfx::Matrix(), false, 0.0f, 2.0f));
  ASSERT_EQ(draws.size(), 2u);
  // The matrix is the identity here, so the centre stays at 30, 20. Eight logical pixels at two
  // device pixels each are 16 across, 8 to each side: 22 to 38 and 12 to 28.
  expectRect(draws[1].device, 22, 12, 38, 28, "cross of 8 logical pixels around the centre");
  EXPECT_EQ(draws[1].paint.style(), gfx::Paint::Style::Stroke);
  EXPECT_FLOAT_EQ(draws[1].paint.stroke().width, 6.0f);
  // The tag on the fill switches every overlay of the block off.
  scene().registry.emplace<designblocks::DisableBlockOverlayTag>(fillOf(block));
  // The block is still in its error state, so its content stays hidden too, and with the overlay
  // off nothing is left but the page.
  EXPECT_TRUE(blockDraws(draw(page, gfx::Matrix(), false)).empty());
}

TEST_F(RenderOverlayTest, ALoadingBlockIsDrawnUnderTheGreyVeilAndTheBand) {
  qor().setState(block, BlockStatePending{0.3f}).value();
  const auto draws = blockDraws(draw(page, gfx::Matrix(), false));
  // Unlike a failed block, a loading one keeps its content, and the veil, the shading and the band
  // are laid over it in this order.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].paint.color(), (gfx::Color4f{1, 0, 0, 1})) << "content first";
  EXPECT_EQ(draws[1].paint.color(), gfx::Color4f::fromARGB(0x29AAAAAA));
  EXPECT_NE(draws[2].paint.shader(), nullptr) << "shading";
  EXPECT_NE(draws[3].paint.shader(), nullptr) << "band";
  // This tag sits on the block, not on its fill. It takes the veil and the shading away and leaves
  // the band.
  scene().registry.emplace<designblocks::DontDarkenBlockWhilePendingTag>(toEntity(block));
  EXPECT_EQ(blockDraws(draw(page, gfx::Matrix(), false)).size(), 2u) << "content and band only";
}

TEST(PendingShimmerTest, TheBandSweepsForOnePointTwoSecondsAndRests) {
  // Counts the pixels the shimmer touches at one moment, however faintly. Each call uses a new
  // surface, so the moments do not add up. The frame has 40 * 20 = 800 pixels, and more than 400
  // means over half of it.
  const auto coverage = [](double seconds) {
    auto surface = gfx::Surface::makeRaster(40, 20);
    render::drawPendingShimmer(*surface->getCanvas(), {40.0f, 20.0f}, seconds);
    const gfx::Pixmap pixels = surface->peekPixels();
    int covered = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) covered += pixels.getColor(x, y).a > 0.0f ? 1 : 0;
    }
    return covered;
  };
  // The cycle lasts 1.8 seconds: 1.2 of sweeping and 0.6 of rest, so 1.5 falls into the rest.
  // Three cycles later, at 1.5 + 5.4 = 6.9, the picture must be the same. The 0.7 below lies near
  // the middle of the sweep.
  EXPECT_EQ(coverage(1.5), 0) << "resting before the frame";
  EXPECT_EQ(coverage(1.5 + 1.8 * 3), 0) << "periodic";
  EXPECT_GT(coverage(0.7), 400) << "crossing the frame";
}

}  // namespace
}  // namespace qor::testing
