// A run of text drawn in pieces, each with a look of its own: how animated
// text (line by line, word by word or glyph by glyph) reaches the canvas.
// The text drawing asks a piece source for the pieces of each run it draws
// and draws each piece's glyphs between `beginTextPiece` and
// `endTextPiece`. The pieces of a run cover glyph ranges [first, end) in
// order; glyphs of no piece are not drawn.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/color4f.h"
#include "engine/gfx/matrix.h"
#include "engine/gfx/path.h"

namespace qor::gfx {
class Canvas;
class Paint;
}  // namespace qor::gfx

namespace qor::text {

struct ShapedLine;
struct ShapedRun;

// How one piece is drawn, in the space the text is drawn in (the text
// frame's space: origin at its top-left corner, y down).
struct TextPieceLook {
  gfx::Matrix transform;         // applied before the piece's glyphs
  std::optional<float> opacity;  // opens a layer of this opacity (clamped to [0, 1])
  float blurSigma = 0.0f;        // > 0: the piece is drawn through a Gaussian blur of this sigma
  std::optional<gfx::Rect> clip;  // after the transform
  // A solid block drawn over the glyphs, inside the transform and clip and
  // outside the opacity layer; without a colour it takes the text's.
  struct Swipe {
    gfx::Rect rect;
    std::optional<gfx::Color4f> color;
  };
  std::optional<Swipe> swipe;
};

struct TextRunPiece {
  std::size_t first = 0;
  std::size_t end = 0;
  TextPieceLook look;
  bool decorations = false;  // draws the run's decorations with the piece (whole-run pieces)
};

// The pieces of a run; `runOrigin` is the run's pen origin in the frame's
// space (y down). Called once per drawn run, in drawing order.
using TextRunPieceSource =
    std::function<std::vector<TextRunPiece>(const ShapedLine& line, const ShapedRun& run, glm::vec2 runOrigin)>;

// Opens the piece's canvas state (transform, clip, opacity and blur layer)
// and returns what `endTextPiece` needs to close it.
struct TextPieceScope {
  int saveCount = -1;       // -1 when the canvas was left as it was
  int layerSaveCount = -1;  // -1 without a layer
};
TextPieceScope beginTextPiece(gfx::Canvas& canvas, const TextPieceLook& look);

// Closes the layer, draws the swipe block in `textColor` where the look
// asks for the text's colour, and restores the canvas.
void endTextPiece(gfx::Canvas& canvas, const TextPieceLook& look, const TextPieceScope& scope,
                  const gfx::Color4f& textColor);

}  // namespace qor::text
