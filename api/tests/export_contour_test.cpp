// Outlines traced from what blocks draw: single blocks, page hierarchies and
// cut-outs from blocks without shape data; text outlined by its glyphs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/designblocks/blocks/text/text_ink_bounds.h"
#include "engine/designblocks/blocks/text/text_outline_path.h"
#include "engine/gfx/svg/path.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/layout/layout_components.h"
#include "engine/render/block_outline_path.h"
#include "engine/render/contour_extraction.h"
#include "engine/types/appearance.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;
using render::PathUtils::extractContour;
using render::PathUtils::extractHierarchyContour;

class ContourTest : public AppearanceTest {
 protected:
  // A filled graphic of the shape type on the page.
  Block filled(const std::string& shapeType, float x, float y, float w, float h) {
    const Block block = graphic();
    EXPECT_TRUE(qor().setShape(block, qor().createShape(shapeType).value()).hasValue());
    EXPECT_TRUE(qor().setFill(block, qor().createFill("color").value()).hasValue());
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, w).hasValue());
    EXPECT_TRUE(qor().setHeight(block, h).hasValue());
    qor().update();
    return block;
  }
  // A text block of the string on the page, laid out with its fonts loaded.
  Block textBlock(const std::string& content, float x, float y) {
    const Block block = createBlockIn("//velmar.qor/text", page);
    EXPECT_TRUE(qor().setPositionX(block, x).hasValue());
    EXPECT_TRUE(qor().setPositionY(block, y).hasValue());
    EXPECT_TRUE(qor().setWidth(block, 300.0f).hasValue());
    EXPECT_TRUE(qor().setHeight(block, 100.0f).hasValue());
    reg().patch<db::Text>(toEntity(block), [&](db::Text& t) {
      t.text = content;
      t.fontSize = 10.0f;
    });
    for (int i = 0; i < 100; ++i) {
      qor().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return block;
  }
  static bool hasCurves(const gfx::Path& path) {
    for (const gfx::PathVerb verb : path.verbs()) {
      if (verb == gfx::PathVerb::Quad || verb == gfx::PathVerb::Cubic || verb == gfx::PathVerb::Conic) return true;
    }
    return false;
  }
  gfx::Path contourOf(std::vector<Block> blocks, float ratio = 1.0f) {
    std::vector<ecs::Entity> entities;
    for (Block b : blocks) entities.push_back(toEntity(b));
    return extractContour(services(), entities, 0.5f, ratio);
  }
};

void expectBounds(const gfx::Rect& r, float l, float t, float right, float b, float tolerance, const char* what) {
  EXPECT_NEAR(r.left, l, tolerance) << what;
  EXPECT_NEAR(r.top, t, tolerance) << what;
  EXPECT_NEAR(r.right, right, tolerance) << what;
  EXPECT_NEAR(r.bottom, b, tolerance) << what;
}

TEST_F(ContourTest, ABlockIsTracedRelativeToItsBoundsWithoutItsStroke) {
  const Block rect = filled("rect", 10, 20, 40, 30);
  qor().setStrokeEnabled(rect, true).value();
  qor().setStrokeWidth(rect, 8.0f).value();
  qor().setStrokePosition(rect, types::StrokePosition::Outer).value();
  qor().update();
  const gfx::Path path = contourOf({rect});
  ASSERT_FALSE(path.isEmpty());
  expectBounds(path.bounds(), 0, 0, 40, 30, 1.0f, "rectangle");
  // The stroke stays on the block afterwards.
  EXPECT_TRUE(reg().get<types::Stroke>(toEntity(rect)).enabled);

  const Block oval = filled("ellipse", 100, 100, 40, 40);
  const gfx::Path round = contourOf({oval}, 2.0f);
  expectBounds(round.bounds(), 0, 0, 40, 40, 1.0f, "ellipse");
  EXPECT_TRUE(round.contains({20, 20}));
  EXPECT_FALSE(round.contains({2, 2}));
}

TEST_F(ContourTest, SeveralBlocksShareTheCornerOfTheirUnion) {
  const Block a = filled("rect", 10, 10, 20, 20);
  const Block b = filled("rect", 50, 40, 10, 10);
  const gfx::Path path = contourOf({a, b});
  expectBounds(path.bounds(), 0, 0, 50, 40, 1.0f, "union");
  EXPECT_TRUE(path.contains({5, 5}));
  EXPECT_TRUE(path.contains({45, 35}));
  EXPECT_FALSE(path.contains({30, 5}));
}

