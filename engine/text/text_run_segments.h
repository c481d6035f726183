// A run of text drawn in segments, each with a look of its own: how animated
// text (line by line, word by word or glyph by glyph) reaches the canvas.
// The text drawing asks a segment source for the segments of each run it draws
// and draws each segment's glyphs between `beginTextSegment` and
// `endTextSegment`. The segments of a run cover glyph ranges [first, end) in
// order; glyphs of no segment are not drawn.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {
class Canvas;
class Paint;
}  // namespace qor::gfx

namespace qor::text {

struct TextLine;
struct ShapedRun;

// How one segment is drawn, in the space the text is drawn in (the text
// frame's space: origin at its top-left corner, y down).
struct TextSegmentLook {
  gfx::Matrix transform;         // applied before the segment's glyphs
  std::optional<float> opacity;  // opens a layer of this opacity (clamped to [0, 1])
  float blurSigma = 0.0f;        // > 0: the segment is drawn through a Gaussian blur of this sigma
  std::optional<gfx::Rect> clip;  // after the transform
  // A solid block drawn over the glyphs, inside the transform and clip and
  // outside the opacity layer; without a colour it takes the text's.
  struct Swipe {
    gfx::Rect rect;
    std::optional<gfx::Color4f> color;
  };
  std::optional<Swipe> swipe;
};

struct TextRunSegment {
  std::size_t first = 0;
  std::size_t end = 0;
  TextSegmentLook look;
  bool decorations = false;  // draws the run's decorations with the segment (whole-run segments)
};

// The segments of a run; `runOrigin` is the run's pen origin in the frame's
// space (y down). Called once per drawn run, in drawing order.
using TextRunSegmentSource =
    std::function<std::vector<TextRunSegment>(const TextLine& line, const ShapedRun& run, glm::vec2 runOrigin)>;

// Opens the segment's canvas state (transform, clip, opacity and blur layer)
// and returns what `endTextSegment` needs to close it. `layerBounds`, in the
// segment's space (after its transform), confines an opacity layer to what
// the segment draws; a blur layer always covers the clip.
struct TextSegmentScope {
  int saveCount = -1;       // -1 when the canvas was left as it was
  int layerSaveCount = -1;  // -1 without a layer
};
TextSegmentScope beginTextSegment(gfx::Canvas& canvas, const TextSegmentLook& look,
                                  const gfx::Rect* layerBounds = nullptr);

// Whether `beginTextSegment` confines the segment's layer to `layerBounds`:
// a look with an opacity and without a blur.
bool textSegmentLayerIsBounded(const TextSegmentLook& look);

// Closes the layer, draws the swipe block in `textColor` where the look
// asks for the text's colour, and restores the canvas.
void endTextSegment(gfx::Canvas& canvas, const TextSegmentLook& look, const TextSegmentScope& scope,
                  const gfx::Color4f& textColor);

}  // namespace qor::text
