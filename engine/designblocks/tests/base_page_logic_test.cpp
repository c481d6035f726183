// The page's pure rules: margin outsets, decoration plans, automatic
// placement, snap points and where a long title is cut.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/designblocks/blocks/decorations/page_decorations.h"
#include "engine/designblocks/blocks/decorations/page_margins.h"
#include "engine/designblocks/blocks/design/page_placement.h"
#include "engine/designblocks/blocks/design/page_placement_obstacles.h"
#include "engine/designblocks/blocks/decorations/page_title_shortening.h"
#include "engine/designblocks/base/default_stroke.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/text/shaped_text_block.h"

namespace qor::designblocks {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Margin sides run left, top, right, bottom, the order in which the expectations below read them
// back. At scale 1 the sides set the extent; at the 1.5 of the scaled cases the page size does.
Page pageWithMargin(glm::vec4 margin, bool enabled = true, float scale = 1.0f) {
  Page page;
  page.margin = margin;
  page.marginEnabled = enabled;
  page.marginScale = scale;
  return page;
}

TEST(BaseDefaultStroke, WidthIsPointEightMillimetresInTheDesignUnit) {
  // 0.8 mm at 300 dpi is 0.8 / 25.4 * 300 = 9.448819 pixels, and 0.8 / 25.4 = 0.031496 inch.
  EXPECT_NEAR(defaultStrokeWidth(types::DesignUnit::Pixel, 300.0f), 9.448819f, 1e-5f);
  EXPECT_NEAR(defaultStrokeWidth(types::DesignUnit::Millimeter, 300.0f), 0.8f, 1e-6f);
  EXPECT_NEAR(defaultStrokeWidth(types::DesignUnit::Inch, 300.0f), 0.031496f, 1e-6f);
  // A resolution that cannot be used counts as 300 dpi, never NaN or inf.
  for (float dpi : {0.0f, -10.0f, kNaN, kInf}) {
    EXPECT_NEAR(defaultStrokeWidth(types::DesignUnit::Pixel, dpi), 9.448819f, 1e-5f) << dpi;
    EXPECT_NEAR(defaultStrokeWidth(types::DesignUnit::Millimeter, dpi), 0.8f, 1e-6f) << dpi;
  }
}

TEST(BasePageMargins, OutsetTable) {
  struct Case {
    Page page;
    std::optional<glm::vec2> size;
    float outset;
  };
  // An unscaled margin reaches out by its largest side, so {5, 6, 7, 8} gives 8. At scale 1.5 the
  // sides drop out and the longer page side counts: 200 * (1.5 - 1) / 2 = 50. That needs a finite
  // size, so a missing or infinite one gives 0.
  const Case cases[] = {
      {pageWithMargin({5, 6, 7, 8}, false), glm::vec2(200, 100), 0.0f},
      {pageWithMargin({5, 6, 7, 8}), glm::vec2(200, 100), 8.0f},
      {pageWithMargin({5, 6, 7, 8}, true, 1.5f), glm::vec2(200, 100), 50.0f},
      {pageWithMargin({5, 6, 7, 8}, true, 1.5f), std::nullopt, 0.0f},
      {pageWithMargin({5, 6, 7, 8}, true, 1.5f), glm::vec2(kInf, 100), 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(pageMarginOutset(c.page, c.size), c.outset);
}

TEST(BasePageMargins, ExportLayoutMargin) {
  const Page page = pageWithMargin({5, 6, 7, 8});
  // With both flags set the margin is zero, although the page has one and an outset is passed in.
  // With the first flag clear, the second chooses between the page's own four sides and the outset
  // applied alike to each side.
  EXPECT_EQ(exportLayoutMargin(page, true, true, 8.0f), (layout::Margin{0, 0, 0, 0}));
  EXPECT_EQ(exportLayoutMargin(page, false, true, 8.0f), (layout::Margin{5, 6, 7, 8}));
  EXPECT_EQ(exportLayoutMargin(page, false, false, 8.0f), (layout::Margin{8, 8, 8, 8}));
}

TEST(BasePageMargins, OutlineScaleNeverDividesByZero) {
  // The larger of the two axis ratios wins: 220 / 200 = 1.1 across and 120 / 100 = 1.2 down give
  // 1.2. An explicit margin scale, as in the next case, is returned instead of that ratio.
  EXPECT_FLOAT_EQ(marginOutlineScale(pageWithMargin({10, 10, 10, 10}), glm::vec2(200, 100)), 1.2f);
  EXPECT_FLOAT_EQ(marginOutlineScale(pageWithMargin({10, 10, 10, 10}, true, 1.5f), glm::vec2(200, 100)), 1.5f);
  EXPECT_FLOAT_EQ(marginOutlineScale(pageWithMargin({0, 0, 0, 0}), glm::vec2(200, 100)), 1.0f);
  EXPECT_FLOAT_EQ(marginOutlineScale(pageWithMargin({10, 10, 10, 10}), glm::vec2(0, 0)), 1.0f);
  // A zero axis is left out rather than divided by, so the height alone still gives 120 / 100 =
  // 1.2. With both axes zero, as above, the scale falls back to 1.
  EXPECT_FLOAT_EQ(marginOutlineScale(pageWithMargin({10, 10, 10, 10}), glm::vec2(0, 100)), 1.2f);
}

// The four colours differ from each other, so the colour checks on the inner border and the margin
// fill notice when one is taken for another.
const PageDecorationColors kColors{types::makeSRGBColor(0, 0, 0, 0), types::makeSRGBColor(1, 1, 1, 0),
                                   types::makeSRGBColor(0.79f, 0.12f, 0.4f, 0.1f),
                                   types::makeSRGBColor(0.79f, 0.12f, 0.4f, 0.15f)};

TEST(BasePageDecorations, DisabledMarginGivesTwoBordersAndNoLayoutMargin) {
  const auto plan = planPageDecorations(pageWithMargin({5, 6, 7, 8}, false), true, glm::vec2(100, 50), kColors);
  // This must assert, not expect: with fewer blocks the indexing below would read past the end of
  // the vector.
  ASSERT_EQ(plan.blocks.size(), 2u);
  EXPECT_EQ(plan.blocks[0].kind, PageDecorationKind::InnerBorder);
  EXPECT_EQ(plan.blocks[0].offset, 0.5f);
  EXPECT_EQ(plan.blocks[0].color, kColors.innerBorder);
  EXPECT_EQ(plan.blocks[1].kind, PageDecorationKind::OuterBorder);
  EXPECT_EQ(plan.blocks[1].offset, 1.5f);
  EXPECT_EQ(plan.blocks[1].position, layout::Position(0.0f, 0.0f));
  EXPECT_FALSE(plan.blocks[1].automaticSize);
  EXPECT_EQ(plan.layoutMargin, (layout::Margin{0, 0, 0, 0}));
}

TEST(BasePageDecorations, RectangularMarginBlocksSurroundThePage) {
  const auto plan = planPageDecorations(pageWithMargin({5, 6, 7, 8}), true, glm::vec2(100, 50), kColors);
  ASSERT_EQ(plan.blocks.size(), 4u);
  const auto& fill = plan.blocks[2];
  EXPECT_EQ(fill.kind, PageDecorationKind::MarginFill);
  // Each edge is pushed out by its own side, hence the negative offsets: around a 100 x 50 page
  // the fill spans (-5, -6) to (107, 58).
  EXPECT_EQ(fill.position.left, layout::LayoutValue::designUnits(-5));
  EXPECT_EQ(fill.position.top, layout::LayoutValue::designUnits(-6));
  EXPECT_EQ(fill.position.right, layout::LayoutValue::designUnits(-7));
  EXPECT_EQ(fill.position.bottom, layout::LayoutValue::designUnits(-8));
  // The hole is measured from the fill's corner, not the page's: -5 + 5 and -6 + 6 bring it back
  // to the page's origin. The two values have to change together.
  EXPECT_EQ(fill.holeOffset, glm::vec2(5, 6));
  EXPECT_TRUE(fill.automaticSize);
  EXPECT_EQ(fill.color, kColors.marginFill);
  const auto& frame = plan.blocks[3];
  EXPECT_EQ(frame.kind, PageDecorationKind::MarginFrame);
  EXPECT_EQ(frame.position, fill.position);
  // Zero means the frame is placed by its edge offsets alone; a shaped margin carries its outline
  // scale here instead.
  EXPECT_EQ(frame.followMarginOutline, 0.0f);
  EXPECT_EQ(plan.layoutMargin, (layout::Margin{5, 6, 7, 8}));
}

TEST(BasePageDecorations, ShapedMarginsFollowTheOutline) {
  // An elliptic 200 x 100 page with margin 10: W = 1.2.
  auto plan = planPageDecorations(pageWithMargin({10, 10, 10, 10}), false, glm::vec2(200, 100), kColors);
  ASSERT_EQ(plan.blocks.size(), 4u);
  // A shaped margin stays at the page's origin instead of using negative edge offsets. The scale
  // on the frame block makes up for it: 120 / 100 = 1.2 from the height beats 220 / 200 = 1.1 from
  // the width.
  EXPECT_EQ(plan.blocks[2].position, layout::Position(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(plan.blocks[3].followMarginOutline, 1.2f);
  EXPECT_EQ(plan.layoutMargin, (layout::Margin{10, 10, 10, 10}));
  // No margin extent: no margin blocks.
  plan = planPageDecorations(pageWithMargin({0, 0, 0, 0}), false, glm::vec2(200, 100), kColors);
  EXPECT_EQ(plan.blocks.size(), 2u);
  EXPECT_EQ(plan.layoutMargin, (layout::Margin{0, 0, 0, 0}));
  // A scaled margin on a rectangle page counts as shaped.
  plan = planPageDecorations(pageWithMargin({5, 5, 5, 5}, true, 1.5f), false, glm::vec2(200, 100), kColors);
  ASSERT_EQ(plan.blocks.size(), 4u);
  EXPECT_EQ(plan.blocks[3].followMarginOutline, 1.5f);
  // The scale replaces the sides of 5 here too: 200 * (1.5 - 1) / 2 = 50, taken from the longer
  // page side and used for all four sides.
  EXPECT_EQ(plan.layoutMargin, (layout::Margin{50, 50, 50, 50}));
}

TEST(BasePagePlacement, GapInTheDesignUnit) {
  // The gap is 40 pixels, converted through the resolution: 40 / 300 inch, or 40 / 300 * 25.4 =
  // 3.3866667 mm. A resolution of 0 counts as 300, as the last inch case shows.
  EXPECT_EQ(pagePlacementGap(types::DesignUnit::Pixel, 300.0f), 40.0f);
  EXPECT_NEAR(pagePlacementGap(types::DesignUnit::Millimeter, 300.0f), 3.3866667f, 1e-5f);
  EXPECT_NEAR(pagePlacementGap(types::DesignUnit::Inch, 300.0f), 40.0f / 300.0f, 1e-7f);
  EXPECT_NEAR(pagePlacementGap(types::DesignUnit::Inch, 0.0f), 40.0f / 300.0f, 1e-7f);
  EXPECT_TRUE(std::isfinite(pagePlacementGap(types::DesignUnit::Millimeter, kNaN)));
}

// The obstacles of `rects`, in their order, nearest to `point` when given.
PagePlacementObstacles obstaclesOf(const std::vector<PagePlacementRect>& rects,
                                   std::optional<glm::vec2> point = std::nullopt) {
  // The index passed to add is the obstacle's rank, which settles ties in nearest() and decides
  // last().
  PagePlacementObstacles obstacles(point);
  for (std::size_t i = 0; i < rects.size(); ++i) obstacles.add(rects[i], i);
  return obstacles;
}

glm::vec2 resolvePagePlacement(glm::vec2 start, float outset, glm::vec2 outerSize, float gap,
                               const std::vector<PagePlacementRect>& rects) {
  return obstaclesOf(rects).resolve(start, outset, outerSize, gap);
}

TEST(BasePagePlacement, MovesRightPastOverlapsPassAfterPass) {
  const Entity none = ecs::nullEntity;
  // Start right of the page at 0: (140, 0) is free.
  std::vector<PagePlacementRect> rects{{0, 0, 100, 100, none}};
  EXPECT_EQ(resolvePagePlacement({140, 0}, 0, {100, 100}, 40, rects), glm::vec2(140, 0));
  rects.push_back({140, 0, 100, 100, none});
  // The second obstacle covers 140 to 240, so the page moves to its right edge plus the gap: 240 +
  // 40 = 280.
  EXPECT_EQ(resolvePagePlacement({140, 0}, 0, {100, 100}, 40, rects), glm::vec2(280, 0));
  // The obstacle at 280 comes before the one at 140: a second pass is
  // needed.
  std::vector<PagePlacementRect> reversed{{280, 0, 100, 100, none}, {140, 0, 100, 100, none}, {0, 0, 100, 100, none}};
  // The first pass finds 280 free of the page at 140, then moves the page to 280 because of the
  // next obstacle. Stopping there would leave it on top of the first one; the second pass moves it
  // to 380 + 40 = 420.
  EXPECT_EQ(resolvePagePlacement({140, 0}, 0, {100, 100}, 40, reversed), glm::vec2(420, 0));
  // Rectangles of another row do not block; y never changes.
  std::vector<PagePlacementRect> below{{140, 200, 100, 100, none}};
  EXPECT_EQ(resolvePagePlacement({140, 0}, 0, {100, 100}, 40, below), glm::vec2(140, 0));
}

TEST(BasePagePlacement, HugeCoordinatesEndWithoutLooping) {
  const Entity none = ecs::nullEntity;
  // Neighbouring floats near 1e30 lie about 7.6e22 apart, so adding a width of 1 and a gap of 1e-6
  // changes nothing. A search that waits for the position to leave the obstacle would never end.
  // The infinite and NaN rectangles must not stall or spoil it either.
  std::vector<PagePlacementRect> rects{{1e30f, 0, 1, 100, none}, {0, 0, kInf, 100, none}, {kNaN, 0, 1, 1, none}};
  const glm::vec2 placed = resolvePagePlacement({1e30f, 0}, 0.0f, {100, 100}, 1e-6f, rects);
  // Returning at all is the main point. The comparison also fails for NaN and for a move to the
  // left.
  EXPECT_GE(placed.x, 1e30f);
}

TEST(BasePagePlacement, NearestRectangleByCentreFirstOnTies) {
  const Entity a{1}, b{2}, c{3};
  // The last two rectangles coincide, so their centres at (250, 50) tie for every point and only
  // the rank can separate them.
  std::vector<PagePlacementRect> rects{{0, 0, 100, 100, a}, {200, 0, 100, 100, b}, {200, 0, 100, 100, c}};
  EXPECT_EQ(obstaclesOf(rects, glm::vec2{240, 60}).nearest()->page, b);
  EXPECT_EQ(obstaclesOf(rects, glm::vec2{-500, 0}).nearest()->page, a);
  EXPECT_EQ(obstaclesOf({}, glm::vec2{0, 0}).nearest(), nullptr);
  // Added out of order, the first in order still wins a tie.
  PagePlacementObstacles late(glm::vec2{240, 60});
  late.add(rects[2], 2);
  late.add(rects[0], 0);
  late.add(rects[1], 1);
  EXPECT_EQ(late.nearest()->page, b);
  // last() goes by rank as well: c was added first but holds the highest rank, 2.
  EXPECT_EQ(late.last().page, c);
  // No distance below the largest float: the first.
  EXPECT_EQ(obstaclesOf(rects, glm::vec2{kNaN, 0}).nearest()->page, a);
}

// One expected snap line: the position and axis shared by its three points, and the two ends of
// its guide.
struct Line {
  glm::vec2 point;
  glm::vec2 direction;
  glm::vec2 start;
  glm::vec2 end;
};

// Six lines of three points each make 18: three vertical lines, then three horizontal ones. Points
// before `first` were there before the call and are only counted.
void expectLines(const std::vector<snapping::SnapPoint>& points, std::size_t first, const std::vector<Line>& lines) {
  // A failed assertion returns from this helper only, which is why it returns void; the calling
  // test carries on.
  ASSERT_EQ(points.size(), first + 18);
  for (std::size_t line = 0; line < 6; ++line) {
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& p = points[first + line * 3 + k];
      SCOPED_TRACE(testing::Message() << "line " << line << " fraction " << k);
      EXPECT_NEAR(p.position.x, lines[line].point.x, 1e-4f);
      EXPECT_NEAR(p.position.y, lines[line].point.y, 1e-4f);
      EXPECT_EQ(p.axis, lines[line].direction);
      EXPECT_NEAR(p.guideStart.x, lines[line].start.x, 1e-4f);
      EXPECT_NEAR(p.guideStart.y, lines[line].start.y, 1e-4f);
      EXPECT_NEAR(p.guideEnd.x, lines[line].end.x, 1e-4f);
      EXPECT_NEAR(p.guideEnd.y, lines[line].end.y, 1e-4f);
      // The three points of a line differ only in this value: 0, 0.5 and 1.
      EXPECT_EQ(p.fraction, 0.5f * static_cast<float>(k));
      EXPECT_EQ(p.isCenterLine, line == 1 || line == 4);
    }
  }
}

TEST(BasePageSnapping, EdgesIncludeTheEnabledMarginCentreStaysOnThePage) {
  std::vector<snapping::SnapPoint> points(2);  // kept in front
  // The edges are the page's grown by the margin: -5, -6, 100 + 7 = 107 and 50 + 8 = 58. The
  // centre remains (50, 25), where the middle of the grown box would be (51, 26).
  appendPageSnapPoints({100, 50}, effectiveMargin(pageWithMargin({5, 6, 7, 8})), glm::mat4(1.0f), points);
  const glm::vec2 v{0, 1}, h{1, 0};
  expectLines(points, 2,
              {{{-5, -6}, v, {-5, -6}, {-5, 58}},
               {{50, 25}, v, {50, -6}, {50, 58}},
               {{107, 58}, v, {107, -6}, {107, 58}},
               {{-5, -6}, h, {-5, -6}, {107, -6}},
               {{50, 25}, h, {-5, 25}, {107, 25}},
               {{107, 58}, h, {-5, 58}, {107, 58}}});

  std::vector<snapping::SnapPoint> disabled;
  appendPageSnapPoints({100, 50}, effectiveMargin(pageWithMargin({5, 6, 7, 8}, false)), glm::mat4(1.0f), disabled);
  expectLines(disabled, 0,
              {{{0, 0}, v, {0, 0}, {0, 50}},
               {{50, 25}, v, {50, 0}, {50, 50}},
               {{100, 50}, v, {100, 0}, {100, 50}},
               {{0, 0}, h, {0, 0}, {100, 0}},
               {{50, 25}, h, {0, 25}, {100, 25}},
               {{100, 50}, h, {0, 50}, {100, 50}}});
}

TEST(BasePageSnapping, RotatedPointsAreMappedOneByOne) {
  const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
  std::vector<snapping::SnapPoint> points;
  appendPageSnapPoints({100, 50}, glm::vec4(0.0f), rotation, points);
  // (x, y) -> (-y, x): the outer corners become (0, 0) and (-50, 100).
  const glm::vec2 v{0, 1}, h{1, 0};
  // Axes stay upright and level under rotation. Guides are not the rotated lines but are drawn
  // between the mapped corners, so the first runs from (0, 0) to (0, 100), and a horizontal guide
  // may end left of its start.
  expectLines(points, 0,
              {{{0, 0}, v, {0, 0}, {0, 100}},
               {{-25, 50}, v, {-25, 0}, {-25, 100}},
               {{-50, 100}, v, {-50, 0}, {-50, 100}},
               {{0, 0}, h, {0, 0}, {-50, 0}},
               {{-25, 50}, h, {0, 50}, {-50, 50}},
               {{-50, 100}, h, {0, 100}, {-50, 100}}});
}

// A run over [start, end) with glyphs at (cluster, x) and the given width.
text::ShapedRun titleRun(std::int32_t start, std::int32_t end, std::vector<std::pair<std::uint32_t, float>> glyphs,
                         float width) {
  text::ShapedRun run;
  run.start = start;
  run.end = end;
  for (const auto& [cluster, x] : glyphs) {
    // Glyphs, clusters and positions are parallel arrays and must grow together. Clusters are byte
    // offsets into the whole title, while positions restart at 0 in each run.
    run.glyphs.push_back(0);
    run.clusters.push_back(cluster);
    run.positions.push_back({x, 0.0f});
  }
  run.bounds.width = width;
  return run;
}

// "ab", e with a combining accent (bytes 2 to 5, its accent a glyph of its
// own at byte 3), "cd": graphemes start at 0, 1, 2, 5 and 6.
TEST(BasePageTitleCut, KeepsWhatFitsUpToAGraphemeBoundary) {
  // The list ends with the text length, 7, so that keeping the whole title is also a valid
  // boundary.
  const std::vector<std::int32_t> graphemes{0, 1, 2, 5, 6, 7};
  text::ShapedTextBlock oneRun;
  oneRun.runs = {titleRun(0, 7, {{0, 0}, {1, 1}, {2, 2}, {3, 2.5f}, {5, 3}, {6, 4}}, 5)};
  text::ShapedTextBlock twoRuns;
  // The empty middle run shifts the last one to 2 + 0.5 = 2.5, which puts the accent at 3 and "c"
  // at 3.5. With room 3.2 the cut falls at the accent and steps back to byte 2; without that shift
  // the accented e would fit.
  twoRuns.runs = {titleRun(0, 2, {{0, 0}, {1, 1}}, 2), titleRun(2, 2, {}, 0.5f),
                  titleRun(2, 7, {{2, 0}, {3, 0.5f}, {5, 1}, {6, 2}}, 3)};
  struct Case {
    const char* label;
    // A reference, so the shaped blocks must outlive the table of cases.
    const text::ShapedTextBlock& shaped;
    float room;
    std::size_t keep;
  };
  const Case cases[] = {
      {"all of it", oneRun, 10.0f, 7},
      {"a cut inside the accented e keeps it out", oneRun, 2.6f, 2},
      {"the accented e just fits", oneRun, 3.0f, 5},
      {"no room keeps the first grapheme", oneRun, 0.5f, 1},
      {"later runs start where the earlier ones end", twoRuns, 3.5f, 5},
      {"a run without glyphs only advances", twoRuns, 3.2f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(pageTitleCut(c.shaped, graphemes, c.room), c.keep);
  }
  EXPECT_EQ(pageTitleCut(text::ShapedTextBlock{}, {0}, 1.0f), 0u);
}

}  // namespace
}  // namespace qor::designblocks