TEST_F(ContourTest, MillimetreScenesTraceInDesignUnits) {
  reg().patch<db::SceneProps>(toEntity(sceneId), [](db::SceneProps& props) {
    props.designUnit = types::DesignUnit::Millimeter;
    props.dpi = 254.0f;  // ten pixels a millimetre
  });
  const Block rect = filled("rect", 1, 1, 4, 2);
  const gfx::Path path = contourOf({rect});
  expectBounds(path.bounds(), 0, 0, 4, 2, 0.15f, "millimetres");
}

// At 72 DPI a millimetre is 2.83 pixels: a card of 91 x 55 mm is 257.95 x
// 155.91 pixels, whose last partial column and row the outline takes in
// (it stopped a pixel short, 0.35 mm, at the right and the bottom).
TEST_F(ContourTest, TheOutlineReachesTheLastPartialPixel) {
  reg().patch<db::SceneProps>(toEntity(sceneId), [](db::SceneProps& props) {
    props.designUnit = types::DesignUnit::Millimeter;
    props.dpi = 72.0f;
  });
  const Block card = filled("rect", 0, 0, 91, 55);
  const gfx::Rect bounds = contourOf({card}).bounds();
  const float pixel = 25.4f / 72.0f;
  EXPECT_NEAR(bounds.left, 0.0f, 0.01f);
  EXPECT_NEAR(bounds.top, 0.0f, 0.01f);
  EXPECT_GE(bounds.right, 91.0f - 0.01f);
  EXPECT_LE(bounds.right, 91.0f + pixel);
  EXPECT_GE(bounds.bottom, 55.0f - 0.01f);
  EXPECT_LE(bounds.bottom, 55.0f + pixel);
}

TEST_F(ContourTest, NothingDrawnGivesAnEmptyOutline) {
  const Block bare = graphic();  // no shape, no fill
  qor().setWidth(bare, 10).value();
  qor().setHeight(bare, 10).value();
  qor().update();
  EXPECT_TRUE(contourOf({bare}).isEmpty());
  const Block hidden = filled("rect", 0, 0, 10, 10);
  qor().setVisible(hidden, false).value();
  qor().update();
  EXPECT_TRUE(contourOf({hidden}).isEmpty());
}

// A block without width still goes through the extraction: its ratio falls
// to 1, which the warning tells, and nothing is traced.
TEST_F(ContourTest, AZeroWidthBlockTellsItsLoweredRatioAndGivesAnEmptyOutline) {
  const Block flat = filled("rect", 10, 10, 0, 20);
  services().get<logger::ILoggerService>().threshold = logger::LogLevel::Warning;
  ::testing::internal::CaptureStdout();
  const gfx::Path path = contourOf({flat}, 2.0f);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(path.isEmpty());
  EXPECT_NE(printed.find("PathUtils::extractContour: clamped renderRatio 2 \u2192 1 to fit max texture size / pixel budget"),
            std::string::npos)
      << printed;
}

TEST_F(ContourTest, TheRenderRatioIsLoweredToTheTextureSizeAndPixelBudget) {
  struct Case {
    float w, h, requested;
    int maxTexture;
    float expected;
  } cases[] = {
      {100, 100, 0, 0, 1.0f},           // not above 0 means 1
      {100, 100, 4, 0, 4.0f},           // fits
      {100, 100, 4, 202, 2.0f},         // (202 - 2) / 100
      {20000, 100, 1, 0, 16382.0f / 20000.0f},
      {20000, 20000, 1, 100000, float(std::sqrt(268435456.0 / 4e8))},
      {0, 100, 3, 0, 1.0f},             // empty extent
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(render::PathUtils::effectiveRenderRatio(c.w, c.h, c.requested, c.maxTexture), c.expected)
        << c.w << "x" << c.h << " at " << c.requested;
  }
}

TEST_F(ContourTest, AHierarchyIsTracedInWorldCoordinatesWithoutTheRoot) {
  filled("rect", 10, 20, 30, 10);
  filled("ellipse", 60, 50, 20, 20);
  const gfx::Path path = extractHierarchyContour(services(), toEntity(page), 0.5f, 1.0f);
  // The page's own fill is not part of it.
  expectBounds(path.bounds(), 10, 20, 80, 70, 1.0f, "hierarchy");
  EXPECT_TRUE(path.contains({70, 60}));
  EXPECT_FALSE(path.contains({50, 40}));
}

