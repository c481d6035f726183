// A segment of animated text opens the canvas state its look needs (transform,
// clip, opacity and blur layer) and closes it, drawing its swipe block over
// the glyphs outside the opacity layer.
#include "engine/text/text_run_segments.h"

#include <gtest/gtest.h>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::text {
namespace {

TEST(TextRunSegments, ASegmentDrawsWithItsLookAndRestoresTheCanvas) {
  auto surface = gfx::Surface::makeRaster(20, 10);
  gfx::Canvas& canvas = *surface->getCanvas();
  const int before = canvas.getSaveCount();

  // A plain look leaves the canvas alone.
  const TextSegmentScope plain = beginTextSegment(canvas, {});
  EXPECT_EQ(canvas.getSaveCount(), before);
  endTextSegment(canvas, {}, plain, {0, 0, 0, 1});
  EXPECT_EQ(canvas.getSaveCount(), before);

  // Moved right by 10, half transparent, clipped to its left half, with a
  // swipe block in the text's colour over its top half.
  TextSegmentLook look;
  look.transform = gfx::Matrix::translate(10.0f, 0.0f);
  look.opacity = 0.5f;
  look.clip = gfx::Rect{0.0f, 0.0f, 5.0f, 10.0f};
  look.swipe = TextSegmentLook::Swipe{gfx::Rect{0.0f, 0.0f, 10.0f, 5.0f}, std::nullopt};
  const TextSegmentScope scope = beginTextSegment(canvas, look);
  canvas.drawRect(gfx::Rect{0.0f, 0.0f, 10.0f, 10.0f}, gfx::Paint(gfx::Color4f{0, 0, 1, 1}));  // the "glyphs"
  endTextSegment(canvas, look, scope, gfx::Color4f{1, 0, 0, 1});
  EXPECT_EQ(canvas.getSaveCount(), before);

  const gfx::Pixmap pixels = surface->peekPixels();
  EXPECT_EQ(pixels.getColor(2, 7).a, 0.0f);   // not moved there
  EXPECT_NEAR(pixels.getColor(12, 7).a, 0.5f, 0.01f);  // half transparent glyphs
  EXPECT_NEAR(pixels.getColor(12, 7).b, 1.0f, 0.01f);
  EXPECT_EQ(pixels.getColor(17, 7).a, 0.0f);  // clipped
  EXPECT_NEAR(pixels.getColor(12, 2).a, 1.0f, 0.01f);  // the swipe block, opaque, in the text's colour
  EXPECT_NEAR(pixels.getColor(12, 2).r, 1.0f, 0.01f);
  EXPECT_EQ(pixels.getColor(17, 2).a, 0.0f);  // the swipe block is clipped too
}

}  // namespace
}  // namespace qor::text
