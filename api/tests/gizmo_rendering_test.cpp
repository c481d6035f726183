// Gizmos, handles and the grid as the scene render frame draws them: which
// shapes, where on the screen, with which strokes, in which pass order, and
// their removal after the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "api/tests/scene_frame_fixture.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/text/typeface.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/gizmo_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/render/grid_visualization_system.h"
#include "engine/render/snapped_guide_visualization_system.h"
#include "engine/resources/typeface_cache.h"
#include "engine/resources/viewport_culling_service.h"

namespace qor::testing {
namespace {

// Builds gizmo and handle entities straight in the scene registry, runs the render system once and
// reads back the recorded draws, so a test sees geometry and paint without pixels. Gizmos are used
// up by the frame and have to be made again for the next one, while handles stay. At zoom 1 a page
// point lands on the device pixel of the same number, so expected rectangles can be written in
// page units.
class GizmoRenderingTest : public SceneRenderFrameTest {
 public:
  // The base set-up has to run first, since the patch needs the scene and camera it makes. A pixel
  // ratio of 2 keeps logical and device widths apart: a stroke that missed the scaling would come
  // out at half the expected width.
  void SetUp() override {
    SceneRenderFrameTest::SetUp();
    // Page background only, so every further draw is a gizmo or handle.
    scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.pixelRatio = 2.0f; });
  }

  // Makes an entity with nothing but the gizmo component and its parent link. Tests add tags such
  // as HiddenTag or SnappingGizmoSource to the returned entity before the frame. The frame
  // destroys the entity, so afterwards the handle is good only for a validity check.
  template <typename T>
  ecs::Entity gizmo(T component, ecs::Entity parent) {
    auto& registry = scene().registry;
    const ecs::Entity e = registry.create();
    registry.emplace<T>(e, std::move(component));
    registry.emplace<scene::GizmoParent>(e, scene::GizmoParent{parent});
    return e;
  }

  // Position and size are device pixels, untouched by the pixel ratio: a size of 8 at (50, 20)
  // covers 46 to 54 across. White fill and blue outline make two draws for a plain shape, so the
  // second handle's fill is at index 2. Lower orders are drawn earlier.
  ecs::Entity handle(glm::vec2 position, scene::HandleShape shape, glm::vec2 size, int order = 0) {
    auto& registry = scene().registry;
    const ecs::Entity e = registry.create();
    registry.emplace<editor::HandleTag>(e);
    scene::HandleStyle style;
    style.shape = shape;
    style.size = size;
    style.strokeWidth = 1.0f;
    style.fillColor = types::makeSRGBColor(1, 1, 1, 1);
    style.strokeColor = types::makeSRGBColor(0, 0, 1, 1);
    registry.emplace<scene::HandleStyle>(e, style);
    registry.emplace<editor::HandleScreenPosition>(e, editor::HandleScreenPosition{position});
    registry.emplace<editor::HandleSortingOrder>(e, editor::HandleSortingOrder{order});
    return e;
  }

  // The draws after the page background. The frame runs alone: an update
  // would let the guide system replace the guides made here.
  std::vector<FrameDraw> overlayDraws() {
    editor::SceneRenderSystem().update(services());
    // Skipping the first draw relies on the page background having been recorded; a frame without
    // draws would make this range invalid. The result is a copy, so it outlives a later reset of
    // the display.
    std::vector<FrameDraw> draws(spy().display->draws.begin() + 1, spy().display->draws.end());
    return draws;
  }

  // The draws of a frame with a blue path outline of `block`, one logical
  // pixel wide.
  std::vector<FrameDraw> pathOutlineDraws(ecs::Entity block) {
    scene::PathOutlineGizmo path;
    path.width = 1.0f;
    path.color = types::makeSRGBColor(0, 0, 1, 1);
    gizmo(path, block);
    // Drops what an earlier frame recorded, so the draws returned belong to the frame run next.
    spy().display.reset();
    return overlayDraws();
  }
};

// With isSegment left unset, start and end only fix a direction: two points one unit apart must
// give a line reaching past both sides of the 100 pixel wide viewport.
TEST_F(GizmoRenderingTest, AnUnboundedLineCrossesTheWholeViewportAndAllGizmosGoAfterTheFrame) {
  scene::LineGizmo line;
  line.start = {0.0f, 40.0f};
  line.end = {1.0f, 40.0f};
  line.color = types::makeSRGBColor(1, 0, 0, 1);
  gizmo(line, sceneBlock);
  scene::LineGizmo hidden = line;
  // Same geometry as the visible line, so only the tag added next can account for it not being
  // drawn.
  const ecs::Entity hiddenEntity = gizmo(hidden, sceneBlock);
  scene().registry.emplace<designblocks::HiddenTag>(hiddenEntity);
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 1u) << "the hidden line is not drawn";
  EXPECT_LT(draws[0].device.left, 0.0f);
  EXPECT_GT(draws[0].device.right, 100.0f);
  EXPECT_NEAR(draws[0].device.top, 40.0f, 0.01f);
  EXPECT_FLOAT_EQ(draws[0].paint.stroke().width, 6.0f) << "3 logical units at pixel ratio 2";
  EXPECT_EQ(draws[0].paint.style(), gfx::Paint::Style::Stroke);
  // Removal covers whole entities and does not depend on drawing: the hidden line left no draw,
  // yet both its component and its entity are gone.
  EXPECT_TRUE(scene().registry.storage<scene::LineGizmo>().empty()) << "hidden ones are removed too";
  EXPECT_FALSE(scene().registry.valid(hiddenEntity));
}

