#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/gfx/scale/image.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/svg/dom.h"
#include "engine/gfx/svg/style_inliner.h"

namespace qor::gfx {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::shared_ptr<SvgDom> parseSvg(const std::string& text) {
  auto dom = SvgDom::make(bytesOf(text));
  EXPECT_TRUE(dom.has_value()) << text;
  return dom.has_value() ? *dom : nullptr;
}

TEST(SvgDomTest, SizesByUnit) {
  struct Case {
    std::string attributes;
    float width, height;
  } cases[] = {
      {R"(width="2in" height="1in")", 192, 96},
      {R"(width="10mm" height="1cm")", 10 * 96 * 0.039370079f, 96 * 0.39370078f},
      {R"(width="72pt" height="1pc")", 72 * 96 * 0.013836617f, 96 * 0.16603941f},
      {R"(width="50%" height="100%" viewBox="0 0 300 150")", 150, 150},
      {R"(width="50%" height="20")", 0, 20},
      {R"(width="2em" height="30px")", 0, 30},
      {R"(viewBox="0 0 40 20")", 40, 20},
  };
  for (const auto& c : cases) {
    auto dom = parseSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" )" + c.attributes + "/>");
    ASSERT_TRUE(dom);
    EXPECT_NEAR(dom->width(), c.width, 1e-3f) << c.attributes;
    EXPECT_NEAR(dom->height(), c.height, 1e-3f) << c.attributes;
  }
  EXPECT_NEAR(svgLengthToPixels(72, 9, nullptr), 95.64f, 0.01f);
  EXPECT_EQ(svgLengthToPixels(2, 3, nullptr), 0.0f);
  EXPECT_EQ(svgLengthToPixels(2, 11, nullptr), 0.0f);
}

TEST(SvgDomTest, BadDocumentsGiveErrors) {
  EXPECT_FALSE(SvgDom::make({}).has_value());
  EXPECT_FALSE(SvgDom::make(bytesOf("<svg")).has_value());
  EXPECT_FALSE(SvgDom::make(bytesOf("not xml at all")).has_value());
}

TEST(SvgDomTest, RasterizesAtTheRequestedSize) {
  auto dom = parseSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
                   R"(<rect x="0" y="0" width="50" height="50" fill="#ff0000"/></svg>)");
  ASSERT_TRUE(dom);
  EXPECT_EQ(dom->rasterize(0, 10), nullptr);
  auto image = dom->rasterize(200, 100);
  ASSERT_TRUE(image);
  const Pixmap p = image->bitmap()->pixmap();
  EXPECT_EQ(p.getPremulARGB(99, 50), 0xffff0000u);  // the rect, twice as large
  EXPECT_EQ(p.getPremulARGB(101, 50), 0u);
  // Rendering into a canvas under its matrix.
  auto s = Surface::makeRaster(40, 20);
  s->getCanvas()->scale(0.4f, 0.4f);
  dom->render(*s->getCanvas());
  EXPECT_EQ(s->peekPixels().getPremulARGB(10, 10), 0xffff0000u);
  EXPECT_EQ(s->peekPixels().getPremulARGB(30, 10), 0u);
}

TEST(SvgDomTest, LargeTextRasterisesSmallerAndScalesUp) {
  // Glyphs of 10^4 device pixels (5000 at twice the size) would cost the
  // renderer 10 ms each: the document rasterises at the size that keeps
  // them within the bound and comes back at the size asked for.
  const std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
                           R"(<rect width="50" height="50" fill="#ff0000"/><rect x="50" width="50" height="50")"
                           R"( fill="#0000ff"/><text y="40" font-size="5000">Hi</text></svg>)";
  auto dom = parseSvg(text);
  ASSERT_TRUE(dom);
  auto image = dom->rasterize(200, 100);
  ASSERT_TRUE(image);
  const Pixmap p = image->bitmap()->pixmap();
  EXPECT_EQ(p.width(), 200);
  EXPECT_EQ(p.height(), 100);
  // The raster was smaller: the sharp edge between the halves (between
  // pixels 99 and 100 at the full size) comes back soft.
  const std::uint32_t edge = p.getPremulARGB(100, 15);
  EXPECT_GT(int(edge >> 16 & 255), 30) << std::hex << edge;
  EXPECT_GT(int(edge & 255), 30) << std::hex << edge;
  // Red on the left, blue on the right, above the text.
  for (const auto& [x, argb] : {std::pair{50, 0xffff0000u}, std::pair{150, 0xff0000ffu}}) {
    const std::uint32_t got = p.getPremulARGB(x, 15);
    for (int shift : {0, 8, 16, 24}) {
      EXPECT_NEAR(int(got >> shift & 255), int(argb >> shift & 255), 8) << x << ": " << std::hex << got;
    }
  }
}

