// Which caret index a point of the text layout hits.
//
// The point is in layout coordinates (y grows upwards). A line owns the band
// from the top of the next line that has caret stops up to its own top; the
// last such line owns everything below it. A point in no band takes the
// nearest line. Within the line the caret stops (visual order) decide.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::text {

class ShapedTextBlock;
struct CaretLine;

// Nearest: the stop nearest to x (the first of equal distances). AtOrLeft:
// the last stop at or left of x (the first stop when x lies left of all).
// AtOrRight: the first stop at or right of x (else the last stop).
enum class CaretHitMode : std::int32_t { Nearest = 0, AtOrLeft = 1, AtOrRight = 2 };

// The caret index at (x, y), given the block's caret lines
// (computeCaretLines). A line's end stop is hit only on the last line (the
// end of the text) or when it is the line's only stop: elsewhere it stands
// for the start of the next line, where a caret there is drawn. A block
// without lines, or without stops on any line, gives the last caret index.
std::int32_t hitTestCaretIndex(float x, float y, const ShapedTextBlock& block, const std::vector<CaretLine>& caretLines,
                               CaretHitMode mode);

// The same with the block's own caret lines.
std::int32_t hitTestCaretIndex(float x, float y, const ShapedTextBlock& block, CaretHitMode mode);

}  // namespace qor::text
