/*
 * Checks the parser and the writer of SVG path data against each other and against paths built by
 * hand. The parsing tests compare parsed text with expected calls on Path, with equivalent text,
 * or with the circle an arc should follow. The writing tests go from a Path to text and back,
 * expecting exact equality for lines and polynomial curves and closeness within a tolerance for
 * conics, which travel as arcs. parseOk and forEachConic carry most of the tests: the first turns
 * text into a Path, the second hands out its conics for sampling.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/path.h"

namespace qor::gfx {
namespace {

using V = PathVerb;

// A failed parse is recorded as a test failure without stopping the caller, which goes on with an
// empty path. Two texts that both fail would thus compare equal, but the test still fails.
Path parseOk(std::string_view text) {
  auto parsed = parseSvgPathData(text);
  EXPECT_TRUE(parsed.hasValue()) << text;
  return parsed.hasValue() ? *parsed : Path();
}

// Evaluates the rational quadratic: the control point is weighted by w, and the sum is divided by
// the sum of the weights. At t = 0 this is p0 and at t = 1 it is p2, whatever w is. With w = 1 the
// divisor is 1 and a plain quadratic curve remains. Doubles keep the rounding well below the
// tolerances used by the callers.
glm::dvec2 conicAt(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, float w, double t) {
  const double u = 1 - t;
  return (u * u * glm::dvec2(p0) + 2.0 * w * u * t * glm::dvec2(p1) + t * t * glm::dvec2(p2)) /
         (u * u + 2.0 * w * u * t + t * t);
}

// Calls f(from, control, end, weight) for each conic of the path.
void forEachConic(const Path& p, const std::function<void(glm::vec2, glm::vec2, glm::vec2, float)>& f) {
  // The verbs, points and weights are separate arrays, so both indices must advance by what each
  // verb stores: one point for a move or line, two for a quadratic or conic, three for a cubic,
  // and a weight for conics alone. A wrong step for one verb would shift the points of the rest.
  std::size_t pi = 0, wi = 0;
  glm::vec2 last{};
  for (auto v : p.verbs()) {
    switch (v) {
      case V::Move:
      case V::Line:
        last = p.points()[pi++];
        break;
      case V::Quad:
        last = p.points()[pi + 1];
        pi += 2;
        break;
      case V::Conic:
        f(last, p.points()[pi], p.points()[pi + 1], p.conicWeights()[wi++]);
        last = p.points()[pi + 1];
        pi += 2;
        break;
      case V::Cubic:
        last = p.points()[pi + 2];
        pi += 3;
        break;
      // A close stores no points and leaves last unchanged. A conic after it starts in the right
      // place only if a move comes between them.
      case V::Close:
        break;
    }
  }
}

TEST(SvgPathParseTest, ReadsValidData) {
  struct Case {
    const char* text;
    // Builds the expected path through the public calls, so a row compares verbs and coordinates
    // and not text.
    std::function<void(Path&)> build;
  };
  const Case cases[] = {
      {"", [](Path&) {}},
      {" \t\r\n\f", [](Path&) {}},
      {"M10 20L30 40", [](Path& p) { p.moveTo({10, 20}); p.lineTo({30, 40}); }},
      {"M1-2", [](Path& p) { p.moveTo({1, -2}); }},
      {"M.5.5L1e2-1E-1", [](Path& p) { p.moveTo({0.5f, 0.5f}); p.lineTo({100, -0.1f}); }},
      {"M+1 +2e+1", [](Path& p) { p.moveTo({1, 20}); }},
      {"M-3.4028235e38 3.4028235e38",
       [](Path& p) { p.moveTo({-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}); }},
      {"M1e-400-0.00001e-999999999999", [](Path& p) { p.moveTo({0, 0}); }},  // below any precision: zero
      {"M1..2", [](Path& p) { p.moveTo({1, 0.2f}); }},
      {"M1.5e3.5", [](Path& p) { p.moveTo({1500, 0.5f}); }},
      {"M 1 , 2 , 3 , 4", [](Path& p) { p.moveTo({1, 2}); p.lineTo({3, 4}); }},
      {"M0,0 10,10 20,0", [](Path& p) { p.moveTo({0, 0}); p.lineTo({10, 10}); p.lineTo({20, 0}); }},
      {"m1 1 10 10 10 0", [](Path& p) { p.moveTo({1, 1}); p.lineTo({11, 11}); p.lineTo({21, 11}); }},
      {"M0 0H10V10h-5v-5z",
       [](Path& p) {
         p.moveTo({0, 0});
         p.lineTo({10, 0});
         p.lineTo({10, 10});
         p.lineTo({5, 10});
         p.lineTo({5, 5});
         p.close();
       }},
      {"M0 0H1 2 3", [](Path& p) { p.moveTo({0, 0}); p.lineTo({1, 0}); p.lineTo({2, 0}); p.lineTo({3, 0}); }},
      {"M0 0C1 2 3 4 5 6S9 10 11 12",
       [](Path& p) {
         // S mirrors only the second control point of the curve before: 2 * (5, 6) - (3, 4) = (7,
         // 8).
         p.moveTo({0, 0});
         p.cubicTo({1, 2}, {3, 4}, {5, 6});
         p.cubicTo({7, 8}, {9, 10}, {11, 12});  // reflected second control point
       }},
      {"M0 0S1 1 2 2", [](Path& p) { p.moveTo({0, 0}); p.cubicTo({0, 0}, {1, 1}, {2, 2}); }},
      {"M0 0Q5 10 10 0T20 0t10 0",
       [](Path& p) {
         // T mirrors the previous control point about the current point. (5, 10) about (10, 0)
         // gives (15, -10), and that about (20, 0) gives (25, 10). After a line there is nothing
         // to mirror, so the current point itself is the control point, as the L5 5T10 0 row
         // shows.
         p.moveTo({0, 0});
         p.quadTo({5, 10}, {10, 0});
         p.quadTo({15, -10}, {20, 0});
         p.quadTo({25, 10}, {30, 0});
       }},
      {"M0 0L5 5T10 0", [](Path& p) { p.moveTo({0, 0}); p.lineTo({5, 5}); p.quadTo({5, 5}, {10, 0}); }},
      {"M10 10L20 10Zl5 5",
       [](Path& p) {
         p.moveTo({10, 10});
         p.lineTo({20, 10});
         p.close();
         p.lineTo({15, 15});  // relative to the closed contour's start
       }},
      {"M0 0zz", [](Path& p) { p.moveTo({0, 0}); p.close(); }},
      {"M0 0A0 5 0 0 1 10 10", [](Path& p) { p.moveTo({0, 0}); p.lineTo({10, 10}); }},  // zero radius
      {"M5 5A10 10 0 0 1 5 5", [](Path& p) { p.moveTo({5, 5}); }},                    // arc to itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Path expected;
    c.build(expected);
    EXPECT_EQ(parseOk(c.text), expected);
  }
}

TEST(SvgPathParseTest, RefusesInvalidDataWhole) {
  // Each text breaks one rule, and most begin with a valid move. The parser must refuse the whole
  // text and not return the part before the mistake.
  const char* texts[] = {
      "L0 0",            // must start with a move
      "0 0",
      "M",
      "M0",
      "M0 0 L",
      "M0 0 1",          // odd number of coordinates
      "M0,,0",
      "M,0 0",
      "M0 0,",
      "M0 0,L1 1",
      "M0 0 X1 1",
      "M0 0 Z1 1",       // close takes no numbers
      "M0 0 e5",
      "M1e 0",           // exponent without digits
      "M1e+ 0",
      "M. 0",
      "M- 0",
      "M0 0 #",
      "M0 0\x01",
      "Mnan 0",
      "Minf 0",
      "M0 0Linfinity 0",
      "M1e39 0",          // beyond single precision
      "M-4e38 0",
      "M3.4028236e38 0",  // would round to infinity
      "M1e400 0",
      "M0 0L0.0001e99999999999999999 0",
      "M3e38 0l3e38 0",   // the sum is beyond single precision
      "M0 0A1 1 0 2 0 1 1",  // flags are 0 or 1
      "M0 0A1 1 0 0 0 1",
      "M0 0A1 1 0 -0 0 1 1",
      "M0 0Q1 1",
      "M0 0C1 1 2 2",
      "M0 0 L 1 2 3",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto parsed = parseSvgPathData(text);
    // The error may be read only once the parse is known to have failed, so this check ends the
    // test instead of letting it go on.
    ASSERT_FALSE(parsed.hasValue());
    EXPECT_EQ(parsed.error().id(), "BLOCK.SVG_PATH_PARSE_FAILED");
  }
}

TEST(SvgPathParseTest, RelativeEqualsAbsolute) {
  struct Pair {
    const char* relative;
    const char* absolute;
  };
  // The pairs pin down the point that relative numbers start from. In the one with two contours,
  // the close returns to (1, 1), so the next m1 1 lands on (2, 2) and not on (4, 4).
  const Pair pairs[] = {
      {"m10 10l5 5h5v-10", "M10 10L15 15H20V5"},
      {"M10 10c1 2 3 4 5 6s1 1 2 2", "M10 10C11 12 13 14 15 16S16 17 17 18"},
      {"M10 10q5 10 10 0t10 0", "M10 10Q15 20 20 10T30 10"},
      {"m10 10a5 5 0 0 1 10 0", "M10 10A5 5 0 0 1 20 10"},
      {"m1 1 2 2z m1 1 l1 0", "M1 1L3 3ZM2 2L3 2"},
      {"M0 0zl3 3", "M0 0ZL3 3"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.relative);
    EXPECT_EQ(parseOk(p.relative), parseOk(p.absolute));
  }
}

TEST(SvgPathParseTest, ArcFlagsNeedNoSeparators) {
  // A flag is a single character, so 0110 reads as flag 0, flag 1 and then the number 10.
  EXPECT_EQ(parseOk("M0 0a10 10 0 0110 10"), parseOk("M0 0a10 10 0 0 1 10 10"));
  EXPECT_EQ(parseOk("M0 0A10,10,0,1,0,10,10"), parseOk("M0 0A10 10 0 1 0 10 10"));
}

TEST(SvgPathParseTest, ArcsBecomeConicsOnTheEllipse) {
  struct Case {
    const char* text;
    glm::dvec2 centre;
    double radius;
    // The number of conics expected, with a quarter turn at most for each: two for a half circle,
    // three for three quarters, one for a quarter.
    int segments;
    glm::vec2 end;
  };
  const Case cases[] = {
      // Half circles; the sweep flag picks the side.
      {"M0 0A10 10 0 0 1 20 0", {10, 0}, 10, 2, {20, 0}},
      {"M0 0A10 10 0 0 0 20 0", {10, 0}, 10, 2, {20, 0}},
      // Radii too small for the end points grow until they fit.
      {"M0 0A1 1 0 0 1 20 0", {10, 0}, 10, 2, {20, 0}},
      // Three quarters of the circle round (10, 10): large arc, positive sweep.
      {"M20 10A10 10 0 1 1 10 0", {10, 10}, 10, 3, {10, 0}},
      // The small arc between the same points.
      {"M20 10A10 10 0 0 0 10 0", {10, 10}, 10, 1, {10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Path p = parseOk(c.text);
    int segments = 0;
    forEachConic(p, [&](glm::vec2 a, glm::vec2 b, glm::vec2 e, float w) {
      ++segments;
      // The conic for a circular arc has the cosine of half its angle as weight. A quarter turn
      // gives cos 45°, the square root of 0.5; a smaller weight would mean a longer arc, and 1 is
      // approached as the arc shrinks.
      EXPECT_GE(w, std::sqrt(0.5f) - 1e-6f);
      EXPECT_LE(w, 1.0f);
      // Steps of 0.125 are exact in binary, so t reaches 1.0 without rounding and both ends are
      // among the nine samples.
      for (double t = 0; t <= 1.0; t += 0.125) {
        EXPECT_NEAR(glm::length(conicAt(a, b, e, w, t) - c.centre), c.radius, 1e-4);
      }
    });
    EXPECT_EQ(segments, c.segments);
    EXPECT_EQ(p.points().back(), c.end);  // the end point is exact
  }
  // Positive sweep runs with growing angles, which is through negative y
  // here (y points down); the other flag through positive y.
  const auto expectNear = [](Rect a, Rect b) {
    EXPECT_NEAR(a.left, b.left, 1e-4);
    EXPECT_NEAR(a.top, b.top, 1e-4);
    EXPECT_NEAR(a.right, b.right, 1e-4);
    EXPECT_NEAR(a.bottom, b.bottom, 1e-4);
  };
  // Both arcs join the same points with the same centre, so only the side differs: the top is at
  // -10 for one, and the bottom at 10 for the other.
  expectNear(parseOk("M0 0A10 10 0 0 1 20 0").bounds(), Rect{0, -10, 20, 0});
  expectNear(parseOk("M0 0A10 10 0 0 0 20 0").bounds(), Rect{0, 0, 20, 10});
}

TEST(SvgPathParseTest, RotatedEllipticArcKeepsItsEndPoints) {
  // The second arc returns to the start with the same radii and rotation, so both end points are
  // known without working out the rotated centre.
  const Path p = parseOk("M0 0A20 10 30 1 1 30 10A20 10 30 0 0 0 0Z");
  std::vector<glm::vec2> ends;
  forEachConic(p, [&](glm::vec2, glm::vec2, glm::vec2 e, float) { ends.push_back(e); });
  // Also guards the back() below, which needs at least one conic.
  ASSERT_GE(ends.size(), 3u);
  EXPECT_EQ(ends.back(), glm::vec2(0, 0));
  // The first arc ends at (30, 10) exactly, whatever its segment count.
  bool reached = false;
  for (auto e : ends) reached = reached || e == glm::vec2(30, 10);
  EXPECT_TRUE(reached);

  // Two half ellipses make the whole ellipse of the box they span.
  const Rect b = parseOk("M0 50A100 50 0 0 1 200 50A100 50 0 0 1 0 50Z").bounds();
  // Radii 100 and 50 about the centre (100, 50) reach from 0 to 200 across and from 0 to 100 down.
  EXPECT_NEAR(b.left, 0, 1e-4);
  EXPECT_NEAR(b.top, 0, 1e-4);
  EXPECT_NEAR(b.right, 200, 1e-4);
  EXPECT_NEAR(b.bottom, 100, 1e-4);
}

TEST(SvgPathWriteTest, WritesCompactAbsoluteData) {
  Path p;
  // Negative numbers follow these points on purpose: a minus sign already separates two numbers,
  // so the writer leaves out the space, as in 5-6 and 1e+20-3-4. The conic after the close needs
  // an explicit M0 0 in the text, the start of the closed contour.
  p.moveTo({0, 0});
  p.lineTo({-1.5f, 2});
  p.quadTo({3, 4}, {5, -6});
  p.cubicTo({0.1f, 1e20f}, {-3, -4}, {5, 6});
  p.close();
  p.conicTo({1, 1}, {2, 2}, 1.0f);  // weight 1: a quadratic curve
  EXPECT_EQ(toSvgPathData(p), "M0 0L-1.5 2Q3 4 5-6C0.1 1e+20-3-4 5 6ZM0 0Q1 1 2 2");
  EXPECT_EQ(toSvgPathData(Path()), "");
}

TEST(SvgPathWriteTest, LinesAndCurvesRoundTripExactly) {
  // The values include ones that six digits would not restore, such as 0.33333334, and the
  // extremes of single precision. Relative and shorthand commands come back as absolute ones, so
  // the paths are compared and not the original text.
  const char* texts[] = {
      "M0 0L10 0L10 10Z",
      "M0.1 0.2C0.3 0.4 1e-7 -3.4028235e38 7 8Q-0.5 -0.25 1 1ZL5 5",
      "m1 1 2 2 3 3s4 4 5 5t1 1h3v4z",
      "M1 1M2 2M3 3",
      "M0 0L0.33333334 0.6666667",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Path p = parseOk(text);
    const std::string written = toSvgPathData(p);
    EXPECT_EQ(parseOk(written), p) << written;
    // Writing must also settle after one pass: the text of the path read back is the same text
    // again.
    EXPECT_EQ(toSvgPathData(parseOk(written)), written);
  }
}

TEST(SvgPathWriteTest, EllipticConicsRoundTripAsArcs) {
  Path shapes;
  shapes.addOval({0, 0, 200, 100});
  shapes.addRoundRect({10, 10, 110, 60}, 12, 7, PathDirection::CounterClockwise);
  // glm takes the matrix column by column: a rotation with cosine 0.8 and sine 0.6, then the shift
  // (5, 7). The ovals' axes are no longer level, so the arcs need their rotation number.
  shapes.transform(glm::mat3(0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 5, 7, 1));  // rotated
  shapes.moveTo({0, 0});
  // The weight is the cosine of half the turn in the ellipse's own parameter, so 0.3 means about
  // 145 degrees.
  shapes.conicTo({50, 0}, {50, 50}, 0.3f);  // wider than a quarter turn

  const std::string written = toSvgPathData(shapes);
  // No Q or C in the text means that each conic was written as an arc and none was approximated.
  EXPECT_EQ(written.find_first_of("QC"), std::string::npos) << written;
  const Path back = parseOk(written);

  // The same curves: same end points and the same shape sampled along them.
  std::vector<std::array<glm::vec2, 3>> before, after;
  std::vector<float> wb, wa;
  forEachConic(shapes, [&](glm::vec2 a, glm::vec2 b, glm::vec2 e, float w) { before.push_back({a, b, e}); wb.push_back(w); });
  forEachConic(back, [&](glm::vec2 a, glm::vec2 b, glm::vec2 e, float w) { after.push_back({a, b, e}); wa.push_back(w); });
  // The 0.3 conic spans more than a quarter turn and comes back as two.
  ASSERT_EQ(after.size(), before.size() + 1);
  // Leaves out the last conic, which has no single counterpart. The others match one to one, with
  // exact end points, since those are written as they are, and control points within a tolerance,
  // since those are worked out again from the arc.
  for (std::size_t i = 0; i + 1 < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i][2], before[i][2]);
    EXPECT_NEAR(glm::length(after[i][1] - before[i][1]), 0.0f, 2e-3f);
    EXPECT_NEAR(wa[i], wb[i], 1e-5f);
  }
  const auto& last = before.back();
  // The split falls at the parameter's middle, so the first half must end where the original conic
  // is at t = 0.5.
  const glm::dvec2 mid = conicAt(last[0], last[1], last[2], wb.back(), 0.5);
  const auto& firstHalf = after[after.size() - 2];
  EXPECT_NEAR(glm::length(glm::dvec2(firstHalf[2]) - mid), 0.0, 1e-3);
  EXPECT_EQ(after.back()[2], last[2]);
}

TEST(SvgPathWriteTest, HyperbolicConicIsApproximatedByACubic) {
  Path p;
  p.moveTo({0, 0});
  // With a weight above 1 the curve is part of a hyperbola, which no elliptical arc can follow.
  p.conicTo({10, 10}, {20, 0}, 3.0f);
  const std::string written = toSvgPathData(p);
  ASSERT_EQ(written.rfind("M0 0C", 0), 0u) << written;
  const Path back = parseOk(written);
  EXPECT_EQ(back.points().back(), glm::vec2(20, 0));
  // Same tangent directions at both ends.
  EXPECT_FLOAT_EQ(back.points()[1].x, back.points()[1].y);
  // Points 1 and 2 are the cubic's control points. The start tangent aims from (0, 0) at (10, 10),
  // so x equals y; the end tangent aims from (20, 0) at the same point, so x - 20 equals -y.
  EXPECT_NEAR(back.points()[2].x - 20, -back.points()[2].y, 1e-5);
}

// Random text over the path-data alphabet must never crash or read out of
// bounds, and whatever parses must write text that parses again.
TEST(SvgPathParseTest, SurvivesRandomText) {
  // 0 and 1 occur twice, which makes them likelier, as arc flags need them.
  const std::string alphabet = "MmLlHhVvCcSsQqTtAaZz0123456789.-+eE ,\t01";
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  int parsed = 0;
  for (int n = 0; n < 20000; ++n) {
    // Text must start with a move to parse, so half of the texts are given one.
    std::string text = n % 2 == 0 ? "M" : "";
    const int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    const auto result = parseSvgPathData(text);
    if (!result.hasValue()) continue;
    ++parsed;
    const auto again = parseSvgPathData(toSvgPathData(*result));
    ASSERT_TRUE(again.hasValue()) << text << " -> " << toSvgPathData(*result);
  }
  // Without this the test would pass even if the parser refused everything.
  EXPECT_GT(parsed, 0);
}

TEST(SvgPathParseTest, LongInputIsReadWithoutLimits) {
  std::string text = "M0 0";
  for (int i = 0; i < 100000; ++i) text += "l1 1";
  const Path p = parseOk(text);
  // One move and 100000 lines. The coordinates are whole numbers below 2^24, which single
  // precision holds exactly, so the sums can be compared for equality.
  EXPECT_EQ(p.verbs().size(), 100001u);
  EXPECT_EQ(p.points().back(), glm::vec2(100000, 100000));
}

}  // namespace
}  // namespace qor::gfx
