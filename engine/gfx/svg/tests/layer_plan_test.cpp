// Translucent elements drawn in layers of their own bounds draw what the
// renderer drew of the whole document in layers of its full size: seeded
// documents of shapes with opacities (strokes reaching past their fills,
// gradients, transforms), in plain and translucent groups, with filters,
// masks, clips, blend modes, ids and <use> elements among them, each against
// librsvg drawing the same text whole.
#include <gtest/gtest.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/gfx/scale/image.h"
#include "engine/gfx/svg/dom.h"
#include "engine/gfx/svg/sanitizer.h"

namespace qor::gfx {
namespace {

std::span<const std::uint8_t> documentBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A seeded document over 160 x 120 user units: shapes with and without
// opacities, some in groups (plain, translucent, turned), with gradients,
// wide strokes, a filter, a mask, a clip, a blend mode and <use> elements.
class DocumentMaker {
 public:
  explicit DocumentMaker(unsigned seed) : random_(seed) {}

  std::string make() {
    std::string body;
    for (int i = 0; i < 24; ++i) body += element(0);
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="160" height="120" viewBox="0 0 160 120"><defs>)"
           R"(<linearGradient id="lg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#e33"/>)"
           R"(<stop offset="1" stop-color="#33e" stop-opacity="0.6"/></linearGradient>)"
           R"(<radialGradient id="rg"><stop offset="0" stop-color="#ff0"/><stop offset="1" stop-color="#0a0"/></radialGradient>)"
           R"(<filter id="blur"><feGaussianBlur stdDeviation="2"/></filter>)"
           R"(<mask id="fade"><rect x="0" y="0" width="160" height="120" fill="#888"/></mask>)"
           R"(<clipPath id="band"><rect x="20" y="30" width="120" height="50"/></clipPath>)"
           R"(<circle id="dot" cx="0" cy="0" r="9" fill="#0cc" opacity="0.5"/></defs>)" +
           body + "</svg>";
  }

 private:
  double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string number(double low, double high) { return std::to_string(uniform(low, high)); }

  std::string paint() {
    const char* paints[] = {"#c40", "url(#lg)", "url(#rg)", "#208040", "none"};
    return paints[pick(5)];
  }

  std::string properties() {
    std::string attributes, style;
    if (pick(3) != 0) {
      const std::string opacity = number(0.05, 0.95);
      if (pick(2)) {
        attributes += " opacity=\"" + opacity + "\"";
      } else {
        style += "opacity:" + opacity + ";";
      }
    }
    switch (pick(14)) {
      case 0: attributes += " filter=\"url(#blur)\""; break;
      case 1: attributes += " mask=\"url(#fade)\""; break;
      case 2: attributes += " clip-path=\"url(#band)\""; break;
      case 3: style += "mix-blend-mode:multiply;"; break;
      case 4: attributes += " transform=\"rotate(" + number(-40, 40) + " 80 60)\""; break;
      default: break;
    }
    return attributes + (style.empty() ? "" : " style=\"" + style + "\"");
  }

  std::string shape() {
    // Some shapes have ids of their own.
    const std::string id = pick(3) == 0 ? " id=\"s" + std::to_string(shapes_++) + "\"" : std::string();
    const std::string stroke = id + " fill=\"" + paint() + "\" stroke=\"" + paint() + "\" stroke-width=\"" + number(0, 14) +
                               "\" stroke-linejoin=\"miter\"";
    switch (pick(4)) {
      case 0:
        return "<rect x=\"" + number(-10, 140) + "\" y=\"" + number(-10, 100) + "\" width=\"" + number(4, 60) +
               "\" height=\"" + number(4, 50) + "\"" + stroke + properties() + "/>";
      case 1:
        return "<ellipse cx=\"" + number(0, 160) + "\" cy=\"" + number(0, 120) + "\" rx=\"" + number(3, 40) +
               "\" ry=\"" + number(3, 30) + "\"" + stroke + properties() + "/>";
      case 2:
        return "<path d=\"M " + number(0, 160) + " " + number(0, 120) + " L " + number(0, 160) + " " +
               number(0, 120) + " L " + number(0, 160) + " " + number(0, 120) + " Z\"" + stroke + properties() + "/>";
      default:
        return "<use xlink:href=\"#dot\" x=\"" + number(0, 160) + "\" y=\"" + number(0, 120) + "\"" + properties() + "/>";
    }
  }

