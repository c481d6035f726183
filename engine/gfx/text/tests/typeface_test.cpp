/*
 * Checks typeface loading, glyph outlines, text layout and variation clones against two fonts
 * installed on the machine, one static and one variable. Each test reads its file into shared
 * bytes, builds a typeface from them and compares outlines, advances or axis positions with
 * expected values. A missing font makes the test fail at its first assertion instead of skipping
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/text/typeface.h"

namespace qor::gfx {
namespace {

std::shared_ptr<const std::vector<std::uint8_t>> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // Read in one call: a stream iterator's copy costs this build a call a byte.
  std::vector<std::uint8_t> bytes(std::size_t(std::filesystem::file_size(path)));
  // A read that comes up short is not an error here: the buffer is cut to the count really read.
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

constexpr const char* kStatic = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kVariable = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

// Simplifying first keeps overlapping contours from being counted twice. The signed areas are
// summed before the absolute value is taken, so a hole wound against its outer contour subtracts,
// and the overall winding direction does not matter.
double areaOf(const Path& p) {
  auto s = simplifyPath(p);
  double a = 0;
  for (const auto& poly : flattenPath(*s, 0.01f)) a += signedArea(poly);
  return std::abs(a);
}

TEST(TypefaceTest, OutlinesAdvancesAndBadBytes) {
  auto bytes = readFile(kStatic);
  ASSERT_TRUE(bytes) << "the font packages of scripts/setup.sh are missing";
  auto face = Typeface::makeFromData(bytes);
  ASSERT_TRUE(face);
  bytes.reset();  // the typeface keeps the bytes
  EXPECT_EQ(face->familyName(), "DejaVu Sans");
  EXPECT_TRUE(face->axes().empty());
  const std::uint16_t h = face->glyphForChar(U'H');
  ASSERT_NE(h, 0);
  const Path path = face->glyphPath(h, 100);
  const Rect b = path.bounds();
  // Capital letters stand on the baseline and rise above it (y down).
  EXPECT_NEAR(b.bottom, 0, 0.01);
  // At 100 pixels per em this reads as a percentage: the H is 72.9% of the em tall, negative
  // because up is negative.
  EXPECT_NEAR(b.top, -72.9, 0.5);
  EXPECT_GT(face->glyphAdvance(h, 100), 70);
  EXPECT_EQ(face->glyphForChar(U'\U0010FFFD'), 0);
  EXPECT_TRUE(face->glyphPath(h, 0).isEmpty());
  EXPECT_EQ(face->makeClone(std::vector<VariationCoordinate>{{fontTag('w', 'g', 'h', 't'), 700}}), nullptr);
  // The parentheses make 100 bytes of value 7, not a two-element list.
  EXPECT_EQ(Typeface::makeFromData(std::make_shared<const std::vector<std::uint8_t>>(100, 7)), nullptr);
  EXPECT_EQ(Typeface::makeFromData(nullptr), nullptr);
  // Text: glyphs laid out by their advances at subpixel positions.
  const Font font(face, 20);
  const Path text = font.textPath(U"HH", {10.25f, 30});
  // The fractional origin must survive: rounding the pen to whole pixels would shift the left edge
  // by 0.25 and fail.
  EXPECT_NEAR(text.bounds().left, 10.25f + face->glyphPath(h, 20).bounds().left, 1e-3);
  EXPECT_NEAR(font.measure(U"HH"), 2 * face->glyphAdvance(h, 20), 1e-4);
}

TEST(TypefaceTest, VariationsByDesignPosition) {
  auto bytes = readFile(kVariable);
  ASSERT_TRUE(bytes) << "the font packages of scripts/setup.sh are missing";
  auto face = Typeface::makeFromData(bytes);
  ASSERT_TRUE(face);
  const std::uint32_t wght = fontTag('w', 'g', 'h', 't');
  const auto axis = std::find_if(face->axes().begin(), face->axes().end(), [&](const VariationAxis& a) { return a.tag == wght; });
  ASSERT_NE(axis, face->axes().end());
  auto bold = face->makeClone(std::vector<VariationCoordinate>{{wght, 700}});
  // The made-up second tag matches no axis and must not make the clone fail.
  auto thin = face->makeClone(std::vector<VariationCoordinate>{{wght, 100}, {fontTag('x', 'x', 'x', 'x'), 3}});
  ASSERT_TRUE(bold && thin);
  auto valueOf = [&](const Typeface& t) {
    for (const auto& c : t.position())
      if (c.axis == wght) return c.value;
    // No weight asked for here is negative, so a missing axis fails the comparisons below.
    return -1.0f;
  };
  EXPECT_EQ(valueOf(*bold), 700);
  EXPECT_EQ(valueOf(*thin), 100);
  // Heavier weights fill more of the em.
  const std::uint16_t o = face->glyphForChar(U'O');
  EXPECT_GT(areaOf(bold->glyphPath(o, 100)), areaOf(thin->glyphPath(o, 100)) * 1.5);
  // Values outside the axis are clamped to it.
  auto heavy = face->makeClone(std::vector<VariationCoordinate>{{wght, 5000}});
  EXPECT_EQ(valueOf(*heavy), axis->maximum);
}

}  // namespace
}  // namespace qor::gfx
