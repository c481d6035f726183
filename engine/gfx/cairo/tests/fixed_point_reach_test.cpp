#include "engine/gfx/cairo/fixed_point_reach.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/gfx/cairo/path.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/pathops/dash_effect.h"

// Its own namespace: the tests of the drawing layer are compiled in batches.
namespace qor::gfx::cairo_draw::fixed_point_reach_test {
namespace {

constexpr int kSide = 96;
const Color4f kInk{0.2f, 0.4f, 0.6f, 1.0f};

using Pixels = std::vector<std::uint32_t>;

Pixels pixelsOf(Surface& s) {
  Pixels out;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) out.push_back(s.peekPixels().getPremulARGB(x, y));
  }
  return out;
}

struct Difference {
  int largest = 0;  // over the four channels
  int pixels = 0;   // pixels that differ
};

Difference compare(const Pixels& a, const Pixels& b) {
  Difference d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      d.largest = std::max(d.largest, std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)));
    }
    d.pixels += a[i] != b[i];
  }
  return d;
}

Paint paintOf(bool stroke, float width, StrokeJoin join) {
  Paint p(kInk);
  p.setAntiAlias(true);
  if (stroke) {
    p.setStyle(Paint::Style::Stroke);
    p.setStrokeWidth(width);
    p.setStrokeJoin(join);
    p.setStrokeCap(StrokeCap::Square);
  }
  return p;
}

Pixels drawnByCanvas(const Path& path, const Matrix& m, const Paint& paint) {
  auto s = Surface::makeRaster(kSide, kSide);
  s->getCanvas()->concat(m);
  s->getCanvas()->drawPath(path, paint);
  return pixelsOf(*s);
}

