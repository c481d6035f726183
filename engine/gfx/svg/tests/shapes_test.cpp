// The SVG shape parser: geometry under transforms and viewBox, styles, and
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/canvas/color_override.h"
#include "engine/gfx/canvas/path_extractor.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/svg/shapes.h"

namespace qor::gfx {
namespace {

// A refusal is recorded as a test failure, but the caller still gets an empty SvgShapes and
// carries on. A fatal ASSERT can't be used here because the function returns a value, so callers
// check the shape count themselves before indexing.
SvgShapes parse(const std::string& text) {
  // The span only views the bytes of text, which stay alive until this call returns.
  auto shapes = SvgShapes::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // The streamed error() is evaluated only when the expectation fails, so it is never read from a
  // successful result.
  EXPECT_TRUE(shapes.has_value()) << shapes.error();
  return shapes ? std::move(*shapes) : SvgShapes{};
}

std::string svg(const std::string& rootAttributes, const std::string& body) {
  // The literal ends in a space, so the root attributes can be appended as they are. Neither
  // argument is escaped.
  return R"~(<svg xmlns="http://www.w3.org/2000/svg" )~" + rootAttributes + ">" + body + "</svg>";
}

// The device bounds of every filled shape, in document order.
std::vector<Rect> filledBounds(const SvgShapes& shapes) {
  // The bounds are taken from what draw() sends to the canvas, not from the shape list, so they
  // include each shape's matrix.
  PathExtractor extractor;
  shapes.draw(extractor);
  std::vector<Rect> bounds;
  for (const Path& p : extractor.paths()) bounds.push_back(p.bounds());
  return bounds;
}

// Each edge is checked without stopping, so one failure shows every edge that is off. The
// tolerance absorbs float rounding from curves and rotations.
void expectNear(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.left, b.left, 0.01f);
  EXPECT_NEAR(a.top, b.top, 0.01f);
  EXPECT_NEAR(a.right, b.right, 0.01f);
  EXPECT_NEAR(a.bottom, b.bottom, 0.01f);
}

TEST(SvgShapesTest, ElementsLandWhereTheirTransformsAndTheViewBoxPutThem) {
  struct Case {
    const char* name;
    std::string root;
    std::string body;
    Rect expected;
  };
  // 200/100 and 100/50 both give a scale of 2, so the rect at 10,10 sized 20 by 10 covers 20,20 to
  // 60,40.
  const std::string box = R"~(width="200" height="100" viewBox="0 0 100 50")~";
  // Worked examples: "meet" takes the smaller of the scales 20 and 10, making the content 100 wide
  // and leaving 50 on each side. In the nested group the scale applies before the translation, so
  // the right edge is 5 * 2 + 10 = 20. The quarter turn about 10,10 sends an offset (dx, dy) to
  // (-dy, dx), so the 20 by 10 rect spans x 0 to 10 and y 10 to 30.
  const Case cases[] = {
      {"rect under the viewBox", box, R"~(<rect x="10" y="10" width="20" height="10"/>)~", {20, 20, 60, 40}},
      {"viewBox origin", R"~(width="100" height="100" viewBox="50 50 100 100")~", R"~(<rect x="60" y="70" width="10" height="10"/>)~",
       {10, 20, 20, 30}},
      {"meet centres the content", R"~(width="200" height="100" viewBox="0 0 10 10")~", R"~(<rect width="10" height="10"/>)~",
       {50, 0, 150, 100}},
      {"none stretches", R"~(width="200" height="100" viewBox="0 0 10 10" preserveAspectRatio="none")~",
       R"~(<rect width="10" height="10"/>)~", {0, 0, 200, 100}},
      {"circle", R"~(width="50" height="50")~", R"~(<circle cx="25" cy="20" r="5"/>)~", {20, 15, 30, 25}},
      {"ellipse", R"~(width="50" height="50")~", R"~(<ellipse cx="25" cy="20" rx="10" ry="5"/>)~", {15, 15, 35, 25}},
      {"polygon", R"~(width="50" height="50")~", R"~(<polygon points="1,2 11,2 6 9"/>)~", {1, 2, 11, 9}},
      {"path data", R"~(width="50" height="50")~", R"~(<path d="M5 5 h10 v20 z"/>)~", {5, 5, 15, 25}},
      {"group transforms compose", R"~(width="100" height="100")~",
       R"~(<g transform="translate(10,5)"><rect transform="scale(2)" width="5" height="3"/></g>)~", {10, 5, 20, 11}},
      {"rotation about a point", R"~(width="100" height="100")~",
       R"~(<rect x="10" y="10" width="20" height="10" transform="rotate(90 10 10)"/>)~", {0, 10, 10, 30}},
      {"matrix", R"~(width="100" height="100")~", R"~(<rect width="10" height="10" transform="matrix(1 0 0 2 3 4)"/>)~",
       {3, 4, 13, 24}},
      {"physical units", R"~(width="1in" height="1in" viewBox="0 0 1 1")~", R"~(<rect width="1" height="1"/>)~",
       {0, 0, 96, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Rect> bounds = filledBounds(parse(svg(c.root, c.body)));
    // Guards bounds[0] below. Being fatal, it ends the whole test at the first case with another
    // count, and the trace names that case.
    ASSERT_EQ(bounds.size(), 1u);
    expectNear(bounds[0], c.expected);
  }
}

TEST(SvgShapesTest, StylesFollowAttributesStyleTextClassesAndInheritance) {
  const SvgShapes shapes = parse(svg(R"~(width="100" height="100")~", R"~(
    <style>.hot { fill: #f00 } .outlined { stroke: blue; stroke-width: 3 }</style>
    <g fill="#00ff00" opacity="0.5">
      <rect width="1" height="1"/>
      <rect width="1" height="1" class="hot outlined" fill-opacity="0.5"/>
    </g>
    <rect width="1" height="1" fill="none" stroke="currentColor" color="rgb(0, 0, 255)" style="stroke-linecap: round"/>
    <rect width="1" height="1" style="display:none"/>
    <g display="none"><rect width="1" height="1"/></g>
    <rect width="1" height="1" visibility="hidden"/>
    <rect width="1" height="1" fill="none"/>
    <rect width="0" height="1"/>
    <text>ignored</text>
    <defs><rect width="1" height="1"/></defs>
  )~"));
  // Only the group's two rects and the stroked one remain. Hidden or undisplayed elements, a rect
  // with neither fill nor stroke, one of zero width, text and the contents of defs all yield no
  // shape.
  ASSERT_EQ(shapes.shapes().size(), 3u);
  const auto& inherited = shapes.shapes()[0];
  ASSERT_TRUE(inherited.fill.has_value());
  // Half of 255 rounds to 128, hence the alpha 0x80.
  EXPECT_EQ(inherited.fill->color().toARGB(), 0x8000ff00u);  // the group's fill and opacity
  EXPECT_FALSE(inherited.stroke.has_value());
  // The group's 0.5 times the rect's own 0.5 is 0.25, and 0.25 * 255 rounds to 64, or 0x40.
  const auto& classed = shapes.shapes()[1];
  // The class's red wins over the group's green; both opacities multiply.
  EXPECT_EQ(classed.fill->color().toARGB(), 0x40ff0000u);
  ASSERT_TRUE(classed.stroke.has_value());
  EXPECT_EQ(classed.stroke->style(), Paint::Style::Stroke);
  EXPECT_FLOAT_EQ(classed.stroke->stroke().width, 3.0f);
  // Its currentColor stroke resolves to the color attribute on the same element, and the round cap
  // comes from the style text.
  const auto& outlined = shapes.shapes()[2];
  EXPECT_FALSE(outlined.fill.has_value());
  ASSERT_TRUE(outlined.stroke.has_value());
  EXPECT_EQ(outlined.stroke->color().toARGB(), 0xff0000ffu);
  EXPECT_EQ(outlined.stroke->stroke().cap, StrokeCap::Round);
}

TEST(SvgShapesTest, RecolouredDrawingPaintsEveryFillInTheFillColour) {
  const SvgShapes shapes = parse(svg(R"~(width="20" height="10" viewBox="0 0 2 1")~",
                                     R"~(<rect width="1" height="1" fill="red"/><rect x="1" width="1" height="1" fill="blue"/>)~"));
  // The viewBox scales by 10, so the rects meet at x = 10 and the pixels read at 5 and 15 lie well
  // inside one each.
  auto surface = Surface::makeRaster(20, 10);
  ColorOverrideCanvas recolouring(*surface->getCanvas(), 0xff444444u, std::nullopt);
  shapes.draw(recolouring);
  EXPECT_EQ(surface->peekPixels().getPremulARGB(5, 5), 0xff444444u);
  EXPECT_EQ(surface->peekPixels().getPremulARGB(15, 5), 0xff444444u);
  // Drawing must leave the target canvas's matrix as it found it, or the viewBox scale would carry
  // into whatever is drawn next.
  EXPECT_EQ(surface->getCanvas()->getTotalMatrix(), Matrix());
}

TEST(SvgShapesTest, DataThatIsNoSvgDocumentIsRefused) {
  for (const std::string& text : {std::string(), std::string("<svg"), std::string("<html><body/></html>"),
                                 std::string("\x89PNG\r\n"), std::string("<svg><g></svg>")}) {
    // Calls SvgShapes::parse directly, since the helper above would report the expected refusal as
    // a failure.
    EXPECT_FALSE(SvgShapes::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())).has_value())
        << text;
  }
  // Unknown values are ignored rather than refused.
  const SvgShapes lenient = parse(svg(R"~(width="10em" height="x")~",
                                      R"~(<rect width="5" height="5" fill="nonsense" transform="wobble(3)"/><path d="M0 0 L"/>)~"));
  // The rect survives its bad attributes, while the path, whose data ends before drawing any
  // segment, adds no shape.
  ASSERT_EQ(lenient.shapes().size(), 1u);
  // An unreadable fill falls back to opaque black, SVG's initial fill.
  EXPECT_EQ(lenient.shapes()[0].fill->color().toARGB(), 0xff000000u);
  EXPECT_EQ(lenient.shapes()[0].matrix, Matrix());
}

}  // namespace
}  // namespace qor::gfx
