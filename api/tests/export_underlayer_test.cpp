// The underlayer of a page exported to PDF: built over the page's content
// from its traced outline, grown or shrunk by the offset, in the spot colour
// named (the PDF multiplies it onto the content), and gone again when the
// export ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/export/underlayer.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/strip_union.h"
#include "engine/gfx/pathops/tests/area_measures.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/settings/global_scopes.h"
#include "engine/render/contour_extraction.h"
#include "engine/types/gradient.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

class UnderlayerTest : public AppearanceTest {
 protected:
  Block underlayer(float offset = 0.0f, float renderRatio = 1.0f) {
    exports::ExportOptions options;
    options.underlayerSpotColorName = "CutContour";
    options.underlayerOffset = offset;
    options.underlayerMaxError = 0.5f;
    options.underlayerRenderRatio = renderRatio;
    return toBlock(exports::createUnderlayerForPage(services(), toEntity(page), options));
  }
  std::vector<Block> children() { return qor().getChildren(page).value(); }
  // The outline the underlayer's shape gives it (in the graphic's frame)
  // once the scene is brought up to date, as the export draws it.
  gfx::Path outlineOf(Block under) {
    qor().update();
    const auto* cache = reg().tryGet<db::CachedShapePath>(toEntity(under));
    EXPECT_TRUE(cache != nullptr && cache->path != nullptr);
    return cache != nullptr && cache->path != nullptr ? *cache->path : gfx::Path();
  }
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
  // The page as a PDF with its underlayer.
  std::optional<types::Data> pdfWithUnderlayer() {
    ExportOptions options;
    options.exportPdfWithUnderlayer = true;
    options.underlayerSpotColorName = "CutContour";
    std::optional<types::Data> pdf;
    qor().exportToBuffer(
        page, "application/pdf",
        [&](QORResult<types::Data> result) {
          ASSERT_TRUE(result.hasValue()) << result.error().id();
          pdf = result.value();
        },
        options);
    return pdf;
  }
};

std::vector<std::byte> pdfBytes(const types::Data& data) {
  return std::vector<std::byte>(data.bytes.get(), data.bytes.get() + data.size);
}

void expectRectNear(const gfx::Rect& r, float l, float t, float right, float b, float tolerance, const char* what) {
  EXPECT_NEAR(r.left, l, tolerance) << what;
  EXPECT_NEAR(r.top, t, tolerance) << what;
  EXPECT_NEAR(r.right, right, tolerance) << what;
  EXPECT_NEAR(r.bottom, b, tolerance) << what;
}

TEST_F(UnderlayerTest, TheUnderlayerFollowsThePageContentOverIt) {
  filled("rect", 10, 20, 100, 50);
  const Block under = underlayer();
  ASSERT_NE(under, kNullBlock);
  // One graphic, over everything else, always-on-top blocks too, drawn in
  // the normal way as the underlayer whose ink the PDF multiplies onto it.
  EXPECT_EQ(children().size(), 2u);
  EXPECT_EQ(children().back(), under);
  EXPECT_TRUE(qor().isAlwaysOnTop(under).value());
  EXPECT_EQ(qor().getBlendMode(under).value(), types::BlendMode::Normal);
  EXPECT_TRUE(reg().allOf<db::UnderlayerTag>(toEntity(under)));
  const auto& position = reg().get<layout::Position>(toEntity(under));
  const auto& size = reg().get<layout::Size>(toEntity(under));
  EXPECT_NEAR(position.left.value, 10, 1);
  EXPECT_NEAR(position.top.value, 20, 1);
  EXPECT_NEAR(size.width.value, 100, 1);
  EXPECT_NEAR(size.height.value, 50, 1);
  const gfx::Rect bounds = outlineOf(under).bounds();
  expectRectNear(bounds, 0, 0, 100, 50, 1.0f, "outline");
  const types::Color color = qor().getColor(qor().getFill(under).value(), "fill/color/value").value();
  EXPECT_EQ(color.colorSpace, types::ColorSpace::SpotColor);
  EXPECT_EQ(color.spotColorName, "CutContour");
}