  std::string element(int depth) {
    if (depth < 2 && pick(5) == 0) {
      std::string group = "<g" + (pick(2) ? properties() : std::string()) + ">";
      for (int i = 0, n = 1 + pick(4); i < n; ++i) group += element(depth + 1);
      return group + "</g>";
    }
    return shape();
  }

  std::mt19937 random_;
  int shapes_ = 0;
};

// The document drawn whole by librsvg into `width` x `height` pixels.
std::vector<std::uint8_t> drawnWhole(const std::string& text, int width, int height) {
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), nullptr);
  EXPECT_NE(handle, nullptr);
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  if (handle == nullptr) return pixels;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, width / 160.0, height / 120.0);
  const RsvgRectangle viewport{0, 0, 160, 120};
  EXPECT_TRUE(rsvg_handle_render_document(handle, cr, &viewport, nullptr));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return pixels;
}

TEST(SvgLayerPlanTest, LayersOfTheirOwnBoundsDrawWhatFullSizeLayersDrew) {
  // Seeds whose documents once drew otherwise are kept here.
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    const std::string text = DocumentMaker(seed).make();
    auto sanitized = sanitizeSvg(text);
    ASSERT_TRUE(sanitized.has_value()) << sanitized.error();
    EXPECT_FALSE(sanitized->layers.empty()) << "every document has elements to draw in layers";
    auto dom = SvgDom::make(documentBytes(text));
    ASSERT_TRUE(dom.has_value());
    const int width = seed % 2 ? 160 : 331, height = seed % 2 ? 120 : 248;
    auto image = (*dom)->rasterize(width, height);
    ASSERT_TRUE(image);
    const Pixmap drawn = image->bitmap()->pixmap();
    const std::vector<std::uint8_t> whole = drawnWhole(text, width, height);
    int worst = 0;
    std::size_t apart = 0;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = drawn.row(y);
      for (int i = 0; i < width * 4; ++i) {
        const int d = std::abs(row[i] - whole[std::size_t(y) * width * 4 + i]);
        worst = std::max(worst, d);
        if (d > 1) ++apart;
      }
    }
    // The renderer draws an element into its full-size layer under a matrix
    // a rounding away from the document's, which moves a gradient's colours
    // by a unit of the last place here and there; where many translucent
    // elements overlap, those units add up.
    EXPECT_LE(worst, 3);
    EXPECT_LE(apart, whole.size() / 200);
    // Drawn again at that size, the plain elements are played from what
    // the first drawing kept: the same pixels.
    auto again = (*dom)->rasterize(width, height);
    ASSERT_TRUE(again);
    const Pixmap redrawn = again->bitmap()->pixmap();
    for (int y = 0; y < height; ++y) {
      ASSERT_EQ(std::memcmp(redrawn.row(y), drawn.row(y), std::size_t(width) * 4), 0) << "row " << y;
    }
  }
}

