// Paragraph formatting of text blocks: list style and level, alignment and
// line height per paragraph, and the paragraphs a range touches. A text is
// cut into paragraphs after each line feed, so a text of n line feeds has
// n + 1 paragraphs. Overrides are kept in `paragraphOverrides`, unsorted;
// of several records with one index the first counts.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/text/qor_text_context.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/enums.h"

namespace qor {

namespace {

using designblocks::Text;
using designblocks::TextParagraphProps;

std::int32_t paragraphCount(const Text& text) {
  // An empty text has one paragraph, and a line feed at the end opens an empty last one: "a\n"
  // counts 2. The result is never below 1, so index 0 exists in every text.
  return 1 + static_cast<std::int32_t>(std::count(text.text.begin(), text.text.end(), '\n'));
}

// The pointer refers into `paragraphOverrides` and is invalid once a record is added or erased.
TextParagraphProps* findRecord(Text& text, std::int32_t index) {
  for (TextParagraphProps& record : text.paragraphOverrides) {
    if (record.paragraphIndex == index) return &record;
  }
  return nullptr;
}
const TextParagraphProps* findRecord(const Text& text, std::int32_t index) {
  // Casting const away is sound because the other overload only searches, and the result is const
  // again.
  return findRecord(const_cast<Text&>(text), index);
}

// True for a record that says the same as no record at all: the getters answer None, level 0 and
// no alignment for a missing record, and the block's line height.
bool holdsNoOverride(const TextParagraphProps& record) {
  return record.listStyle == text::ListStyle::None && record.indentLevel == 0 && !record.horizontalAlignment &&
         !record.lineHeight;
}

// Erasing shifts the records that follow, so no pointer from findRecord may be used after this.
void removeEmptyRecords(Text& text) { std::erase_if(text.paragraphOverrides, holdsNoOverride); }

// Valid levels are 0 to 4.
std::optional<Error> checkListLevel(std::int32_t level) {
  if (level < 0) return Error(ErrorId::BLOCK_TEXT_LIST_LEVEL_NEGATIVE);
  if (level >= 5) return Error(ErrorId::BLOCK_TEXT_LIST_LEVEL_TOO_LARGE);
  return std::nullopt;
}

// Prepares the block for a paragraph method: its context, with the index
// checked against the paragraph count (`checkIndex` for non-negative
// indices only when `negativeAllowed`).
QORResult<editor::TextRangeContext> prepareParagraphs(QOR& api, Block block, std::int32_t index, const std::string& scope) {
  auto prepared = validateAndPrepareForTextAPI(api, block, -1, -1, scope);
  if (!prepared.hasValue()) return prepared.error();
  // A negative index passes, since the count is at least 1. The setters take it to mean the whole
  // text, and getters for which it has no meaning refuse it before they get here.
  if (index >= paragraphCount(prepared.value().text)) return Error(ErrorId::BLOCK_TEXT_PARAGRAPH_INDEX_OUT_OF_RANGE);
  // The setters edit the text in this context and have to finish with commitText to store it.
  return prepared;
}

// The same for a method that only reads: the view of the block, whose text
// storedText reads where the block keeps it, uncopied.
QORResult<editor::TextRangeView> prepareParagraphsView(QOR& api, Block block, std::int32_t index) {
  auto prepared = validateAndPrepareForTextRunsAPI(api, block, -1, -1, "");
  if (!prepared.hasValue()) return prepared.error();
  if (index >= paragraphCount(storedText(api, prepared.value()))) {
    return Error(ErrorId::BLOCK_TEXT_PARAGRAPH_INDEX_OUT_OF_RANGE);
  }
  return prepared;
}

// The paragraphs a setter changes: every one for a negative index.
std::vector<std::int32_t> addressed(const Text& text, std::int32_t index) {
  // The index is not checked here, so it must have passed prepareParagraphs first.
  if (index >= 0) return {index};
  std::vector<std::int32_t> all(static_cast<std::size_t>(paragraphCount(text)));
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
  return all;
}

// Appends a record with default values when the paragraph has none. The reference is good only
// until the next append, which is why callers that loop ask for a new one for each paragraph.
TextParagraphProps& recordFor(Text& text, std::int32_t index) {
  if (TextParagraphProps* record = findRecord(text, index)) return *record;
  TextParagraphProps record;
  record.paragraphIndex = index;
  text.paragraphOverrides.push_back(record);
  return text.paragraphOverrides.back();
}

}  // namespace

QORResult<void> QORTextApi::setTextListStyle(Block block, text::ListStyle style, std::int32_t paragraphIndex,
                                             std::optional<std::int32_t> listLevel) {
  // The level is checked before the block is prepared, so a bad level is reported first and
  // nothing has been changed.
  if (listLevel) {
    if (auto error = checkListLevel(*listLevel)) return std::move(*error);
  }
  auto prepared = prepareParagraphs(facade(), block, paragraphIndex, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  editor::TextRangeContext& context = prepared.value();
  // A negative index writes a record for each paragraph: "a\nb\nc" ends up with records for 0, 1
  // and 2. Alignment and line height differ here, as they set the block's own value instead.
  for (const std::int32_t index : addressed(context.text, paragraphIndex)) {
    TextParagraphProps& record = recordFor(context.text, index);
    record.listStyle = style;
    // Without a level the paragraph keeps the one it had.
    if (listLevel) record.indentLevel = *listLevel;
  }
  commitText(facade(), context);
  return {};
}

QORResult<text::ListStyle> QORTextApi::getTextListStyle(Block block, std::int32_t paragraphIndex) {
  if (paragraphIndex < 0) return Error(ErrorId::BLOCK_TEXT_PARAGRAPH_INDEX_NEGATIVE);
  auto prepared = prepareParagraphsView(facade(), block, paragraphIndex);
  if (!prepared.hasValue()) return prepared.error();
  const TextParagraphProps* record = findRecord(storedText(facade(), prepared.value()), paragraphIndex);
  // A paragraph without a record is not a list item.
  return record != nullptr ? record->listStyle : text::ListStyle::None;
}

QORResult<void> QORTextApi::setTextListLevel(Block block, std::int32_t listLevel, std::int32_t paragraphIndex) {
  if (auto error = checkListLevel(listLevel)) return std::move(*error);
  auto prepared = prepareParagraphs(facade(), block, paragraphIndex, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  editor::TextRangeContext& context = prepared.value();
  for (const std::int32_t index : addressed(context.text, paragraphIndex)) {
    // Only the level is written. The list style of the paragraph stays as it was, even if it is
    // None.
    recordFor(context.text, index).indentLevel = listLevel;
  }
  commitText(facade(), context);
  return {};
}

QORResult<std::int32_t> QORTextApi::getTextListLevel(Block block, std::int32_t paragraphIndex) {
  if (paragraphIndex < 0) return Error(ErrorId::BLOCK_TEXT_PARAGRAPH_INDEX_NEGATIVE);
  auto prepared = prepareParagraphsView(facade(), block, paragraphIndex);
  if (!prepared.hasValue()) return prepared.error();
  const TextParagraphProps* record = findRecord(storedText(facade(), prepared.value()), paragraphIndex);
  return record != nullptr ? record->indentLevel : 0;
}

QORResult<void> QORTextApi::setTextHorizontalAlignment(Block block,
                                                       std::optional<types::HorizontalTextAlignment> alignment,
                                                       std::int32_t paragraphIndex) {
  auto prepared = prepareParagraphs(facade(), block, paragraphIndex, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  Text& text = prepared.value().text;
  // For the whole text a value becomes the block's alignment, and the paragraphs' own alignments
  // are dropped so that none hides it. Without a value the block's alignment stays and only the
  // overrides go.
  if (paragraphIndex < 0) {
    if (alignment) text.horizontalAlignment = *alignment;
    for (TextParagraphProps& record : text.paragraphOverrides) record.horizontalAlignment.reset();
  } else if (TextParagraphProps* record = findRecord(text, paragraphIndex)) {
    record->horizontalAlignment = alignment;
  } else if (alignment) {
    recordFor(text, paragraphIndex).horizontalAlignment = alignment;
  }
  // A reset may have left records that hold nothing. This runs last because it invalidates the
  // record pointers used above.
  removeEmptyRecords(text);
  commitText(facade(), prepared.value());
  return {};
}

QORResult<std::optional<types::HorizontalTextAlignment>> QORTextApi::getTextHorizontalAlignment(
    Block block, std::int32_t paragraphIndex) {
  auto prepared = prepareParagraphsView(facade(), block, paragraphIndex);
  if (!prepared.hasValue()) return prepared.error();
  const Text& text = storedText(facade(), prepared.value());
  if (paragraphIndex < 0) return std::optional(text.horizontalAlignment);
  const TextParagraphProps* record = findRecord(text, paragraphIndex);
  // No value means that the paragraph follows the block. The block's alignment is not filled in
  // here, whereas getTextLineHeight does fill in the block's height.
  return record != nullptr ? record->horizontalAlignment : std::nullopt;
}

QORResult<void> QORTextApi::setTextLineHeight(Block block, std::optional<float> lineHeight,
                                              std::int32_t paragraphIndex) {
  // NaN is refused with the non-positive heights: it would lay out nothing;
  // an endless height, which no document keeps, names itself.
  if (lineHeight && !(*lineHeight > 0.0f)) return Error(ErrorId::BLOCK_TEXT_LINE_HEIGHT_INVALID);
  if (lineHeight) {
    if (auto error = isNotFinite(*lineHeight)) return std::move(*error);
  }
  auto prepared = prepareParagraphs(facade(), block, paragraphIndex, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  Text& text = prepared.value().text;
  if (paragraphIndex < 0) {
    if (lineHeight) text.lineHeight = *lineHeight;
    // The overrides are dropped even when no height is given, so a call with no value and a
    // negative index returns every paragraph to the block's line height.
    for (TextParagraphProps& record : text.paragraphOverrides) record.lineHeight.reset();
    removeEmptyRecords(text);
  } else if (TextParagraphProps* record = findRecord(text, paragraphIndex)) {
    record->lineHeight = lineHeight;
    // Only clearing a height can empty a record. A record that still holds a list style, level or
    // alignment is kept.
    if (!lineHeight && holdsNoOverride(*record)) {
      // The distance of the pointer from the start of the storage gives the position to erase.
      // `record` is dangling after this.
      text.paragraphOverrides.erase(text.paragraphOverrides.begin() + (record - text.paragraphOverrides.data()));
    }
  } else if (lineHeight) {
    recordFor(text, paragraphIndex).lineHeight = lineHeight;
  }
  commitText(facade(), prepared.value());
  return {};
}

QORResult<float> QORTextApi::getTextLineHeight(Block block, std::int32_t paragraphIndex) {
  if (paragraphIndex < 0) return Error(ErrorId::BLOCK_TEXT_PARAGRAPH_INDEX_NEGATIVE);
  auto prepared = prepareParagraphsView(facade(), block, paragraphIndex);
  if (!prepared.hasValue()) return prepared.error();
  const Text& text = storedText(facade(), prepared.value());
  for (const TextParagraphProps& record : text.paragraphOverrides) {
    if (record.paragraphIndex == paragraphIndex && record.lineHeight) return *record.lineHeight;
  }
  // The caller gets the height in effect, and cannot tell from it whether the paragraph has its
  // own.
  return text.lineHeight;
}

QORResult<std::vector<std::int32_t>> QORTextApi::getTextParagraphIndices(Block block, std::int32_t from,
                                                                         std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const Text& stored = storedText(facade(), context);
  const std::string& text = stored.text;
  std::vector<std::int32_t> out;
  // A negative `from` stands for the whole text, so every index is returned without any byte
  // lookup.
  if (from < 0) {
    for (std::int32_t i = 0; i < paragraphCount(stored); ++i) out.push_back(i);
    return out;
  }
  // `to` is exclusive, so the last character touched is the one before it. An empty range uses
  // `from` itself and yields the paragraph the caret is in.
  const std::int32_t last = to > from ? to - 1 : from;
  const std::int32_t first = context.byteAt(from);
  const std::int32_t lastByte = context.byteAt(last);
  std::int32_t start = 0;
  std::int32_t index = 0;
  // Runs one step past the last byte so that the end of the text closes the last paragraph as a
  // line feed closes the others.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n') continue;
    const auto end = static_cast<std::int32_t>(i);
    // `end` is the position of the line feed, which belongs to the paragraph it ends. In "ab\ncd"
    // the range 1 to 4 has first 1 and lastByte 3: paragraph 0 spans 0 to 2 and paragraph 1 starts
    // at 3, so both count. The range 1 to 3 stops at the line feed, lastByte is 2, and only
    // paragraph 0 is returned.
    if (end >= first && start <= lastByte) out.push_back(index);
    start = end + 1;
    ++index;
  }
  return out;
}

}  // namespace qor