TEST_F(UnderlayerTest, TheOffsetGrowsOrShrinksTheOutline) {
  filled("rect", 10, 20, 100, 50);
  const struct {
    float offset;
    float width;
  } cases[] = {{10.0f, 110.0f}, {-10.0f, 90.0f}};
  for (const auto& c : cases) {
    const Block under = underlayer(c.offset);
    ASSERT_NE(under, kNullBlock) << c.offset;
    EXPECT_NEAR(reg().get<layout::Size>(toEntity(under)).width.value, c.width, 1.0f) << c.offset;
    qor().destroy(under).value();
  }
}

// Shapes filled with a solid colour give the underlayer their geometry, at
// any render ratio (a raster of a tenth of a pixel per unit traced a 100 x
// 50 ellipse as a polygon of a few pixels); what their fills leave unseen
// gives nothing, and any other fill is still traced from its pixels.
TEST_F(UnderlayerTest, SolidFillsGiveTheirShapesAndOnlyWhatIsSeenCounts) {
  const Block ellipse = filled("ellipse", 10, 20, 100, 50);
  struct Case {
    const char* what;
    std::function<void()> change;
    // The underlayer's size, or none.
    std::optional<std::pair<float, float>> size;
    float tolerance;
  };
  const Case cases[] = {
      {"a solid ellipse", [] {}, std::pair(100.0f, 50.0f), 0.3f},
      {"turned a quarter", [&] { qor().setRotation(ellipse, 1.5707964f).value(); }, std::pair(50.0f, 100.0f), 0.3f},
      {"at opacity 0.3", [&] { qor().setOpacity(ellipse, 0.3f).value(); }, std::pair(100.0f, 50.0f), 0.3f},
      {"hidden", [&] { qor().setVisible(ellipse, false).value(); }, std::nullopt, 0.0f},
      {"at opacity 0", [&] { qor().setOpacity(ellipse, 0.0f).value(); }, std::nullopt, 0.0f},
      {"in a colour of alpha 0",
       [&] { qor().setColorRGBA(qor().getFill(ellipse).value(), "fill/color/value", 1, 0, 0, 0).value(); },
       std::nullopt, 0.0f},
      {"with its fill off", [&] { qor().setFillEnabled(ellipse, false).value(); }, std::nullopt, 0.0f},
      // Traced from a raster of 10 x 5 pixels.
      {"with a gradient",
       [&] { qor().setFill(ellipse, qor().createFill("gradient/linear").value()).value(); },
       std::pair(100.0f, 50.0f), 12.0f},
      // Traced, and nothing of it is seen.
      {"with a gradient of transparent stops",
       [&] {
         const Block gradient = qor().createFill("gradient/linear").value();
         const types::Color clear = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 0.0f);
         qor().setGradientColorStops(gradient, "fill/gradient/colors", {{0.0f, clear}, {1.0f, clear}}).value();
         qor().setFill(ellipse, gradient).value();
       },
       std::nullopt, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    qor().update();
    const Block under = underlayer(0.0f, 0.1f);
    if (!c.size) {
      EXPECT_EQ(under, kNullBlock);
    } else {
      ASSERT_NE(under, kNullBlock);
      const auto& size = reg().get<layout::Size>(toEntity(under));
      EXPECT_NEAR(size.width.value, c.size->first, c.tolerance);
      EXPECT_NEAR(size.height.value, c.size->second, c.tolerance);
      qor().destroy(under).value();
    }
    // Back to the solid ellipse for the next case.
    qor().setRotation(ellipse, 0.0f).value();
    qor().setOpacity(ellipse, 1.0f).value();
    qor().setVisible(ellipse, true).value();
    qor().setFillEnabled(ellipse, true).value();
    qor().setFill(ellipse, qor().createFill("color").value()).value();
    qor().update();
  }
}

