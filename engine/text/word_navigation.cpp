/*
 * Turns cursor indices into byte offsets, looks for words among ICU's break positions in the UTF-8
 * text, and turns the offsets found back into cursor indices. The two searches for a neighbouring
 * word walk the segments from the start of the text through one shared loop; the range lookup asks
 * the iterator directly around the cursor. Without a break iterator they fall back to the first or
 * last index.
 */
#include "engine/text/word_navigation.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

#include "engine/text/shaped_text_block.h"

namespace qor::text {

namespace {

// ICU's word breaks over the UTF-8 text itself, so that its indices are
// byte offsets. Null when ICU cannot make the iterator.
struct WordBreaks {
  WordBreaks(const std::string& text, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the string's bytes in place, so the string must outlive this object and stay
    // unchanged.
    utext = utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &status);
    if (U_FAILURE(status)) return;
    iterator.reset(icu::BreakIterator::createWordInstance(locale, status));
    if (U_FAILURE(status)) {
      iterator.reset();
      return;
    }
    iterator->setText(utext, status);
    if (U_FAILURE(status)) iterator.reset();
  }
  ~WordBreaks() {
    // The iterator reads through the UText, so it goes first.
    iterator.reset();
    if (utext != nullptr) utext_close(utext);
  }
  WordBreaks(const WordBreaks&) = delete;
  WordBreaks& operator=(const WordBreaks&) = delete;

  UText* utext = nullptr;
  std::unique_ptr<icu::BreakIterator> iterator;
};

// The cursor index of a byte offset: the boundary equal to it, else the one
// before the first greater boundary, else the last.
std::int32_t indexOfOffset(const ShapedTextBlock& block, std::int32_t offset) {
  const auto& bounds = block.caretPositions;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    if (bounds[i] == offset) return std::int32_t(i);
    // With bounds 0, 1, 4 an offset of 3 stops at the 4 and gives index 1. The test on i keeps a
    // first boundary above the offset from giving -1.
    if (bounds[i] > offset) return i <= 1 ? 0 : std::int32_t(i - 1);
  }
  return std::int32_t(bounds.size()) - 1;
}

std::int32_t offsetOfIndex(const ShapedTextBlock& block, std::int32_t cursorIndex) {
  const auto count = std::int32_t(block.caretPositions.size());
  // The block needs at least one caret position: with none the upper limit would be -1, below the
  // lower one. Callers check this first.
  const std::int32_t i = std::clamp(cursorIndex, 0, count - 1);
  return std::clamp(block.caretPositions[std::size_t(i)], 0, std::int32_t(block.text.size()));
}

}  // namespace

bool forEachWordSegment(const ShapedTextBlock& block, const std::function<bool(const WordSegment&)>& predicate) {
  if (block.text.empty()) return false;
  WordBreaks breaks(block.text, icu::Locale::getDefault());
  if (!breaks.iterator) return false;
  std::int32_t start = breaks.iterator->first();
  for (std::int32_t end = breaks.iterator->next(); end != icu::BreakIterator::DONE; end = breaks.iterator->next()) {
    // The rule status belongs to the boundary just reached, so it describes the segment ending
    // there. Stopping early still counts as having run.
    if (!predicate({start, end, breaks.iterator->getRuleStatus()})) break;
    start = end;
  }
  return true;
}

std::int32_t findStartOfPreviousWord(std::int32_t cursorIndex, const ShapedTextBlock& block) {
  if (block.caretPositions.empty() || block.text.empty()) return 0;
  const std::int32_t c = offsetOfIndex(block, cursorIndex);
  std::int32_t found = -1;
  const bool ran = forEachWordSegment(block, [&](const WordSegment& g) {
    // In "one two" with the cursor at 5, "one" is kept first, then "two" replaces it and ends the
    // search, giving 4. At 4 "two" does not start before the cursor, so the result is 0.
    if (g.isWord() && g.start < c) {
      found = g.start;
      if (c <= g.end) return false;
    }
    return g.start < c;
  });
  if (!ran || found < 0) return 0;
  return indexOfOffset(block, found);
}

std::int32_t findEndOfNextWord(std::int32_t cursorIndex, const ShapedTextBlock& block) {
  if (block.caretPositions.empty()) return 0;
  const auto last = std::int32_t(block.caretPositions.size()) - 1;
  if (block.text.empty()) return last;
  const std::int32_t c = offsetOfIndex(block, cursorIndex);
  std::int32_t found = -1;
  const bool ran = forEachWordSegment(block, [&](const WordSegment& g) {
    // A cursor at a word's end moves on to the next word: in "one two", 3 gives 7.
    if (g.isWord() && c < g.end) {
      found = g.end;
      return false;
    }
    return true;
  });
  if (!ran || found < 0) return last;
  return indexOfOffset(block, found);
}

std::pair<std::int32_t, std::int32_t> findWordRangeAt(const ShapedTextBlock& block, std::int32_t cursorIndex) {
  if (block.caretPositions.empty() || block.text.empty()) return {0, 0};
  const std::int32_t c = offsetOfIndex(block, cursorIndex);
  for (const AtomicRange& range : block.atomicRanges) {
    // The end is exclusive: a range at offset 4 of length 3 holds the cursor at 4 to 6, not at 7.
    if (range.offset <= c && c < range.offset + range.length) {
      return {indexOfOffset(block, range.offset), indexOfOffset(block, range.offset + range.length)};
    }
  }
  WordBreaks breaks(block.text, icu::Locale("en"));
  if (!breaks.iterator) return {indexOfOffset(block, 0), indexOfOffset(block, 0)};
  const auto n = std::int32_t(block.text.size());
  // Finds the first boundary after the cursor, then steps back from there to the segment's start;
  // the two calls must stay in this order. At the end of the text no boundary follows, so the
  // text's size stands in.
  std::int32_t end = breaks.iterator->following(std::clamp(c, 0, n));
  if (end == icu::BreakIterator::DONE) end = n;
  std::int32_t start = breaks.iterator->previous();
  if (start == icu::BreakIterator::DONE) start = 0;
  return {indexOfOffset(block, start), indexOfOffset(block, end)};
}

}  // namespace qor::text