// The path as Cairo draws it handed over untouched, with the settings of
// the canvas's direct draw.
Pixels drawnByCairo(const Path& path, const Matrix& m, const Paint& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgba(cr, kInk.r, kInk.g, kInk.b, kInk.a);
  const cairo_matrix_t cm{m[Matrix::kScaleX], m[Matrix::kSkewY], m[Matrix::kSkewX],
                          m[Matrix::kScaleY], m[Matrix::kTransX], m[Matrix::kTransY]};
  cairo_set_matrix(cr, &cm);
  emitCairoPath(cr, path);
  if (paint.style() == Paint::Style::Stroke) {
    cairo_set_line_width(cr, paint.stroke().width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(cr, paint.stroke().join == StrokeJoin::Round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, paint.stroke().miterLimit);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_identity_matrix(cr);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  Pixels out;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < kSide; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
    out.insert(out.end(), row, row + kSide);
  }
  cairo_surface_destroy(surface);
  return out;
}

float within(std::mt19937& random, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

glm::vec2 pointIn(std::mt19937& random, float lo, float hi) { return {within(random, lo, hi), within(random, lo, hi)}; }

// Lines and curves of every kind between points in [lo, hi].
void addSegments(Path& path, std::mt19937& random, int count, float lo, float hi) {
  for (int i = 0; i < count; ++i) {
    switch (random() % 4) {
      case 0: path.lineTo(pointIn(random, lo, hi)); break;
      case 1: path.quadTo(pointIn(random, lo, hi), pointIn(random, lo, hi)); break;
      case 2: path.conicTo(pointIn(random, lo, hi), pointIn(random, lo, hi), within(random, 0.3f, 2.0f)); break;
      default: path.cubicTo(pointIn(random, lo, hi), pointIn(random, lo, hi), pointIn(random, lo, hi)); break;
    }
  }
}

Matrix matrixOf(std::mt19937& random) {
  return Matrix::translate(within(random, -20, 20), within(random, -20, 20)) * Matrix::rotate(within(random, -30, 30)) *
         Matrix::scale(within(random, 0.5f, 2.0f), within(random, 0.5f, 2.0f));
}

// Paths that stay within the reach, some of their points hundreds of
// thousands of pixels off the canvas, draw exactly as Cairo draws them.
TEST(FixedPointReachTest, PathsWithinReachDrawAsCairoDrawsThem) {
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 random(seed);
    Path path;
    path.setFillRule(random() % 2 ? FillRule::EvenOdd : FillRule::Winding);
    for (int contour = 0; contour < 2; ++contour) {
      path.moveTo(pointIn(random, -10, kSide + 10));
      addSegments(path, random, 4, -10, kSide + 10);
      if (random() % 3 == 0) addSegments(path, random, 1, -4e5f, 4e5f);
      if (random() % 2) path.close();
    }
    const bool stroke = random() % 3 == 0;
    const Paint paint = paintOf(stroke, within(random, 0.5f, 6), random() % 2 ? StrokeJoin::Round : StrokeJoin::Miter);
    const Matrix m = matrixOf(random);
    ASSERT_TRUE(withinFixedPointReach(path, m, stroke ? 100 : 0)) << "seed " << seed;
    const Difference d = compare(drawnByCanvas(path, m, paint), drawnByCairo(path, m, paint));
    EXPECT_EQ(d.pixels, 0) << "seed " << seed << " (largest difference " << d.largest << ")";
  }
}

// A shape that leaves the canvas on its right and comes back, drawn with a
// detour out to `far` device pixels there. The detour covers nothing on the
// canvas, so the canvas shows what it shows with the same detour near by,
// within the reach (Cairo's stroker lays a stroke's outline out a little
// differently with every segment added, so the shape without the detour is
// no reference).
Path detouredShape(std::uint32_t seed, double far, bool closed, float clearance) {
  std::mt19937 random(seed);
  Path out;
  const glm::vec2 start{kSide + clearance + within(random, 0, 10), within(random, 0, kSide)};
  const glm::vec2 end{kSide + clearance + within(random, 0, 10), within(random, 0, kSide)};
  out.setFillRule(random() % 2 ? FillRule::EvenOdd : FillRule::Winding);
  out.moveTo(start);
  addSegments(out, random, 5, -20, kSide + 20);
  out.lineTo(end);
  const float f = float(far);
  out.lineTo({f, end.y});
  out.cubicTo({f * 2, end.y + f}, {f * 3, start.y - f}, {f, start.y});
  out.lineTo(start);
  if (closed) out.close();
  return out;
}

constexpr double kNear = 300;

TEST(FixedPointReachTest, FarDetoursLeaveTheCanvasAsNearOnes) {
  const double fars[] = {5e6, 1e9, 1.1e34 * 16, 1e37};
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
    const double far = fars[seed % 4];
    const bool stroke = seed % 3 == 0;
    const float width = 1 + float(seed % 7);
    // A stroke's detour starts and ends beyond its reach.
    const float clearance = stroke ? width * 4 + 4 : 4;
    const bool closed = !stroke || seed % 2 == 0;
    const Paint paint = paintOf(stroke, width, seed % 2 ? StrokeJoin::Round : StrokeJoin::Miter);
    const Path detoured = detouredShape(seed, far, closed, clearance);
    ASSERT_FALSE(withinFixedPointReach(detoured, Matrix(), 0));
    const Difference d = compare(drawnByCanvas(detoured, Matrix(), paint),
                                 drawnByCanvas(detouredShape(seed, kNear, closed, clearance), Matrix(), paint));
    EXPECT_EQ(d.pixels, 0) << "seed " << seed << " far " << far << " (largest difference " << d.largest << ")";
  }
}

// Under a matrix that magnifies a little shape to a huge one, the part
// on the canvas is drawn: a square under scale 1e30 whose corner sits on the
// canvas fills the canvas to its right and below.
TEST(FixedPointReachTest, AHugeMagnificationDrawsThePartOnTheCanvas) {
  Path square;
  square.addRect({0, 0, 1, 1});
  for (const float scale : {5e6f, 1e9f, 1e30f}) {
    const Matrix m = Matrix::translate(40, 50) * Matrix::scale(scale, scale);
    for (const bool stroke : {false, true}) {
      auto s = Surface::makeRaster(kSide, kSide);
      s->getCanvas()->concat(m);
      s->getCanvas()->drawPath(square, paintOf(stroke, 2.0f / scale, StrokeJoin::Miter));
      Path visible;
      if (stroke) {
        visible.moveTo({kSide + 10, 50});
        visible.lineTo({40, 50});
        visible.lineTo({40, kSide + 10});
      } else {
        visible.addRect({40, 50, kSide + 10, kSide + 10});
      }
      const Difference d = compare(pixelsOf(*s), drawnByCanvas(visible, Matrix(), paintOf(stroke, 2, StrokeJoin::Miter)));
      EXPECT_EQ(d.largest, 0) << "scale " << scale << (stroke ? " stroke" : " fill") << " (" << d.pixels << " pixels)";
    }
  }
}

