// Moving by words over the cursor positions of shaped text. A cursor index
// i stands for the byte offset caretPositions[i] of the block; indices
// out of range are clamped first. Words come from ICU's word breaks: a
// segment is a word when its rule status is 100 or more (numbers, letters,
// kana, ideographs), not spaces or punctuation.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace qor::text {

class ShapedTextBlock;

struct WordSegment {
  std::int32_t start = 0;  // byte offset of the first byte
  std::int32_t end = 0;    // byte offset after the last byte
  std::int32_t ruleStatus = 0;
  bool isWord() const { return ruleStatus >= 100; }
};

// Calls `predicate` with the word-break segments of the text in order
// until it returns false. False when it could not run (empty text, no
// break iterator).
bool forEachWordSegment(const ShapedTextBlock& block, const std::function<bool(const WordSegment&)>& predicate);

// The start of the word holding or ending at the cursor, else of the
// nearest word before it; 0 when there is none.
std::int32_t findStartOfPreviousWord(std::int32_t cursorIndex, const ShapedTextBlock& block);

// The end of the word holding the cursor, or of the first word after it;
// the last index when there is none.
std::int32_t findEndOfNextWord(std::int32_t cursorIndex, const ShapedTextBlock& block);

// The segment at the cursor (a word, a run of spaces, a mark), or the
// atomic range holding it, as (start, end) cursor indices.
std::pair<std::int32_t, std::int32_t> findWordRangeAt(const ShapedTextBlock& block, std::int32_t cursorIndex);

}  // namespace qor::text
