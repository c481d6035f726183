// The runs of a text block, edited over a range of its text.
//
// A text block keeps its styling as `textRuns`: each run covers the bytes
// [runStart, runEnd) of the block's UTF-8 text and carries what differs from
// the block-level fields. Invariant kept by every function here: the runs are
// ordered and contiguous (each runStart equals the previous runEnd), the first
// starts at 0 and the last ends at the text's byte length. A block may also
// have no runs at all; then the block-level fields apply everywhere until
// `ensureDefaultTextRun` gives it one.
//
// Ranges reach the editor as grapheme indices; `graphemeOffsets` maps them to
// bytes: entry i is the byte offset where grapheme i starts, entry 0 is 0 and
// the last entry is the text's byte length.
//
// These functions change the component only; callers signal its update and
// tag the block edited.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/model/designblocks/text_block_kinds.h"

namespace qor::editor {

using designblocks::Text;
using designblocks::TextRunProps;

// Whether i is an index of the grapheme table (0 to the grapheme count).
bool isGraphemeIndex(const std::vector<std::int32_t>& graphemeOffsets, std::int64_t i);

// The run a block without runs gets: no colour, font or size of its own, the
// block's typeface, normal case, no decoration, covering the whole text.
TextRunProps makeDefaultTextRun(const Text& text);

// Gives a block without runs its default run; true when one was added.
bool ensureDefaultTextRun(Text& text);

// Makes the byte offset a run boundary; the two pieces carry the same props.
// An offset inside no run changes nothing.
void splitTextRunAt(Text& text, std::int32_t byteOffset);

// Whether two runs carry the same props (positions are not compared; floats
// compare by value, so a NaN never equals anything).
bool sameTextRunProps(const TextRunProps& a, const TextRunProps& b);

// Joins adjacent runs that carry the same props, over the whole list.
void mergeEqualTextRuns(Text& text);

// The index of the first run holding the byte, or -1.
std::int32_t findTextRunAt(const Text& text, std::int32_t byteOffset);

// Visits every run inside the byte range [from, to) after making its bounds
// run boundaries, then joins the equal neighbours the visit can have made
// (those runs and the runs either side; the rest of the list is not walked,
// so an edit costs the runs it touches and a search of the list). When one
// run is left and it has a font of its own, that font becomes the block's
// font file. An empty range changes nothing and returns false.
bool forEachTextRunInRange(Text& text, std::int32_t fromByte, std::int32_t toByte,
                           const std::function<void(TextRunProps&)>& visitor);

// Copies the set props of the patch onto every run of its byte range
// [runStart, runEnd): a colour, a font (with its typeface), a size, a case
// other than Normal, a decoration with lines. External references and kerning
// are never taken. Equal neighbours are joined as forEachTextRunInRange
// joins them.
void applyTextRunPropsToRange(Text& text, const TextRunProps& patch);

}  // namespace qor::editor
