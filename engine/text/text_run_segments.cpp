/*
 * Brackets the drawing of a text segment with the canvas state its look needs. The opening call
 * saves the canvas, applies transform and clip, and adds a layer for opacity or blur; the closing
 * call unwinds these in reverse, using the save counts in the returned scope. Pass both calls the
 * same look.
 */
#include "engine/text/text_run_segments.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/effects/blur_image_filter.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"

namespace qor::text {

namespace {

bool segmentIsBlurred(const TextSegmentLook& look) { return std::isfinite(look.blurSigma) && look.blurSigma > 0.0f; }

}  // namespace

// A blur spreads colour beyond the glyphs, so bounds around them would cut it off.
bool textSegmentLayerIsBounded(const TextSegmentLook& look) { return look.opacity && !segmentIsBlurred(look); }

TextSegmentScope beginTextSegment(gfx::Canvas& canvas, const TextSegmentLook& look, const gfx::Rect* layerBounds) {
  TextSegmentScope scope;
  const bool blurred = segmentIsBlurred(look);
  // A plain segment (all text that is not animated) leaves the canvas as it is.
  if (look.transform.isIdentity() && !look.clip && !look.opacity && !blurred && !look.swipe) return scope;
  scope.saveCount = canvas.save();
  canvas.concat(look.transform);
  if (look.clip) canvas.clipRect(*look.clip, gfx::ClipOp::Intersect, true);
  if (look.opacity || blurred) {
    gfx::Paint layer;
    if (look.opacity) {
      // std::clamp lets NaN through, so it is mapped to 0 first. An opacity of 0.5 gives 127.5,
      // rounded to 128.
      const float a = std::isnan(*look.opacity) ? 0.0f : std::clamp(*look.opacity, 0.0f, 1.0f);
      layer.setAlpha(static_cast<std::uint8_t>(std::lround(a * 255.0f)));
    }
    if (blurred) layer.setImageFilter(gfx::BlurImageFilter::make(look.blurSigma, look.blurSigma, gfx::TileMode::Clamp));
    // Taken before the layer opens, so restoring to it closes the layer alone and keeps the
    // transform and clip for the swipe block.
    scope.layerSaveCount = canvas.getSaveCount();
    canvas.saveLayer(textSegmentLayerIsBounded(look) ? layerBounds : nullptr, &layer);
  }
  return scope;
}

void endTextSegment(gfx::Canvas& canvas, const TextSegmentLook& look, const TextSegmentScope& scope,
                  const gfx::Color4f& textColor) {
  if (scope.layerSaveCount >= 0) canvas.restoreToCount(scope.layerSaveCount);
  if (look.swipe) {
    gfx::Paint paint(look.swipe->color ? *look.swipe->color : textColor);
    paint.setAntiAlias(true);
    canvas.drawRect(look.swipe->rect, paint);
  }
  if (scope.saveCount >= 0) canvas.restoreToCount(scope.saveCount);
}

}  // namespace qor::text
