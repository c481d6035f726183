/*
 * Keeps a text block's runs and paragraph overrides in step with its bytes when text is erased or
 * inserted. An erasure clamps its range, folds the overrides of the joined paragraphs while the
 * old newlines can still be counted, removes the bytes and then shrinks the runs. An insertion
 * adds the bytes first and then grows a run. Both end in the same pass, which rebuilds the run
 * list in order from a signed byte count.
 */
#include "engine/editor/text/text_range_edits.h"

#include <algorithm>
#include <vector>

namespace qor::editor {

using designblocks::TextParagraphProps;
using designblocks::TextRunProps;

std::optional<types::Color> adjustTextRunsAfterEdit(Text& text, std::int32_t p, std::int32_t d) {
  std::optional<TextRunProps> first;
  if (!text.textRuns.empty()) first = text.textRuns.front();

  std::vector<TextRunProps> runs;
  runs.reserve(text.textRuns.size());
  std::int32_t shift = 0;
  std::int32_t lastEnd = 0;
  std::int32_t remaining = d;
  for (const TextRunProps& run : text.textRuns) {
    // The comparison is strict so that a run ending exactly at p goes on to the share step, where
    // it can take inserted bytes.
    if (run.runEnd < p) {
      TextRunProps moved = run;
      moved.runStart += shift;
      moved.runEnd += shift;
      lastEnd = moved.runEnd;
      runs.push_back(std::move(moved));
      continue;
    }
    std::int32_t end = run.runEnd + shift;
    const std::int32_t start = run.runStart + shift;
    std::int32_t share = 0;
    if (remaining < 0) {
      // Erasing 5 bytes at 3 from runs [0,4) and [4,10): the first loses 1 and becomes [0,3); the
      // second, now read as [3,9), loses the other 4 and becomes [3,5).
      share = -std::max(0, std::min(end, p - remaining) - std::max(start, p));
    } else if ((start < p && p <= end) || (run.runStart == 0 && p == 0)) {
      share = d;
    }
    remaining -= share;
    shift += share;
    end += share;
    // A run left without bytes is dropped, and the next one starts at lastEnd, so no gap opens.
    if (end > lastEnd) {
      TextRunProps moved = run;
      moved.runStart = lastEnd;
      moved.runEnd = end;
      lastEnd = end;
      runs.push_back(std::move(moved));
    }
  }
  text.textRuns = std::move(runs);

  if (!text.textRuns.empty() || !first) return std::nullopt;
  if (first->font) text.fontFileUri = *first->font;
  if (first->fontSize) text.fontSize = *first->fontSize;
  return first->color;
}

void mergeParagraphOverridesOnErase(Text& text, std::int32_t p, std::int32_t c) {
  if (c < 1) return;
  const std::string& s = text.text;
  const auto size = static_cast<std::int64_t>(s.size());
  const std::int64_t begin = std::clamp<std::int64_t>(p, 0, size);
  // The sum is made in 64 bits so that p plus c cannot overflow before it is clipped.
  const std::int64_t stop = std::clamp<std::int64_t>(static_cast<std::int64_t>(p) + c, begin, size);
  const auto n = static_cast<std::int32_t>(std::count(s.begin(), s.begin() + begin, '\n'));
  const auto j = static_cast<std::int32_t>(std::count(s.begin() + begin, s.begin() + stop, '\n'));
  if (j == 0) return;
  const std::int32_t m = n + j;

  const bool atParagraphStart = begin == 0 || s[begin - 1] == '\n';
  // With paragraphs a, b and c of one letter each, erasing b and its newline (2 bytes at 2) starts
  // at a paragraph start, so entry 2 survives as 1; erasing 2 bytes at 1 leaves a, so entry 0
  // survives.
  const std::int32_t survivor = atParagraphStart ? m : n;
  auto& overrides = text.paragraphOverrides;
  std::optional<TextParagraphProps> kept;
  for (const TextParagraphProps& entry : overrides) {
    if (entry.paragraphIndex == survivor) {
      kept = entry;
      break;
    }
  }
  std::erase_if(overrides,
                [&](const TextParagraphProps& e) { return e.paragraphIndex >= n && e.paragraphIndex <= m; });
  for (TextParagraphProps& entry : overrides) {
    if (entry.paragraphIndex > m) entry.paragraphIndex -= j;
  }
  // An indent level alone does not keep an entry; it is carried only beside a list style or an
  // alignment.
  if (kept && (kept->listStyle != text::ListStyle::None || kept->horizontalAlignment)) {
    TextParagraphProps merged;
    merged.listStyle = kept->listStyle;
    merged.indentLevel = kept->indentLevel;
    merged.horizontalAlignment = kept->horizontalAlignment;
    merged.paragraphIndex = n;
    overrides.push_back(merged);
  }
}

std::optional<types::Color> eraseTextBytes(Text& text, std::int32_t byteOffset, std::int32_t byteCount) {
  const auto size = static_cast<std::int32_t>(text.text.size());
  const std::int32_t start = std::clamp(byteOffset, 0, size);
  const std::int32_t count = std::clamp(byteCount, 0, size - start);
  if (count == 0) return std::nullopt;
  mergeParagraphOverridesOnErase(text, start, count);
  text.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  return adjustTextRunsAfterEdit(text, start, -count);
}

std::int32_t insertTextBytes(Text& text, std::int32_t byteOffset, std::string_view inserted) {
  const auto size = static_cast<std::int32_t>(text.text.size());
  const std::int32_t at = std::clamp(byteOffset, 0, size);
  if (inserted.empty()) return at;
  text.text.insert(static_cast<std::size_t>(at), inserted);
  adjustTextRunsAfterEdit(text, at, static_cast<std::int32_t>(inserted.size()));
  return at;
}

}  // namespace qor::editor