// Elements that cannot be taken out of the document's order without
// changing it keep their opacity, and a document of none draws whole; the
// translucent elements that draw only paths and gradients are kept.
TEST(SvgLayerPlanTest, OnlyElementsThatDrawAloneAsInTheDocumentGetLayers) {
  struct Case {
    const char* what;
    std::string body;
    // The steps drawn in layers of their own, and all steps.
    std::size_t layered, steps;
  };
  // Which translucent steps are plain drawings, kept for the next drawing.
  struct Kept {
    const char* what;
    std::string body;
    bool plain;
  };
  const Kept kept[] = {
      {"a gradient shape in a group", R"svg(<g opacity="0.5"><rect width="10" height="10" fill="url(#lg)"/></g>)svg", true},
      {"a filtered shape", R"svg(<rect width="10" height="10" opacity="0.5" filter="url(#b)"/>)svg", false},
      {"a pattern paint", R"svg(<rect width="10" height="10" opacity="0.5" style="fill:url(#p)"/>)svg", false},
      {"text", R"svg(<text opacity="0.5">A</text>)svg", false},
      {"a marker", R"svg(<path d="M0 0L9 9" opacity="0.5" marker-end="url(#m)"/>)svg", false},
  };
  const std::string defs = R"(<linearGradient id="lg"><stop offset="0" stop-color="#f00"/></linearGradient>)"
                           R"(<pattern id="p" width="4" height="4"><rect width="2" height="2"/></pattern>)"
                           R"(<marker id="m"><circle r="1"/></marker><filter id="b"><feGaussianBlur stdDeviation="1"/></filter>)";
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.what);
    auto sanitized = sanitizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><defs>)" + defs +
                                 "</defs>" + k.body + "</svg>");
    ASSERT_TRUE(sanitized.has_value());
    ASSERT_EQ(sanitized->layers.size(), 2u);
    EXPECT_EQ(sanitized->layers[1].plain, k.plain);
  }
  const Case cases[] = {
      {"no opacity", R"svg(<rect width="10" height="10"/><circle r="4"/>)svg", 0, 0},
      {"an opacity of 1", R"svg(<rect width="10" height="10" opacity="1"/>)svg", 0, 0},
      {"one translucent shape between two runs", R"svg(<rect width="5" height="5"/><rect width="10" height="10" opacity="0.5"/><circle r="4"/>)svg", 1, 3},
      {"a percentage", R"svg(<rect width="10" height="10" style="opacity: 40%"/>)svg", 1, 2},
      {"text that does not read", R"svg(<rect width="10" height="10" opacity="half"/>)svg", 0, 0},
      {"a blend mode", R"svg(<rect width="10" height="10" opacity="0.5" style="mix-blend-mode: screen"/>)svg", 0, 0},
      {"an element a <use> draws", R"svg(<rect id="r" width="10" height="10" opacity="0.5"/><use href="#r" x="20"/>)svg", 0, 0},
      {"an id of its own", R"svg(<rect id="a.b-1" width="10" height="10" opacity="0.5"/>)svg", 1, 2},
      {"an id an element before it has", R"svg(<rect id="a" width="4" height="4"/><rect id="a" width="10" height="10" opacity="0.5"/>)svg", 0, 0},
      {"an id no fragment spells plainly", R"svg(<rect id="a b" width="10" height="10" opacity="0.5"/>)svg", 0, 0},
      {"inside a plain group", R"svg(<g transform="translate(5 5)"><rect width="10" height="10" opacity="0.5"/></g>)svg", 1, 2},
      {"inside a clipped group", R"svg(<g clip-path="url(#c)"><rect width="10" height="10" opacity="0.5"/></g>)svg", 0, 0},
      {"a clipped shape", R"svg(<rect width="10" height="10" opacity="0.5" clip-path="url(#c)"/>)svg", 0, 0},
      {"a filtered shape", R"svg(<rect width="10" height="10" style="opacity:0.5;filter:url(#b)"/>)svg", 1, 2},
      {"a translucent group", R"svg(<g opacity="0.5"><rect width="10" height="10" opacity="0.5"/></g>)svg", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sanitized = sanitizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                                 R"(<clipPath id="c"><rect width="20" height="20"/></clipPath>)"
                                 R"(<filter id="b"><feGaussianBlur stdDeviation="1"/></filter>)" +
                                 c.body + "</svg>");
    ASSERT_TRUE(sanitized.has_value());
    EXPECT_EQ(std::count_if(sanitized->layers.begin(), sanitized->layers.end(),
                            [](const SvgLayerStep& step) { return step.opacity < 1.0; }),
              c.layered);
    EXPECT_EQ(sanitized->layers.size(), c.steps);
  }
}

}  // namespace
}  // namespace qor::gfx
