// SVG images: recoloured drawing and outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/svg/dom.h"
#include "engine/resources/svg_image.h"

namespace qor::compute {
namespace {

SVGImage imageOf(const std::string& body, const std::string& size = R"~(width="100" height="100")~") {
  const std::string text = R"~(<svg xmlns="http://www.w3.org/2000/svg" )~" + size + ">" + body + "</svg>";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  auto document = gfx::SvgDom::make(bytes);
  EXPECT_TRUE(document.has_value() && gfx::SvgShapes::parse(bytes).has_value());
  auto copy = std::make_unique<std::byte[]>(text.size());
  std::memcpy(copy.get(), text.data(), text.size());
  return SVGImage(std::move(*document), types::Data(std::move(copy), std::uint32_t(text.size())));
}

double areaOf(const gfx::Path& path) {
  double area = 0;
  for (const auto& polygon : gfx::flattenPath(*gfx::simplifyPath(path), 0.01f)) area += gfx::signedArea(polygon);
  return std::abs(area);
}

TEST(SVGImageTest, OverlappingShapesGiveOneOutlineAndHolesStay) {
  const SVGImage squares =
      imageOf(R"~(<rect x="10" y="10" width="40" height="40"/><rect x="30" y="30" width="40" height="40" fill="red"/>
                 <rect x="80" y="80" width="10" height="10" fill="none" stroke="black"/>)~");
  const gfx::Path outline = squares.getOutlinePath();
  EXPECT_NEAR(areaOf(outline), 2 * 1600 - 400, 1.0);  // the stroked square adds nothing
  EXPECT_TRUE(outline.contains({60.0f, 60.0f}));
  EXPECT_FALSE(outline.contains({85.0f, 85.0f}));

  // A ring drawn as one even-odd path keeps its hole.
  const SVGImage ring = imageOf(
      R"~(<path fill-rule="evenodd" d="M0 0 H100 V100 H0 Z M25 25 H75 V75 H25 Z"/>)~");
  const gfx::Path ringOutline = ring.getOutlinePath();
  EXPECT_NEAR(areaOf(ringOutline), 10000 - 2500, 1.0);
  EXPECT_FALSE(ringOutline.contains({50.0f, 50.0f}));
  EXPECT_TRUE(ringOutline.contains({10.0f, 50.0f}));

  EXPECT_TRUE(imageOf(R"~(<rect width="10" height="10" fill="none" stroke="red"/>)~").getOutlinePath().isEmpty());

  // A path beyond the booleans' range, drawn first or last, is left out.
  const std::string far = R"~(<path d="M10 6H15A2.98 2.98 0 0111111111111111111111111111111111119 5V3z"/>)~";
  const std::string square = R"~(<rect x="10" y="10" width="40" height="40"/>)~";
  for (const std::string& body : {far + square, square + far}) {
    EXPECT_NEAR(areaOf(imageOf(body).getOutlinePath()), 1600, 1.0) << body;
  }
}

TEST(SVGImageTest, RecolouredRenderingReplacesFillsAndStrokesOnly) {
  const SVGImage icon = imageOf(R"~(<rect width="10" height="10" fill="red"/>
                                   <rect x="20" width="10" height="10" fill="none" stroke="blue" stroke-width="4"/>)~",
                                R"~(width="40" height="20")~");
  struct Case {
    std::optional<gfx::ColorARGB> fill, stroke;
    gfx::ColorARGB inFill, onStroke;
  };
  const Case cases[] = {
      {0xff444444u, std::nullopt, 0xff444444u, 0xff0000ffu},
      {std::nullopt, 0xff00ff00u, 0xffff0000u, 0xff00ff00u},
      {std::nullopt, std::nullopt, 0xffff0000u, 0xff0000ffu},  // the document as it is
  };
  for (const Case& c : cases) {
    auto surface = gfx::Surface::makeRaster(40, 20);
    icon.render(*surface->getCanvas(), c.fill, c.stroke);
    EXPECT_EQ(surface->peekPixels().getPremulARGB(5, 5), c.inFill);
    EXPECT_EQ(surface->peekPixels().getPremulARGB(20, 5), c.onStroke);
  }
}

// The icon the SVG image fuzzer found: a path whose arc ends at 1.1e34,
// drawn into frames of several sizes as an image fill draws it, plainly and
// recoloured (where the canvas handed Cairo the arc's curve and it crashed).
// Recoloured, the part of the path on the frame is drawn; plainly, the
// renderer is not asked to draw what it would wrap.
TEST(SVGImageTest, AnArcToAFarEndPointDrawsWithoutCrashing) {
  const SVGImage icon = imageOf(
      R"~(<g fill="#474747"><path d="M11.5 15C9 15 9 14.5 0 14.5c0-.5.5-.5.5-.6h4 1V6h4.775)~"
      R"~(A2.98 2.98 0 0111111111111111111111111111111111119 5h1V4c0-.554-.446-1-1-1H3z"/></g>)~",
      R"~(width="16" height="16")~");
  for (const int side : {16, 256, 1024}) {
    for (const bool recoloured : {false, true}) {
      auto surface = gfx::Surface::makeRaster(side, side);
      surface->getCanvas()->scale(side / 16.0f, side / 16.0f);
      if (recoloured) {
        icon.render(*surface->getCanvas(), 0xff336699u, 0xff000000u);
      } else {
        icon.render(*surface->getCanvas());
      }
      // The box between y = 3 and 6 left of the arc's way up.
      const std::uint32_t inside = surface->peekPixels().getPremulARGB(side / 2, side * 5 / 16);
      EXPECT_EQ(inside, recoloured ? 0xff336699u : 0u) << side;
    }
  }
}

}  // namespace
}  // namespace qor::compute