// Grown, the underlayer of a page of text is each glyph's outline grown on
// its own, left to overlap its neighbours' (the fill's nonzero rule unites
// them): held against growing the union of the page's areas on seeded
// random pages of text in several sizes and faces.
TEST_F(UnderlayerTest, AGrownPageOfTextCoversWhatItsGrownUnionCovers) {
  const char* words[] = {"design", "engine", "renders", "every", "page", "with", "crisp", "text", "quickly",
                         "glyphs", "on", "subpixel", "positions", "WAVE", "fifty"};
  qor().setWidth(page, 800.0f).value();
  qor().setHeight(page, 600.0f).value();
  for (const std::uint32_t seed : {3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<Block> texts;
    for (int i = 0; i < 8; ++i) {
      const Block block = createBlockIn("//velmar.qor/text", page);
      qor().setPositionX(block, float(random() % 500)).value();
      qor().setPositionY(block, float(i * 70 + random() % 20)).value();
      qor().setWidth(block, 300.0f).value();
      qor().setHeight(block, 60.0f).value();
      std::string content;
      for (int w = 0; w < 4; ++w) content += std::string(w ? " " : "") + words[random() % std::size(words)];
      const float size = 6.0f + float(random() % 28);
      reg().patch<db::Text>(toEntity(block), [&](db::Text& t) {
        t.text = content;
        t.fontSize = size;
      });
      texts.push_back(block);
    }
    for (int i = 0; i < 100; ++i) {
      qor().update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const float offset : {1.0f, 4.0f, 9.0f}) {
      SCOPED_TRACE(offset);
      const Block under = underlayer(offset);
      ASSERT_NE(under, kNullBlock);
      const auto& position = reg().get<layout::Position>(toEntity(under));
      const auto& vector = reg().get<db::VectorPath>(toEntity(qor().getShape(under).value()));
      // Its outlines overlap: the nonzero rule unites them.
      EXPECT_EQ(vector.fillRule, db::FillRule::NonZero);
      gfx::Path grown = outlineOf(under);
      EXPECT_EQ(grown.fillRule(), gfx::FillRule::Winding);
      glm::mat3 move(1.0f);
      move[2] = glm::vec3(position.left.value, position.top.value, 1.0f);
      grown.transform(move);
      qor().destroy(under).value();
      qor().update();
      const auto areas = render::PathUtils::extractHierarchyAreas(services(), toEntity(page), 0.5f, 1.0f);
      const float resolution = render::PathUtils::areaResolution(services(), toEntity(page), 1.0f);
      const auto reference = gfx::offsetUnion(areas, resolution, false, offset);
      ASSERT_TRUE(reference.has_value());
      const auto apart = gfx::pathOp(*gfx::simplifyPath(grown), *reference, gfx::PathOp::Xor);
      ASSERT_TRUE(apart.has_value());
      EXPECT_LE(gfx::testing::area(*apart), 0.002 * gfx::testing::perimeterOf(*reference) + 0.5);
      EXPECT_GT(gfx::testing::area(*reference), 1000.0);
    }
    for (const Block text : texts) qor().destroy(text).value();
    qor().update();
  }
}

TEST_F(UnderlayerTest, AnEmptyPageGetsNoUnderlayerAndKeepsItsFill) {
  for (const bool enabled : {true, false}) {
    qor().setFillEnabled(page, enabled).value();
    EXPECT_EQ(underlayer(), kNullBlock);
    EXPECT_EQ(qor().isFillEnabled(page).value(), enabled);
    EXPECT_TRUE(children().empty());
  }
  // A page whose content shrinks away entirely.
  filled("rect", 10, 10, 4, 4);
  EXPECT_EQ(underlayer(-20.0f), kNullBlock);
}

// An offset beyond what the outline and the page span covers the page
// when it grows (1e30 overflowed the path operations and gave nothing) and
// leaves nothing when it shrinks, which the warning tells; an infinite one
// does the same, and one that is not a number grows nothing.
TEST_F(UnderlayerTest, AnOffsetBeyondThePageCoversItOrLeavesNothingWithTheWarning) {
  filled("rect", 10, 20, 100, 50);
  services().get<logger::ILoggerService>().threshold = logger::LogLevel::Warning;
  const struct {
    float offset;
    bool covers;
    bool empty;
  } cases[] = {{1e30f, true, false},  {INFINITY, true, false}, {3.0e38f, true, false},
               {-1e30f, false, true}, {-INFINITY, false, true}, {NAN, false, false}};
  const glm::vec2 pageSize = reg().get<db::DesignBlockFrame>(toEntity(page)).dimensions;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ::testing::internal::CaptureStdout();
    const Block under = underlayer(c.offset);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const bool warned =
        printed.find("createUnderlayerBlockForPage: extracted contour is empty; no underlayer will be attached") !=
        std::string::npos;
    EXPECT_EQ(warned, c.empty) << printed;
    EXPECT_EQ(under == kNullBlock, c.empty);
    if (under == kNullBlock) continue;
    const auto& position = reg().get<layout::Position>(toEntity(under));
    const auto& size = reg().get<layout::Size>(toEntity(under));
    const float left = position.left.value;
    const float top = position.top.value;
    if (c.covers) {
      EXPECT_LE(left, 0.0f);
      EXPECT_LE(top, 0.0f);
      EXPECT_GE(left + size.width.value, pageSize.x);
      EXPECT_GE(top + size.height.value, pageSize.y);
      // The path covers the page's corners and middle, not only its bounds.
      const gfx::Path path = outlineOf(under);
      for (const glm::vec2 corner : {glm::vec2(0, 0), pageSize, glm::vec2(pageSize.x, 0), pageSize * 0.5f}) {
        EXPECT_TRUE(path.contains(corner - glm::vec2(left, top))) << corner.x << ", " << corner.y;
      }
    } else {
      EXPECT_NEAR(size.width.value, 100, 1);
    }
    qor().destroy(under).value();
  }
}