TEST(SvgDomTest, TextAtTheLargestFontSizeLeavesNoMemoryBehind) {
  // Sizes beyond the limit are brought to it; the drawing library leaks
  // what it allocated for a font the font library refuses (from 65,536 px
  // on), whatever the transforms scale it to.
  for (const char* size : {"1e9", "65535", R"(1e5" transform="scale(0.001))"}) {
    auto dom = parseSvg(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60" viewBox="0 0 120 60">)"
                                    R"(<text x="4" y="20" font-size=")") +
                        size + R"(">Ag</text></svg>)");
    ASSERT_TRUE(dom);
    EXPECT_TRUE(dom->rasterize(240, 120)) << size;
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Geometry at the edge of the drawing library's fixed point (a curve
// through points 2^23 pixels away, where its rasteriser crashed), directly,
// in a clip path, through a transform or a <use> element, is not drawn at
// sizes where it would reach there; at a small size it draws.
TEST(SvgDomTest, GeometryBeyondTheDrawingLibrarysReachIsNotDrawn) {
  const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)";
  const std::string curve = "M 10 10 C 6291456 -8388608 -8388608 -6291456 -8388608 80 Z";
  for (const std::string& body : std::vector<std::string>{
           R"(<path fill="#474747" d=")" + curve + R"("/>)",
        R"(<clipPath id="c"><path d=")" + curve + R"~("/></clipPath><rect width="256" height="256" clip-path="url(#c)"/>)~",
        R"~(<g transform="scale(1e5)"><path d="M 1e-4 1e-4 C 62.91456 -83.88608 -83.88608 -62.91456 -83.88608 8e-4 Z"/></g>)~",
        R"(<defs><path id="p" d=")" + curve + R"("/></defs><use href="#p" x="1"/>)"}) {
    auto dom = parseSvg(open + R"(<rect width="256" height="256" fill="#f00"/>)" + body + "</svg>");
    ASSERT_TRUE(dom);
    for (const int side : {256, 1000}) EXPECT_EQ(dom->rasterize(side, side), nullptr) << side << ": " << body;
    // A sixteenth of the size keeps it within.
    EXPECT_TRUE(dom->rasterize(16, 16)) << body;
    auto s = Surface::makeRaster(64, 64);
    dom->render(*s->getCanvas());
    EXPECT_EQ(s->peekPixels().getPremulARGB(8, 8), 0u) << body;
  }
  // A line 10^4 times as long as the document is wide.
  auto far = parseSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                      R"(<path d="M 0 0 L 1e6 0 L 0 100 Z" fill="#f00"/></svg>)");
  ASSERT_TRUE(far);
  auto small = far->rasterize(100, 100);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->bitmap()->pixmap().getPremulARGB(10, 10), 0xffff0000u);
  EXPECT_EQ(far->rasterize(2000, 2000), nullptr);
}

TEST(SvgStyleInlinerTest, ClassRulesBecomeStyleAttributes) {
  const std::string text =
      "<svg><style type=\"text/css\">.a {fill:red} .b{stroke:blue}\n.a{fill:green}</style>"
      "<rect class=\"a b\"/><rect class='b'/><rect class=\"c\"/><style>.c{fill:none}</style></svg>";
  EXPECT_EQ(inlineSvgStyles(text),
            "<svg><rect style=\"fill:green; stroke:blue; \"/><rect style=\"stroke:blue; fill:#fff; \"/>"
            "<rect style=\"fill:#fff; \"/></svg>");
  const std::string plain = "<svg><rect class=\"a\"/></svg>";
  EXPECT_EQ(inlineSvgStyles(plain), plain);
  // An unclosed style element matches nothing.
  const std::string open = "<svg><style>.a{fill:red}<rect class=\"a\"/></svg>";
  EXPECT_EQ(inlineSvgStyles(open), open);
}

TEST(SvgStyleInlinerTest, LargeUntrustedStyleSheetsAreLinear) {
  // Deeply repetitive input that sends backtracking matchers into deep
  // recursion.
  std::string sheet(2'000'000, '.');
  std::string text = "<svg><style>" + sheet + std::string(500'000, 'a') + "</style><g class=\"" +
                     std::string(500'000, ' ') + "\"/></svg>";
  const std::string out = inlineSvgStyles(text);
  EXPECT_EQ(out.find("<style>"), std::string::npos);
  EXPECT_NE(out.find("style=\"fill:#fff; \""), std::string::npos);
}

}  // namespace
}  // namespace qor::gfx