// Positions follow the zoom while stroke widths and marker arms do not. The camera looks at the
// page centre (50, 40), which therefore stays at the same device point for both zooms and lets one
// expected cross position serve twice.
TEST_F(GizmoRenderingTest, LinesAndMarkersKeepTheirScreenSizeAtAnyZoom) {
  scene::CrossMarkerGizmo marker;
  marker.position = {50.0f, 40.0f};
  scene::LineGizmo segment;
  segment.start = {10.0f, 10.0f};
  segment.end = {30.0f, 10.0f};
  segment.isSegment = true;
  segment.dashed = true;
  for (const float zoom : {1.0f, 3.0f}) {
    SCOPED_TRACE(zoom);
    setCamera(100.0f, 80.0f, zoom);
    // Set again after setCamera, so the expected widths do not depend on what that helper leaves
    // in the camera.
    scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.pixelRatio = 2.0f; });
    // Made anew in each round because the previous frame destroyed the gizmos of the round before.
    gizmo(marker, page);
    gizmo(segment, page);
    spy().display.reset();
    const auto draws = overlayDraws();
    ASSERT_EQ(draws.size(), 3u) << "the line first, then the two strokes of the cross";
    // From x 10 to 30 is 20 units: 20 pixels at zoom 1, 60 at zoom 3. The stroke width checked
    // next stays at 6 for both.
    EXPECT_NEAR(draws[0].device.width(), 20.0f * zoom, 0.01f) << "the segment follows the zoom";
    EXPECT_FLOAT_EQ(draws[0].paint.stroke().width, 6.0f);
    EXPECT_NE(draws[0].paint.pathEffect(), nullptr) << "dashed";
    // The cross centred on the page centre, arms of 3 logical units.
    EXPECT_NEAR(draws[1].device.width(), 12.0f, 0.01f);
    // Arms of 3 logical units are 6 device pixels at ratio 2, so the horizontal extent runs from
    // 50 - 6 = 44 to 56, which is the width of 12.
    EXPECT_NEAR(draws[1].device.left, 44.0f, 0.01f);
    EXPECT_FLOAT_EQ(draws[1].paint.stroke().width, 2.0f);
  }
}

// The recorded rectangle is the centre line of the stroke, so alignment shows as a shift of half
// the stroke width.
TEST_F(GizmoRenderingTest, OutlinesStrokeInsideOnOrOutsideTheirRectangle) {
  struct Case {
    int alignment;
    float inset;  // device pixels from the outline's edge to the stroke's centre line
  };
  // The stroke is 2 device pixels wide, half of it 1. Alignment 1 moves the centre line inwards to
  // 11..49 across, 0 leaves it on the edge at 10..50, and -1 moves it outwards to 9..51.
  for (const Case c : {Case{1, 1.0f}, Case{0, 0.0f}, Case{-1, -1.0f}}) {
    SCOPED_TRACE(c.alignment);
    scene::OutlineGizmo outline;
    outline.position = {10.0f, 10.0f};
    outline.size = {40.0f, 20.0f};
    outline.width = 1.0f;
    outline.strokeAlignment = c.alignment;
    gizmo(outline, page);
    spy().display.reset();
    const auto draws = overlayDraws();
    ASSERT_EQ(draws.size(), 1u);
    // 2 device pixels wide at pixel ratio 2 and zoom 1.
    EXPECT_FLOAT_EQ(draws[0].paint.stroke().width, 2.0f);
    expectFrameRect(draws[0].device, 10 + c.inset, 10 + c.inset, 50 - c.inset, 30 - c.inset, "outline");
  }
}

// The relative radius is a share of the shorter side: 0.5 x 40 gives 20, so the short ends become
// half circles.
TEST_F(GizmoRenderingTest, ARoundedOutlineOfRelativeRadiusOneHalfIsACapsule) {
  scene::RoundedOutlineGizmo capsule;
  capsule.size = {100.0f, 40.0f};
  capsule.relativeCornerRadius = 0.5f;
  gizmo(capsule, page);
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 1u);
  // A capsule of radius 20: the point 20 units in from a corner along the
  // diagonal's direction lies on the curve, so the corner itself is empty.
  EXPECT_FALSE(draws[0].path.contains({1.0f, 1.0f}));
  // The end circle has its centre at (20, 20). This point is 18 from it and so inside the radius
  // of 20, while (1, 1) is about 26.9 away and outside.
  EXPECT_TRUE(draws[0].path.contains({20.0f, 2.0f}));
}

// The outline comes from the parent's HitTestData and not from its visible shape: without data, or
// with data that has no path, the gizmo draws nothing.
TEST_F(GizmoRenderingTest, APathOutlineStrokesTheParentsHitTestOutlineOnly) {
  const ecs::Entity block = graphic(page, "rect", 20, 10, 40, 30, types::makeSRGBColor(1, 0, 0, 1));
  api->update();
  // Built now, so that each case's data is what the frame finds.
  hittest::buildPendingHitTestData(services());
  auto outline = std::make_shared<gfx::Path>();
  // Given in the block's own coordinates, starting at 0. The block's place at (20, 10) is added
  // when drawn, hence the expected bounds of 20..60 by 10..40.
  outline->addOval(gfx::Rect{0.0f, 0.0f, 40.0f, 30.0f});
  const struct {
    const char* name;
    bool data;
    std::shared_ptr<const gfx::Path> path;
    std::size_t draws;
  } cases[] = {{"no hit-test data", false, nullptr, 0}, {"data without a path", true, nullptr, 0},
               {"the hit outline", true, outline, 1}};
  for (const auto& c : cases) {
    // Clears the previous case's data, so the first case really has none and the emplace below
    // never meets an existing component.
    scene().registry.remove<hittest::HitTestData>(block);
    if (c.data) {
      hittest::HitTestData data;
      data.shapePath = c.path;
      scene().registry.emplace<hittest::HitTestData>(block, data);
    }
    // The gizmos of the cases that draw nothing must be removed as well; one left over would show
    // up as an extra outline in the last case.
    const auto draws = pathOutlineDraws(block);
    // The block itself comes before the gizmo.
    ASSERT_EQ(draws.size(), 1u + c.draws) << c.name;
    // Without an outline there is no second draw to look at.
    if (c.draws == 0) continue;
    EXPECT_EQ(draws[1].paint.style(), gfx::Paint::Style::Stroke);
    EXPECT_FLOAT_EQ(draws[1].paint.stroke().width, 2.0f) << "one logical pixel at pixel ratio 2";
    expectFrameRect(draws[1].device, 20, 10, 60, 40, "the oval in the block's place");
  }
}