// Text is outlined by its glyphs (curves, not a traced polygon), placed in
// the world with its block.
TEST_F(ContourTest, AHierarchysTextIsOutlinedByItsGlyphsInWorldCoordinates) {
  const Block text = textBlock("HELLO", 20, 40);
  const auto ink = db::getTextInkBounds(services(), toEntity(text));
  ASSERT_TRUE(ink.has_value());
  const gfx::Path path = extractHierarchyContour(services(), toEntity(page), 0.5f, 1.0f);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(hasCurves(path)) << "the O's glyph outline";
  expectBounds(path.bounds(), ink->left + 20, ink->top + 40, ink->right + 20, ink->bottom + 40, 0.5f, "the glyphs");

  // Turned a quarter about its centre, the text's outline turns with it.
  ASSERT_TRUE(qor().setRotation(text, float(M_PI / 2)).hasValue());
  qor().update();
  const gfx::Path turned = extractHierarchyContour(services(), toEntity(page), 0.5f, 1.0f);
  EXPECT_NEAR(turned.bounds().width(), path.bounds().height(), 0.5f);
  EXPECT_NEAR(turned.bounds().height(), path.bounds().width(), 0.5f);

  // With a shape block beside it, both are in the outline.
  glm::vec2 inGlyph{-1.0f, -1.0f};
  const gfx::Rect b = turned.bounds();
  for (float y = b.top; y < b.bottom && inGlyph.x < 0.0f; y += 0.5f) {
    for (float x = b.left; x < b.right && inGlyph.x < 0.0f; x += 0.5f) {
      // Well inside a glyph, not on its edge.
      const bool deep = turned.contains({x, y}) && turned.contains({x - 0.5f, y}) && turned.contains({x + 0.5f, y}) &&
                        turned.contains({x, y - 0.5f}) && turned.contains({x, y + 0.5f});
      if (deep) inGlyph = {x, y};
    }
  }
  ASSERT_GE(inGlyph.x, 0.0f);
  filled("rect", 0, 300, 10, 10);
  const gfx::Path both = extractHierarchyContour(services(), toEntity(page), 0.5f, 1.0f);
  EXPECT_TRUE(both.contains({5, 305}));
  EXPECT_TRUE(both.contains(inGlyph));
}

TEST_F(ContourTest, ABlocksOutlineForCombiningIsItsShapeOrItsGlyphsInItsParent) {
  const Block rect = filled("ellipse", 10, 20, 40, 30);
  const gfx::Path shape = render::PathUtils::blockOutlinePath(services(), toEntity(rect));
  expectBounds(shape.bounds(), 10, 20, 50, 50, 0.01f, "the ellipse where it is");

  const Block text = textBlock("HELLO", 20, 40);
  const auto ink = db::getTextInkBounds(services(), toEntity(text));
  ASSERT_TRUE(ink.has_value());
  const gfx::Path glyphs = render::PathUtils::blockOutlinePath(services(), toEntity(text));
  EXPECT_TRUE(hasCurves(glyphs));
  expectBounds(glyphs.bounds(), ink->left + 20, ink->top + 40, ink->right + 20, ink->bottom + 40, 0.5f, "the glyphs");

  // A colour emoji has no outline: the text is traced from what it draws.
  const Block emoji = textBlock("\xF0\x9F\x98\x80", 100, 200);
  const auto emojiInk = db::getTextInkBounds(services(), toEntity(emoji));
  ASSERT_TRUE(emojiInk.has_value());
  const gfx::Path traced = render::PathUtils::blockOutlinePath(services(), toEntity(emoji));
  ASSERT_FALSE(traced.isEmpty());
  EXPECT_FALSE(hasCurves(traced)) << "a traced polygon";
  // The picture's opaque part, inside the glyph's box and most of it.
  const gfx::Rect t = traced.bounds();
  const gfx::Rect box{emojiInk->left + 100, emojiInk->top + 200, emojiInk->right + 100, emojiInk->bottom + 200};
  EXPECT_GE(t.left, box.left - 1.0f);
  EXPECT_GE(t.top, box.top - 1.0f);
  EXPECT_LE(t.right, box.right + 1.0f);
  EXPECT_LE(t.bottom, box.bottom + 1.0f);
  EXPECT_GT(t.width() * t.height(), 0.6f * box.width() * box.height());

  // A block without shape or text has no outline.
  const Block bare = graphic();
  qor().setWidth(bare, 10).value();
  qor().setHeight(bare, 10).value();
  qor().update();
  EXPECT_TRUE(render::PathUtils::blockOutlinePath(services(), toEntity(bare)).isEmpty());
}

