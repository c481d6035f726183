/*
 * Copies a shaping request into an unshaped block, one run per styled run in the same order, and
 * computes the caret lines on demand from the finished layout.
 */
#include "engine/text/shaped_text_block.h"

#include "engine/text/text_caret_lines.h"
#include "engine/text/text_service.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

ShapedRun::ShapedRun() : shapeData(std::make_shared<TextShapeData>()) {}

ShapedTextBlock::ShapedTextBlock(core::ServiceRegistry&, const TextShapingRequest& request) : text(request.text) {
  for (const TextShapingRun& source : request.runs) {
    // What is not set below, such as the glyphs, the font metrics and the line index of -1, keeps
    // its default until the run is shaped.
    ShapedRun run;
    run.start = source.start;
    run.end = source.end;
    const TextRunStyle& style = source.style;
    run.direction = style.direction;
    run.horizontalAlignmentFactor = style.horizontalAlignmentFactor;
    run.verticalAlignmentFactor = style.verticalAlignmentFactor;
    run.horizontalAlignment = style.horizontalAlignment;
    run.verticalAlignment = style.verticalAlignment;
    run.lineHeight = style.lineHeight;
    run.letterSpacing = style.letterSpacing;
    run.extraAdvance = style.kerning;
    run.paragraphSpacing = style.paragraphSpacing;
    run.fontFileUri = style.fontFileUri;
    run.fontSize = style.fontSize;
    run.color = style.color;
    run.useKerning = style.useKerning;
    run.useLigatures = style.useLigatures;
    run.useContextualLigatures = style.useContextualLigatures;
    run.useDiscretionaryLigatures = style.useDiscretionaryLigatures;
    // Over-long words are broken only in a final layout, never in the
    // trial layouts of the automatic font size search.
    run.breakLongWords = style.finalPass;
    // A run stays unclipped only if its style does not clip and the request shows lines outside
    // the frame.
    run.clipLinesOutsideOfFrame = style.clipLinesOutsideOfFrame || !request.linesOutsideOfFrameVisible;
    runs.push_back(std::move(run));
  }
  atomicRanges = request.atomicRanges;
  paragraphs = request.paragraphs;
  linesOutsideOfFrameVisible = request.linesOutsideOfFrameVisible;
}

const std::vector<CaretLine>& ShapedTextBlock::caretLines() const {
  // A null pointer, not an empty vector, means "not computed", so a block without lines is
  // computed just once too. Changing this block later does not clear the memo.
  if (caretLines_.lines == nullptr) {
    caretLines_.lines = std::make_unique<const std::vector<CaretLine>>(computeCaretLines(*this));
  }
  return *caretLines_.lines;
}

}  // namespace qor::text