// The frame draws the outline from the geometry it asks for: built then if
// nothing built it since the block changed.
TEST_F(GizmoRenderingTest, APathOutlineOfAParentWhoseHitGeometryIsPendingStrokesItsBuiltOutline) {
  const ecs::Entity block = graphic(page, "ellipse", 20, 10, 40, 30, types::makeSRGBColor(1, 0, 0, 1));
  api->update();
  // Guards the premise: with data already there, the test would say nothing about the frame
  // building it on demand.
  ASSERT_FALSE(scene().registry.allOf<hittest::HitTestData>(block)) << "nothing pointed at the scene yet";
  const auto draws = pathOutlineDraws(block);
  ASSERT_EQ(draws.size(), 2u) << "the block, then its outline";
  EXPECT_EQ(draws[1].paint.style(), gfx::Paint::Style::Stroke);
  expectFrameRect(draws[1].device, 20, 10, 60, 40, "the ellipse in the block's place");
}

// The guide is made first and drawn last, and the ordinary line is made after the rectangle and
// drawn before it, so the order comes from the kind of gizmo and not from the order of creation.
TEST_F(GizmoRenderingTest, SnappingGuidesLieAboveHandlesAndOrdinaryLinesBelowEverything) {
  scene::LineGizmo guide;
  guide.isSegment = true;
  guide.start = {0.0f, 70.0f};
  guide.end = {100.0f, 70.0f};
  const ecs::Entity guideEntity = gizmo(guide, sceneBlock);
  // This tag alone sets the guide apart from an ordinary line; the component type is the same.
  scene().registry.emplace<snapping::SnappingGizmoSource>(guideEntity);
  scene::RectGizmo rect;
  rect.position = {0.0f, 0.0f};
  rect.size = {5.0f, 5.0f};
  gizmo(rect, page);
  // Copies only the component values. The tag sits on the guide's entity, so this line remains an
  // ordinary one.
  scene::LineGizmo line = guide;
  line.start = {0.0f, 60.0f};
  line.end = {100.0f, 60.0f};
  gizmo(line, sceneBlock);
  handle({50.0f, 20.0f}, scene::HandleShape::Rectangle, {8.0f, 8.0f});
  const auto draws = overlayDraws();
  // Line, rectangle, handle fill and outline, guide.
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_NEAR(draws[0].device.top, 60.0f, 0.01f);
  expectFrameRect(draws[1].device, 0, 0, 5, 5, "rect gizmo");
  expectFrameRect(draws[2].device, 46, 16, 54, 24, "handle fill");
  EXPECT_EQ(draws[2].paint.style(), gfx::Paint::Style::Fill);
  EXPECT_EQ(draws[3].paint.style(), gfx::Paint::Style::Stroke);
  EXPECT_NEAR(draws[4].device.top, 70.0f, 0.01f) << "the guide last";
}

// Sorting order decides first, then hovering overrides it. The handles are created in the opposite
// order to the one they are drawn in, so creation order cannot pass for sorting.
TEST_F(GizmoRenderingTest, HandlesDrawBySortingOrderWithTheHoveredOneOnTop) {
  const ecs::Entity high = handle({20.0f, 20.0f}, scene::HandleShape::Circle, {10.0f, 10.0f}, 2);
  const ecs::Entity low = handle({60.0f, 20.0f}, scene::HandleShape::Circle, {10.0f, 10.0f}, 1);
  const ecs::Entity invisible = handle({80.0f, 60.0f}, scene::HandleShape::Circle, {10.0f, 10.0f}, 3);
  // Has the highest order, so if it were drawn it would come last and raise the count to 6.
  scene().registry.emplace<editor::HandleInvisibleTag>(invisible);
  auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 4u) << "fill and outline of each visible handle";
  // Circles 10 pixels across reach 5 to the left of their centre: 60 - 5 = 55 for order 1 and 20 -
  // 5 = 15 for order 2.
  EXPECT_NEAR(draws[0].device.left, 55.0f, 0.01f) << "order 1 first";
  EXPECT_NEAR(draws[2].device.left, 15.0f, 0.01f);
  scene().registry.emplace<editor::HoveredHandleTag>(low);
  spy().display.reset();
  draws = overlayDraws();
  ASSERT_EQ(draws.size(), 4u);
  // Index 2 is the fill of the second handle drawn. The order 1 handle has moved there from index
  // 0 only because it is hovered; its sorting order is unchanged.
  EXPECT_NEAR(draws[2].device.left, 55.0f, 0.01f) << "the hovered handle last";
  // All three are still there after two frames, the invisible one included, unlike gizmos, which
  // last for one.
  EXPECT_EQ(scene().registry.storage<editor::HandleTag>().size(), 3u) << "handles persist";
  (void)high;
}