// The curve of an SVG arc from a visible point to an end point at 1.1e34,
// under the scale of a 16-unit icon drawn 256 pixels large: Cairo 1.16
// crashed on it (its antialiasing rasteriser wrote through a null pointer).
TEST(FixedPointReachTest, AnArcToAFarEndPointDrawsItsVisiblePart) {
  const float far = 1.1111111e34f, half = 5.5555555e33f;
  Path arc;
  arc.moveTo({5.5f, 13.9f});
  arc.lineTo({5.5f, 6});
  arc.lineTo({10.275f, 6});
  arc.conicTo({7.23e25f, -half}, {half, -half}, 0.70710677f);
  arc.conicTo({far, -half}, {far, 5}, 0.70710677f);
  arc.lineTo({far, 3});
  arc.lineTo({3, 3});
  arc.close();
  auto s = Surface::makeRaster(256, 256);
  s->getCanvas()->scale(16, 16);
  s->getCanvas()->drawPath(arc, paintOf(false, 0, StrokeJoin::Miter));
  // The arc leaves (10.275, 6) straight up and comes back from far right
  // down to the line at y = 3, which runs back left: it covers what lies
  // right of its way up and above that line, and left of it the box
  // between y = 3 and 6 (with the triangle the closing line makes below).
  struct Case {
    int x, y;
    bool covered;
  };
  for (const Case c : {Case{200, 32, true}, Case{128, 80, true}, Case{200, 80, false}, Case{32, 160, false},
                       Case{84, 180, true}, Case{100, 180, false}}) {
    EXPECT_EQ(s->peekPixels().getPremulARGB(c.x, c.y) >> 24, c.covered ? 255u : 0u) << c.x << "," << c.y;
  }
}

// A closed curve from (0, 50) through (k, -k) and (-k, k) to (100, 50)
// crosses the canvas as the lines x + y = 50, 25 and 150 whatever k is (x + y
// is 50(1 - t)^3 + 150 t^3 along it), covering 25 < x + y < 50 below y = 50
// and x + y < 150 above it. Cairo flattened the curve onto the wrong side
// from control points 1.6 million pixels off, and halving it in doubles
// lost the 50 and 100 beside 1e20; a scale that is no power of two keeps
// no point exact in floats.
TEST(FixedPointReachTest, AFarCurveCrossesTheCanvasWhereItsPointsPutIt) {
  for (const float k : {1.7e6f, 1e7f, 1e12f, 1e20f, 1e30f}) {
    for (const FillRule rule : {FillRule::EvenOdd, FillRule::Winding}) {
      Path curve;
      curve.setFillRule(rule);
      curve.moveTo({0, 50});
      curve.cubicTo({k, -k}, {-k, k}, {100, 50});
      curve.close();
      auto s = Surface::makeRaster(kSide, kSide);
      s->getCanvas()->scale(0.9f, 0.9f);
      s->getCanvas()->drawPath(curve, paintOf(false, 0, StrokeJoin::Miter));
      struct Case {
        float x, y;  // in the curve's units
        bool covered;
      };
      for (const Case c : {Case{10, 25, true}, Case{5, 10, false}, Case{40, 30, false}, Case{20, 70, true},
                           Case{60, 80, true}, Case{90, 80, false}, Case{44, 4, true}}) {
        const int x = int(c.x * 0.9f), y = int(c.y * 0.9f);
        EXPECT_EQ(s->peekPixels().getPremulARGB(x, y) >> 24, c.covered ? 255u : 0u)
            << "k " << k << " rule " << int(rule) << " at " << c.x << "," << c.y;
      }
    }
  }
}