TEST_F(UnderlayerTest, ATranslatedPageGetsItsUnderlayerInPageCoordinates) {
  qor().setPositionX(page, 300).value();
  qor().setPositionY(page, 100).value();
  qor().update();
  filled("rect", 10, 20, 30, 30);
  const Block under = underlayer();
  ASSERT_NE(under, kNullBlock);
  const auto& position = reg().get<layout::Position>(toEntity(under));
  EXPECT_NEAR(position.left.value, 10, 1);
  EXPECT_NEAR(position.top.value, 20, 1);
}

TEST_F(UnderlayerTest, APdfExportWithUnderlayerLeavesTheSceneAsItWas) {
  qor().setWidth(page, 200.0f).value();
  qor().setHeight(page, 100.0f).value();
  filled("rect", 10, 20, 100, 50);
  const std::size_t before = children().size();
  const auto pdf = pdfWithUnderlayer();
  ASSERT_TRUE(pdf);
  EXPECT_GT(pdf->size, 0u);
  EXPECT_EQ(children().size(), before);
  EXPECT_TRUE(qor().findByType("//velmar.qor/shape/vector_path").value().empty());
}

// The underlayer is the export's own block: the scopes the host denies to
// its edits neither keep it from the page nor leave it behind.
TEST_F(UnderlayerTest, TheHostsScopesNeitherChangeNorOutlastTheUnderlayer) {
  qor().setWidth(page, 200.0f).value();
  qor().setHeight(page, 100.0f).value();
  filled("rect", 10, 20, 100, 50);
  const auto free = pdfWithUnderlayer();
  ASSERT_TRUE(free);
  const std::vector<Block> before = children();
  enforceScopes();
  auto& scopes = settings().globalScopes;
  scopes.editor.add = types::GlobalScopeState::Deny;
  scopes.lifecycle.destroy = types::GlobalScopeState::Deny;
  scopes.fill.change = types::GlobalScopeState::Deny;
  scopes.shape.change = types::GlobalScopeState::Deny;
  const auto scoped = pdfWithUnderlayer();
  ASSERT_TRUE(scoped);
  EXPECT_EQ(pdfBytes(*scoped), pdfBytes(*free));
  EXPECT_EQ(children(), before);
  EXPECT_EQ(qor().findByType("//velmar.qor/graphic").value().size(), before.size());
  EXPECT_TRUE(qor().findByType("//velmar.qor/shape/vector_path").value().empty());
}

}  // namespace
}  // namespace qor::testing::appearance