// The first two draws are the circle's fill and outline, the next two the arms. Arm length follows
// the handle size, while arm thickness follows the pixel ratio.
TEST_F(GizmoRenderingTest, ACircleWithPlusShowsItsArmsAtThePixelRatio) {
  handle({50.0f, 40.0f}, scene::HandleShape::CircleWithPlus, {20.0f, 20.0f});
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 4u);
  // Arms 0.3 x 20 = 6 pixels on each side, 1.5 x 2 = 3 pixels wide, round.
  expectFrameRect(draws[2].device, 50, 34, 50, 46, "vertical arm");
  // An arm is recorded as a line without thickness, so its rectangle has no height; the stroke
  // width is checked apart from it.
  expectFrameRect(draws[3].device, 44, 40, 56, 40, "horizontal arm");
  EXPECT_FLOAT_EQ(draws[2].paint.stroke().width, 3.0f);
  EXPECT_EQ(draws[2].paint.stroke().cap, gfx::StrokeCap::Round);
}

// The rotation is in radians and turns about the handle's screen position, not about the middle of
// the bracket's bounds.
TEST_F(GizmoRenderingTest, ARotatedCornerBracketRotatesItsShape) {
  const ecs::Entity bracket = handle({50.0f, 40.0f}, scene::HandleShape::CornerBracket, {10.0f, 10.0f});
  // Thickness 2 puts 1 pixel on each side of an arm's centre line, which is why the bracket starts
  // at 49 and 39, one before the handle's position.
  scene().registry.patch<scene::HandleStyle>(bracket, [](scene::HandleStyle& s) { s.bracketThickness = 2.0f; });
  auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 2u);
  // Arms along +x and +y from the centre, 2 thick, rounded at the corner.
  expectFrameRect(draws[0].device, 49, 39, 59, 49, "unrotated");
  scene().registry.emplace<editor::HandleScreenRotation>(bracket, editor::HandleScreenRotation{std::numbers::pi_v<float>});
  spy().display.reset();
  draws = overlayDraws();
  // A half turn about (50, 40) maps x to 100 - x and y to 80 - y: 49..59 becomes 41..51 and 39..49
  // becomes 31..41.
  expectFrameRect(draws[0].device, 41, 31, 51, 41, "turned half way round");
}

// The interaction area is taken from HandleScreenDimensions and not from the drawn size: both
// circles are 4 pixels across, their areas 10 x 10 and 20 x 10.
TEST_F(GizmoRenderingTest, InputAreasShowOnlyWithTheDebugSetting) {
  auto& registry = scene().registry;
  const ecs::Entity square = handle({20.0f, 20.0f}, scene::HandleShape::Circle, {4.0f, 4.0f}, 0);
  const ecs::Entity wide = handle({60.0f, 20.0f}, scene::HandleShape::Circle, {4.0f, 4.0f}, 1);
  for (const auto& [e, size] : {std::pair{square, glm::vec2(10.0f, 10.0f)}, std::pair{wide, glm::vec2(20.0f, 10.0f)}}) {
    registry.emplace<editor::DragHandleTag>(e);
    registry.emplace<editor::ElementResizeHandleTag>(e);
    registry.emplace<editor::HandleScreenDimensions>(e, editor::HandleScreenDimensions{size});
  }
  // Fill and outline of two handles. The areas are already set up here, so only the setting keeps
  // them from being drawn.
  EXPECT_EQ(overlayDraws().size(), 4u);
  settings().debug.showHandlesInteractionArea = true;
  spy().display.reset();
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 6u);
  // The areas follow after all handle draws, in sorting order: 10 x 10 around (20, 20) for order
  // 0, then the wide one for order 1.
  expectFrameRect(draws[4].device, 15, 15, 25, 25, "square area");
  EXPECT_NEAR(draws[4].color.g, 1.0f, 1e-6f) << "square: green";
  EXPECT_NEAR(draws[4].color.a, 100.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(draws[5].color.r, 1.0f, 1e-6f) << "not square: red";
}

// Text reaches the display as a path of glyph outlines, so it can be compared with a path built
// here from the same typeface.
TEST_F(GizmoRenderingTest, ATextGizmoIsSetInTheDefaultFontAtItsScaledSize) {
  const auto typeface = loadDefaultTestFont();
  ASSERT_NE(typeface, nullptr) << "the test font loads";
  scene::TextGizmo label;
  label.position = {10.0f, 40.0f};
  // The two escaped bytes are the UTF-8 form of U+00E9. They must come out as one glyph, the same
  // as in the UTF-32 string used for the expected path.
  label.text = "Hi \xC3\xA9";
  label.fontSize = 12.0f;
  label.color = types::makeSRGBColor(1, 0, 0, 1);
  gizmo(label, page);
  scene::TextGizmo empty;
  gizmo(empty, page);
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 1u) << "empty text draws nothing";
  // Set at 24 pixels (12 at pixel ratio 2) on the baseline at (10, 40).
  const gfx::Path expected =
      gfx::Font(typeface, 24.0f).textPath(U"Hi \u00E9", {10.0f, 40.0f});
  expectFrameRect(draws[0].device, expected.bounds().left, expected.bounds().top, expected.bounds().right,
                  expected.bounds().bottom, "glyph outlines");
  // The position is the baseline and not the top of the text, so the glyphs rise above y = 40.
  EXPECT_LT(draws[0].device.top, 40.0f);
  EXPECT_EQ(draws[0].color, (gfx::Color4f{1, 0, 0, 1}));
  // The empty label is removed too, although it gave no draw.
  EXPECT_TRUE(scene().registry.storage<scene::TextGizmo>().empty());
}

// At zoom 2 with the camera on the page centre (50, 40), a page point p is
// on the screen at 2 p - (50, 40).
glm::vec2 zoomedTwice(glm::vec2 p) { return 2.0f * p - glm::vec2(50.0f, 40.0f); }

