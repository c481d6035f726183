/*
 * Checks that a glyph run's cheap ink test gives the same answer as building the whole union of
 * outlines. A stub outline source decides ink by glyph id and counts its calls, which lets random
 * runs compare the two answers and a fixed run bound the work done. The last case needs no glyphs
 * and sets the union directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {
namespace {

// Glyphs with an even id have a square outline, odd ones none; counts the
// outlines asked for.
class SquareOutlines final : public GlyphOutlines {
 public:
  Path outline(std::uint32_t glyph) const override {
    ++asked;
    Path path;
    if (glyph % 2 == 0) path.addRect(Rect{0.0f, -10.0f, 8.0f, 0.0f});
    return path;
  }
  // Mutable because outline() is const, yet has to count its calls.
  mutable int asked = 0;
};

TEST(GlyphRunInk, AgreesWithTheUnionOfTheOutlines) {
  // The fixed seed repeats the same runs, so a reported round can be reproduced.
  std::mt19937 random(20261229);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 7, so runs without glyphs are compared too.
    const std::size_t count = random() % 8;
    std::vector<std::uint32_t> glyphs(count);
    std::vector<glm::vec2> positions(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Mostly blank glyphs, so that runs without ink come up often.
      glyphs[i] = random() % 5 == 0 ? 2 * (random() % 50) : 2 * (random() % 50) + 1;
      positions[i] = {float(i) * 9.0f, 0.0f};
    }
    const SquareOutlines outlines;
    GlyphRun run;
    run.glyphs = glyphs;
    run.positions = positions;
    run.glyphOutlines = &outlines;
    EXPECT_EQ(run.hasInk(), !run.outlinePath().isEmpty()) << "round " << round;
  }
}

TEST(GlyphRunInk, AsksTheGlyphsOnlyUpToTheFirstWithInk) {
  const std::vector<std::uint32_t> glyphs{1, 3, 4, 6, 8};
  const std::vector<glm::vec2> positions(glyphs.size());
  const SquareOutlines outlines;
  GlyphRun run;
  run.glyphs = glyphs;
  run.positions = positions;
  run.glyphOutlines = &outlines;
  EXPECT_TRUE(run.hasInk());
  // Glyphs 1 and 3 are blank and 4 has ink, so 6 and 8 are not asked.
  EXPECT_EQ(outlines.asked, 3);
}

TEST(GlyphRunInk, TheRunsUnionDecides) {
  const Path empty;
  Path square;
  square.addRect(Rect{0.0f, 0.0f, 1.0f, 1.0f});
  GlyphRun run;
  EXPECT_FALSE(run.hasInk());
  // A union that is set but empty still means no ink.
  run.outlines = &empty;
  EXPECT_FALSE(run.hasInk());
  run.outlines = &square;
  EXPECT_TRUE(run.hasInk());
}

}  // namespace
}  // namespace qor::gfx