// Clips, intersecting and difference, of far paths clip as their part
// within the reach. (A difference clip's simplified outline and the
// rectangle around it depend a little on how far the detour goes, so the
// near one goes about as far as the box the far one is cut to.)
TEST(FixedPointReachTest, FarClipPathsClipAsNearOnes) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    for (const ClipOp op : {ClipOp::Intersect, ClipOp::Difference}) {
      auto clipped = [&](double far) {
        auto s = Surface::makeRaster(kSide, kSide);
        s->getCanvas()->clipPath(detouredShape(seed, far, true, 4), op, true);
        s->getCanvas()->drawPaint(Paint(kInk));
        return pixelsOf(*s);
      };
      const Difference d = compare(clipped(seed % 2 ? 1e9 : 1e36), clipped(kFixedPointReach * 0.4));
      // Cairo puts a clip's edges down a little differently with the
      // extents of what it clips to: a few pixels may differ a little.
      EXPECT_LE(d.largest, 12) << "seed " << seed << " op " << int(op);
      EXPECT_LE(d.pixels, 12) << "seed " << seed << " op " << int(op);
    }
  }
}

// A dashed stroke from far off the canvas keeps its dashes where they fall
// from its start (Cairo, which dashes strokes, would start the pattern anew
// where the cut path enters the box).
TEST(FixedPointReachTest, AFarDashedStrokeKeepsItsDashesInPlace) {
  const std::vector<float> intervals{1000, 1000};
  auto dashed = [&](float from) {
    Path line;
    line.moveTo({from, kSide / 2.0f});
    line.lineTo({kSide + 20.0f, kSide / 2.0f});
    Paint paint = paintOf(true, 4, StrokeJoin::Miter);
    paint.setStrokeCap(StrokeCap::Butt);
    paint.setPathEffect(DashPathEffect::make(intervals, 0));
    return drawnByCanvas(line, Matrix(), paint);
  };
  // Both a whole number of periods before x = 48, where a dash starts.
  const Pixels far = dashed(48 - 4.5e6f), near = dashed(48 - 2000);
  EXPECT_EQ(near[std::size_t(kSide / 2 * kSide + 40)] >> 24, 0u);
  EXPECT_EQ(near[std::size_t(kSide / 2 * kSide + 60)] >> 24, 255u);
  const Difference d = compare(far, near);
  EXPECT_EQ(d.pixels, 0) << "largest difference " << d.largest;
}

// A stroke too wide for the box its path is cut to is drawn as the area
// it covers: its ends are where its caps put them, and what it passes by
// stays clear.
TEST(FixedPointReachTest, AStrokeTooWideForTheBoxDrawsTheAreaItCovers) {
  struct Case {
    const char* name;
    glm::vec2 from, to;
    bool closed;
    float width;
    StrokeCap cap;
    int coveredFrom;  // the first covered column, kSide for none
  } cases[] = {
      {"square caps reach back past the start", {10, 10}, {1e9f, 10}, false, 1.2e6f, StrokeCap::Square, 0},
      {"butt caps end where it starts", {50, 10}, {1e9f, 10}, false, 1.2e7f, StrokeCap::Butt, 50},
      {"round caps reach back past the start", {50, 10}, {1e9f, 10}, false, 1.2e7f, StrokeCap::Round, 0},
      {"a closed rectangle", {10, 10}, {90, 40}, true, 1e30f, StrokeCap::Butt, 0},
      {"far off the canvas", {1e7f, 1e7f}, {2e7f, 1e7f}, false, 2e6f, StrokeCap::Butt, kSide},
  };
  for (const Case& c : cases) {
    Path path;
    path.moveTo(c.from);
    if (c.closed) {
      path.addRect({c.from.x, c.from.y, c.to.x, c.to.y});
    } else {
      path.lineTo(c.to);
    }
    Paint paint = paintOf(true, c.width, StrokeJoin::Miter);
    paint.setStrokeCap(c.cap);
    const Pixels drawn = drawnByCanvas(path, Matrix(), paint);
    int wrong = -1;  // the first column of the middle row not as it should be
    for (int x = kSide - 1; x >= 0; --x) {
      if ((drawn[std::size_t(kSide / 2 * kSide + x)] >> 24) != (x >= c.coveredFrom ? 255u : 0u)) wrong = x;
    }
    EXPECT_EQ(wrong, -1) << c.name;
  }
}

}  // namespace
}  // namespace qor::gfx::cairo_draw::fixed_point_reach_test