// Compares the path's points one by one, because bounds alone would not reveal swapped control
// points. Zoom 2 moves the points, for example (20, 20) to (-10, 0), but leaves the stroke width
// alone.
TEST_F(GizmoRenderingTest, ASegmentIsACubicCurveStrokedAtThePixelRatioUnlessHiddenOrUnplaced) {
  EXPECT_FLOAT_EQ(scene::SegmentGizmo{}.width, 1.0f);
  EXPECT_FLOAT_EQ(scene::TextGizmo{}.fontSize, 10.0f);
  setCamera(100.0f, 80.0f, 2.0f);
  // Has to follow setCamera, since the expected width of 5 rests on a ratio of 2.
  scene().registry.patch<designblocks::Camera>(camera, [](designblocks::Camera& c) { c.pixelRatio = 2.0f; });
  scene::SegmentGizmo segment;
  segment.start = {20.0f, 20.0f};
  segment.control1 = {20.0f, 40.0f};
  segment.control2 = {50.0f, 40.0f};
  segment.end = {50.0f, 20.0f};
  segment.width = 2.5f;
  segment.color = types::makeSRGBColor(0, 1, 0, 1);
  gizmo(segment, page);
  const ecs::Entity hidden = gizmo(segment, page);
  scene().registry.emplace<designblocks::HiddenTag>(hidden);
  const ecs::Entity unplaced = gizmo(segment, scene().registry.create());  // a parent without a world matrix
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 1u) << "neither the hidden segment nor the one without a placed parent";
  EXPECT_EQ(draws[0].paint.style(), gfx::Paint::Style::Stroke);
  EXPECT_FLOAT_EQ(draws[0].paint.stroke().width, 5.0f) << "2.5 logical units at pixel ratio 2, at any zoom";
  EXPECT_EQ(draws[0].color, (gfx::Color4f{0, 1, 0, 1}));
  const auto& verbs = draws[0].path.verbs();
  // A move to the start, then one cubic: the curve is kept as a curve and not flattened into
  // lines, which leaves exactly four points.
  ASSERT_EQ(verbs.size(), 2u);
  EXPECT_EQ(verbs[1], gfx::PathVerb::Cubic);
  const auto& points = draws[0].path.points();
  ASSERT_EQ(points.size(), 4u);
  const glm::vec2 ends[] = {zoomedTwice(segment.start), zoomedTwice(segment.control1), zoomedTwice(segment.control2),
                            zoomedTwice(segment.end)};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(points[i].x, ends[i].x, 0.01f) << i;
    EXPECT_NEAR(points[i].y, ends[i].y, 0.01f) << i;
  }
  EXPECT_TRUE(scene().registry.storage<scene::SegmentGizmo>().empty());
  EXPECT_FALSE(scene().registry.valid(hidden));
  // A gizmo that cannot be placed is still cleaned up; otherwise it would pile up with each frame.
  EXPECT_FALSE(scene().registry.valid(unplaced));
}

// A quad is filled and has no stroke, so the pixel ratio plays no part in what is checked.
TEST_F(GizmoRenderingTest, AQuadFillsItsFourCornersInItsParentsPlaceUnlessHiddenOrUnplaced) {
  setCamera(100.0f, 80.0f, 2.0f);
  scene::QuadGizmo quad;
  // No two sides are parallel to the axes, so a quad drawn as its bounding rectangle would fail.
  // The corner (35, 50), for instance, must land on (20, 60).
  quad.corners = {glm::vec2{20.0f, 20.0f}, glm::vec2{40.0f, 25.0f}, glm::vec2{35.0f, 50.0f}, glm::vec2{15.0f, 40.0f}};
  quad.color = types::makeSRGBColor(1, 0, 0, 0.5f);
  gizmo(quad, page);
  const ecs::Entity hidden = gizmo(quad, page);
  scene().registry.emplace<designblocks::HiddenTag>(hidden);
  const ecs::Entity unplaced = gizmo(quad, scene().registry.create());
  const auto draws = overlayDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].paint.style(), gfx::Paint::Style::Fill);
  EXPECT_EQ(draws[0].color, (gfx::Color4f{1, 0, 0, 0.5f}));
  const auto& verbs = draws[0].path.verbs();
  ASSERT_EQ(verbs.size(), 5u) << "move, three lines, close";
  EXPECT_EQ(verbs.back(), gfx::PathVerb::Close);
  const auto& points = draws[0].path.points();
  // A lower bound only: the check does not care whether closing the path stores a further point.
  ASSERT_GE(points.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const glm::vec2 expected = zoomedTwice(quad.corners[i]);
    EXPECT_NEAR(points[i].x, expected.x, 0.01f) << i;
    EXPECT_NEAR(points[i].y, expected.y, 0.01f) << i;
  }
  EXPECT_TRUE(scene().registry.storage<scene::QuadGizmo>().empty());
  EXPECT_FALSE(scene().registry.valid(hidden));
  EXPECT_FALSE(scene().registry.valid(unplaced));
}

// ---- the grid ------------------------------------------------------------------