TEST_F(ContourTest, TextInAHierarchyGivesTheOutlineOfItsGlyphs) {
  const Block text = qor().create("text").value();
  ASSERT_TRUE(qor().appendChild(page, text).hasValue());
  ASSERT_TRUE(qor().setString(text, "text/text", "HI").hasValue());
  ASSERT_TRUE(qor().setFloat(text, "text/fontSize", 12.0f).hasValue());
  ASSERT_TRUE(qor().setPositionX(text, 30.0f).hasValue());
  ASSERT_TRUE(qor().setPositionY(text, 40.0f).hasValue());
  ASSERT_TRUE(qor().setWidth(text, 300.0f).hasValue());
  ASSERT_TRUE(qor().setHeight(text, 100.0f).hasValue());
  // The default font loads in the first updates.
  std::optional<gfx::Path> glyphs;
  for (int i = 0; i < 500 && !(glyphs && !glyphs->isEmpty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    qor().update();
    glyphs = db::getTextOutlinePath(services(), toEntity(text));
  }
  ASSERT_TRUE(glyphs.has_value());
  ASSERT_FALSE(glyphs->isEmpty());

  // The contour is the glyphs' own outline moved onto the page, not a trace
  // of their pixels.
  const gfx::Path path = extractHierarchyContour(services(), toEntity(page), 0.5f, 1.0f);
  const gfx::Rect own = glyphs->bounds();
  expectBounds(path.bounds(), own.left + 30, own.top + 40, own.right + 30, own.bottom + 40, 1e-3f, "glyphs");
  EXPECT_TRUE(path.contains({own.left + 30 + 2, (own.top + own.bottom) / 2 + 40})) << "the stem of the H";
}

TEST_F(ContourTest, CutoutsTraceBlocksWithoutShapeData) {
  const Block a = filled("rect", 10, 10, 20, 20);
  const Block b = filled("ellipse", 40, 10, 20, 20);
  const auto result = qor().createCutoutFromBlocks({a, b}, 0.5f, 0.0f, false);
  ASSERT_TRUE(result.hasValue()) << errorIdOf(result);
  const auto& position = reg().get<layout::Position>(toEntity(result.value()));
  const auto& size = reg().get<layout::Size>(toEntity(result.value()));
  EXPECT_NEAR(position.left.value, 10, 1);
  EXPECT_NEAR(position.top.value, 10, 1);
  EXPECT_NEAR(size.width.value, 50, 1);
  EXPECT_NEAR(size.height.value, 20, 1);
  const gfx::Path outline = gfx::parseSvgPathData(reg().get<db::Cutout>(toEntity(result.value())).path).value();
  EXPECT_TRUE(outline.contains({40, 10}));   // centre of the ellipse
  EXPECT_FALSE(outline.contains({31, 1}));   // the ellipse's top-left corner

  // With curve fitting the outline stays where the blocks are.
  const auto fitted = qor().createCutoutFromBlocks({b}, 0.5f, 4.0f, false);
  ASSERT_TRUE(fitted.hasValue()) << errorIdOf(fitted);
  EXPECT_NEAR(reg().get<layout::Position>(toEntity(fitted.value())).left.value, 40, 4.0f);
  EXPECT_NEAR(reg().get<layout::Size>(toEntity(fitted.value())).width.value, 20, 4.0f);
}

// The traced blocks' own drop shadows are left out like their strokes; the
// shadow of a descendant in a traced hierarchy is part of what it draws.
TEST_F(ContourTest, TheTracedBlocksDropShadowIsLeftOut) {
  const Block oval = filled("ellipse", 100, 100, 40, 40);
  qor().setDropShadowEnabled(oval, true).value();
  qor().setDropShadowOffsetX(oval, 6.0f).value();
  qor().setDropShadowOffsetY(oval, 6.0f).value();
  qor().setDropShadowBlurRadiusX(oval, 0.0f).value();
  qor().setDropShadowBlurRadiusY(oval, 0.0f).value();
  qor().update();
  const gfx::Path round = contourOf({oval});
  expectBounds(round.bounds(), 0, 0, 40, 40, 1.0f, "ellipse");
  // Outside the ellipse, inside where its shadow would lie.
  EXPECT_FALSE(round.contains({36, 36}));
  EXPECT_TRUE(reg().get<types::DropShadow>(toEntity(oval)).enabled);
}

}  // namespace
}  // namespace qor::testing::appearance