TEST_F(GizmoRenderingTest, TheGridLinesOfAPageRunAtMultiplesOfTheSpacing) {
  struct Case {
    float width, height, spacing;
    std::size_t vertical, horizontal;
  };
  auto& registry = scene().registry;
  const editor::GridVisualizationSystem grid;
  // Lines run from one spacing up to and including the far edge: width 100 gives 10 to 100, ten
  // lines, and width 95 stops at 90 with nine. A spacing below 1 counts as 1, so 0.25 on a page 10
  // wide gives ten lines and not forty.
  for (const Case c : {Case{100, 50, 10, 10, 5}, Case{95, 50, 10, 9, 5}, Case{10, 5, 0.25f, 10, 5}}) {
    SCOPED_TRACE(c.width);
    api->setWidth(toBlock(page), c.width);
    api->setHeight(toBlock(page), c.height);
    settings().grid.enabled = true;
    settings().grid.spacingX = c.spacing;
    settings().grid.spacingY = c.spacing;
    api->update();
    // Run once more by hand after the update: within a pass the grid has its turn before the
    // layout writes the page's new size, so this run is the one that sees it.
    grid.update(services());
    std::size_t vertical = 0;
    std::size_t horizontal = 0;
    float lastX = 0.0f;
    for (const ecs::Entity e : registry.view<editor::GridGizmoTag, scene::LineGizmo>()) {
      const auto& line = registry.get<scene::LineGizmo>(e);
      EXPECT_EQ(registry.get<scene::GizmoParent>(e).entity, page);
      EXPECT_TRUE(line.isSegment);
      EXPECT_FLOAT_EQ(line.width, 0.5f);
      // Exact comparison works because a vertical line carries the same x at both ends; every
      // other line counts as horizontal.
      if (line.start.x == line.end.x) {
        ++vertical;
        EXPECT_GT(line.start.x, 0.0f) << "no line at 0";
        EXPECT_FLOAT_EQ(line.end.y, c.height);
        lastX = std::max(lastX, line.start.x);
      } else {
        ++horizontal;
        EXPECT_FLOAT_EQ(line.end.x, c.width);
      }
    }
    EXPECT_EQ(vertical, c.vertical);
    EXPECT_EQ(horizontal, c.horizontal);
    // The farthest line must sit at count times the effective spacing, such as 9 x 10 = 90 for the
    // page of width 95. Together with the count this catches wrongly spaced lines.
    EXPECT_FLOAT_EQ(lastX, float(c.vertical) * std::max(c.spacing, 1.0f));
  }

  // A hidden page, or an export, gets no grid; the old lines go.
  ASSERT_TRUE(api->setVisible(toBlock(page), false).hasValue());
  grid.update(services());
  EXPECT_TRUE(registry.storage<editor::GridGizmoTag>().empty());
  ASSERT_TRUE(api->setVisible(toBlock(page), true).hasValue());
  // The engine state lives in the main registry, separate from the scene's registry that holds the
  // grid lines.
  auto& main = services().get<entities::MainEntitiesService>().registry;
  getSingletonComponent<EngineState>(main).mode = 1;
  grid.update(services());
  EXPECT_TRUE(registry.storage<editor::GridGizmoTag>().empty());
  // Back to the normal mode, or the culling cases below would find no grid for the wrong reason.
  getSingletonComponent<EngineState>(main).mode = 0;

  // Nor does a page out of view while culling is in effect.
  auto& culling = services().get<viewport::ViewportCullingService>();
  // Culling in effect with an empty list means that nothing is in view, the page included.
  culling.allVisible = false;
  culling.visibleEntities.clear();
  grid.update(services());
  EXPECT_TRUE(registry.storage<editor::GridGizmoTag>().empty());
  culling.visibleEntities = {page};
  grid.update(services());
  EXPECT_FALSE(registry.storage<editor::GridGizmoTag>().empty()) << "in view";
  // A page in view that is hidden, and entities in the list that are gone
  // or no pages (a selected block's stale page), get none.
  const ecs::Entity gone = registry.create();
  registry.destroy(gone);
  const ecs::Entity notAPage = registry.create();
  // Has a frame, and so a size, but no Page component: a frame alone must not be enough to get a
  // grid.
  registry.emplace<designblocks::DesignBlockFrame>(notAPage);
  culling.visibleEntities = {page, gone, notAPage};
  // Puts the list in ascending entity order, whatever values the new entities were given.
  std::sort(culling.visibleEntities.begin(), culling.visibleEntities.end());
  ASSERT_TRUE(api->setVisible(toBlock(page), false).hasValue());
  grid.update(services());
  EXPECT_TRUE(registry.storage<editor::GridGizmoTag>().empty());
  ASSERT_TRUE(api->setVisible(toBlock(page), true).hasValue());
  grid.update(services());
  // The stale and the non-page entity are still in the list; the page gets its lines despite them.
  EXPECT_EQ(registry.get<scene::GizmoParent>(registry.storage<editor::GridGizmoTag>().at(0)).entity, page);
  culling.deactivate();
}

// The grid's lines outlive the frame and the pass while they stay the
// lines wanted: an update that changes nothing else changes nothing, and
// the reads after it run no pass (each read ran one, making every line
// anew, while a grid was shown). A page outside the scene shows none.
TEST_F(GizmoRenderingTest, TheGridLinesStayWhileTheyAreTheLinesWanted) {
  auto& registry = scene().registry;
  int passes = 0;
  // Adds a system that only counts, so each run of the pass can be seen from outside.
  services().get<entities::SystemService>().addSystem(
      std::make_unique<entities::FunctionalSystem>([&passes](core::ServiceRegistry&) { ++passes; }, "Pass Counter"));
  settings().grid.enabled = true;
  settings().grid.spacingX = 10.0f;
  settings().grid.spacingY = 10.0f;
  // Two updates, so that the lines have settled for the page's laid-out size before they are
  // recorded.
  api->update();
  api->update();
  std::vector<ecs::Entity> lines(registry.storage<editor::GridGizmoTag>().begin(),
                                 registry.storage<editor::GridGizmoTag>().end());
  // A page of 100 x 80 at spacing 10: ten vertical and eight horizontal lines.
  ASSERT_EQ(lines.size(), 10u + 8u);
  const std::uint64_t before = registry.changeCount();
  api->update();
  EXPECT_EQ(registry.changeCount(), before) << "an update with nothing to do changes nothing";
  // Compares the entities themselves, since lines destroyed and made again could have the same
  // count.
  EXPECT_EQ(std::vector<ecs::Entity>(registry.storage<editor::GridGizmoTag>().begin(),
                                     registry.storage<editor::GridGizmoTag>().end()),
            lines);
  // The first read brings the scene up to date once; the others find it so.
  passes = 0;
  // A global bounding box needs an up-to-date scene, so reading it can start a pass. If the grid
  // made its lines anew in that pass, the scene would count as changed again and every read would
  // run another.
  for (int read = 0; read < 5; ++read) ASSERT_TRUE(api->getGlobalBoundingBoxX(toBlock(page)).hasValue());
  EXPECT_EQ(passes, 1);

  // A copy of the page outside the scene is never drawn: it has no lines.
  ASSERT_TRUE(api->duplicate(toBlock(page), false).hasValue());
  api->update();
  api->update();
  EXPECT_EQ(registry.storage<editor::GridGizmoTag>().size(), 18u);
  // Another spacing, other lines.
  settings().grid.spacingX = 20.0f;
  api->update();
  // 100 / 20 = 5 vertical lines now; the horizontal spacing is untouched. A changed setting is
  // noticed without any change to a page.
  EXPECT_EQ(registry.storage<editor::GridGizmoTag>().size(), 5u + 8u);
}

// The lines are worked out again after a change of what they are made of,
// not after an edit of a block on a page: a page frame changed without a
// signal keeps the lines of its old size through the edit of a graphic,
// and a signalled change of the page brings the lines of its size.
TEST_F(GizmoRenderingTest, TheGridLinesAreWorkedOutAgainOnlyAfterAChangeOfThePages) {
  auto& registry = scene().registry;
  settings().grid.enabled = true;
  settings().grid.spacingX = 10.0f;
  settings().grid.spacingY = 10.0f;
  const Block block = api->create("graphic").value();
  ASSERT_TRUE(api->setShape(block, api->createShape("rect").value()).hasValue());
  ASSERT_TRUE(api->appendChild(toBlock(page), block).hasValue());
  api->update();
  api->update();
  const std::size_t lines = registry.storage<editor::GridGizmoTag>().size();
  ASSERT_EQ(lines, 10u + 8u);
  // Written through get and not patch, so no change is signalled. Were the lines worked out again,
  // width 50 would leave 5 + 8 = 13 of them, which makes an unwanted rebuild visible.
  registry.get<designblocks::DesignBlockFrame>(page).dimensions.x = 50.0f;
  // An ordinary signalled edit of a block on the page, which must not set off the grid.
  ASSERT_TRUE(api->setPositionX(block, 30.0f).hasValue());
  api->update();
  api->update();
  EXPECT_EQ(registry.storage<editor::GridGizmoTag>().size(), lines);
  // The layout writes the page's frame after the grid's turn in the pass:
  // the lines follow in the next.
  ASSERT_TRUE(api->setWidth(toBlock(page), 60.0f).hasValue());
  api->update();
  api->update();
  // 60 / 10 = 6 vertical lines; the page height of 80 still gives 8.
  EXPECT_EQ(registry.storage<editor::GridGizmoTag>().size(), 6u + 8u);
}

TEST_F(GizmoRenderingTest, APageWithItsOwnGridOverridesTheSettings) {
  settings().grid.enabled = true;
  scene().registry.patch<designblocks::Page>(page, [](designblocks::Page& p) {
    // Custom makes the page's own guide values count, so its disabled grid wins over the enabled
    // one in the settings.
    p.guides.source = designblocks::PageGuidesSource::Custom;
    p.guides.gridEnabled = false;
  });
  editor::GridVisualizationSystem().update(services());
  EXPECT_TRUE(scene().registry.storage<editor::GridGizmoTag>().empty());
}


// ---- snapping guides -------------------------------------------------------------

snapping::SnapLine verticalLine(float x, float from, float to) {
  // The line passes through (x, from) along +y, and its target extent runs from `from` to `to`.
  // Equal values give an extent of no length, which the point case uses.
  snapping::SnapLine line;
  line.point = {x, from};
  line.direction = {0.0f, 1.0f};
  line.targetStart = {x, from};
  line.targetEnd = {x, to};
  line.hasExtent = true;
  return line;
}

// A plain copy of one guide's values, so that guides can be sorted and compared apart from the
// registry.
struct DrawnGuide {
  glm::vec2 start;
  glm::vec2 end;
  bool dashed;
  bool segment;
  ecs::Entity source;
};

// Runs the guide system by itself and reads the line and marker gizmos it leaves in the registry.
// No frame is drawn here, so they stay until the next run of the system replaces them.
class SnappingGuideTest : public GizmoRenderingTest {
 public:
  // The entity carries only the snapping data. It is returned because each guide names the entity
  // it was made for as its source.
  ecs::Entity snapped(std::vector<snapping::SnapLine> lines) {
    const ecs::Entity e = scene().registry.create();
    scene().registry.emplace<snapping::PositionSnappingData>(e, snapping::PositionSnappingData{std::move(lines)});
    return e;
  }
  std::vector<DrawnGuide> guides() {
    editor::SnappedGuideVisualizationSystem().update(services());
    std::vector<DrawnGuide> out;
    auto& registry = scene().registry;
    for (const ecs::Entity e : registry.view<snapping::SnappingGizmoSource, scene::LineGizmo>()) {
      const auto& line = registry.get<scene::LineGizmo>(e);
      out.push_back({line.start, line.end, line.dashed, line.isSegment,
                     registry.get<snapping::SnappingGizmoSource>(e).source});
    }
    // The order in which the registry yields guides is not part of the test. Sorting by the upper
    // end suits vertical guides, whose pieces follow one another along y.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start.y < b.start.y; });
    return out;
  }
  std::size_t markers() { return scene().registry.storage<scene::CrossMarkerGizmo>().size(); }
};

TEST_F(SnappingGuideTest, OverlappingIntervalsMergeDashedWinsAndGapsStayEmpty) {
  // Lies 0.05 beside the other two lines, close enough to share a guide at x = 100, and overlaps
  // the first between y 5 and 10.
  snapping::SnapLine solid = verticalLine(100.05f, 5.0f, 20.0f);
  // A grid line gives a solid guide, the other lines a dashed one. Where both cover 5 to 10 the
  // result is dashed, so the dashed piece runs 0 to 10 and the solid one only 10 to 20.
  solid.isGridLine = true;
  const ecs::Entity source = snapped({verticalLine(100.0f, 0.0f, 10.0f), solid, verticalLine(100.0f, 30.0f, 40.0f)});
  const auto drawn = guides();
  ASSERT_EQ(drawn.size(), 3u) << "one guide for x = 100 and 100.05, three segments";
  EXPECT_EQ(drawn[0].start, glm::vec2(100.0f, 0.0f));
  EXPECT_EQ(drawn[0].end, glm::vec2(100.0f, 10.0f));
  EXPECT_TRUE(drawn[0].dashed);
  EXPECT_EQ(drawn[1].start, glm::vec2(100.0f, 10.0f));
  EXPECT_EQ(drawn[1].end, glm::vec2(100.0f, 20.0f));
  EXPECT_FALSE(drawn[1].dashed);
  EXPECT_EQ(drawn[2].start.y, 30.0f) << "nothing between 20 and 30";
  for (const auto& guide : drawn) {
    EXPECT_TRUE(guide.segment);
    EXPECT_EQ(guide.source, source);
  }
  // Markers come from the lines as given and not from the merged pieces: ends at y 0, 10, 5, 20,
  // 30 and 40.
  EXPECT_EQ(markers(), 6u) << "both ends of each of the three lines";

  // The next update replaces them; finished snapping leaves none.
  scene().registry.emplace<snapping::FinishSnappingTag>(source);
  // The snapping data is still on the entity; the tag alone makes the system drop its guides and
  // markers.
  EXPECT_TRUE(guides().empty());
  EXPECT_EQ(markers(), 0u);
}

TEST_F(SnappingGuideTest, CloseMarkersAreDrawnOnceAndALineWithoutExtentIsUnbounded) {
  snapping::SnapLine point = verticalLine(10.0f, 10.0f, 10.0f);
  point.isPoint = true;
  point.sourceStart = {10.0f, 10.3f};
  snapped({point});
  // Called for the markers it creates; the guides themselves are not looked at.
  guides();
  EXPECT_EQ(markers(), 1u) << "(10, 10) and (10, 10.3) are one marker";

  snapping::SnapLine bare = verticalLine(50.0f, 0.0f, 0.0f);
  bare.hasExtent = false;
  // Takes away the first entity's data, whose guide and marker would otherwise be made again next
  // to the bare line's.
  scene().registry.clear<snapping::PositionSnappingData>();
  const ecs::Entity source = snapped({bare});
  const auto drawn = guides();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_FALSE(drawn[0].segment);
  EXPECT_EQ(drawn[0].start, glm::vec2(50.0f, 0.0f));
  // Without an extent the guide is given as the point and the point plus the direction, (50, 0) to
  // (50, 1), and is left unbounded by not being a segment.
  EXPECT_EQ(drawn[0].end, glm::vec2(50.0f, 1.0f));
  EXPECT_EQ(drawn[0].source, source);
}

TEST_F(SnappingGuideTest, ADraggedElementOnAPageLineSplitsTheGuide) {
  // A page edge from y 0 to 80; the dragged element covers 30 to 50.
  snapping::SnapLine edge = verticalLine(0.0f, 0.0f, 80.0f);
  // For a page line the guide covers the whole target extent and is split where the source lies:
  // solid 0 to 30, dashed 30 to 50, solid 50 to 80.
  edge.isPageLine = true;
  edge.isCenter = true;
  edge.hasSourceExtent = true;
  edge.sourceStart = {0.0f, 30.0f};
  edge.sourceEnd = {0.0f, 50.0f};
  snapped({edge});
  const auto drawn = guides();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_FALSE(drawn[0].dashed);
  EXPECT_EQ(drawn[0].end.y, 30.0f);
  EXPECT_TRUE(drawn[1].dashed) << "the stretch the element covers";
  EXPECT_EQ(drawn[1].end.y, 50.0f);
  EXPECT_FALSE(drawn[2].dashed);
  EXPECT_EQ(drawn[2].end.y, 80.0f);
}

TEST_F(SnappingGuideTest, ASnappedRotationShowsTheBlocksAxisThroughItsPivot) {
  snapping::RotationSnappingData data;
  // Angle 0 points along +x, so the second point is the pivot plus (1, 0). The pivot is the middle
  // of the 100 x 80 page, (50, 40).
  data.snappedAngles = {0.0f};
  // The data sits on the rotated block itself, here the page, which then also becomes the parent
  // of the guide.
  scene().registry.emplace<snapping::RotationSnappingData>(page, data);
  const auto drawn = guides();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].start, glm::vec2(50.0f, 40.0f));
  EXPECT_EQ(drawn[0].end, glm::vec2(51.0f, 40.0f));
  EXPECT_EQ(scene().registry.get<scene::GizmoParent>(
                *scene().registry.view<snapping::SnappingGizmoSource, scene::LineGizmo>().begin()).entity,
            page);
}

}  // namespace
}  // namespace qor::testing
