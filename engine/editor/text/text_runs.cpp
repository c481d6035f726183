#include "engine/editor/text/text_runs.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qor::editor {

namespace {

// The first run that ends after the byte: the runs are ordered and do not
// overlap, so it is the one that holds the byte when any does.
std::vector<TextRunProps>::iterator firstRunEndingAfter(std::vector<TextRunProps>& runs, std::int32_t byteOffset) {
  return std::upper_bound(runs.begin(), runs.end(), byteOffset,
                          [](std::int32_t offset, const TextRunProps& run) { return offset < run.runEnd; });
}

// Joins equal neighbours among the runs [first, last] and the runs either
// side of them, the runs elsewhere staying as they are: what an edit of
// those runs alone can have made equal.
void mergeEqualTextRunsAround(std::vector<TextRunProps>& runs, std::size_t first, std::size_t last) {
  if (runs.size() < 2) return;
  const std::size_t begin = first > 0 ? first - 1 : 0;
  const std::size_t stop = std::min(last + 2, runs.size());
  std::size_t kept = begin;
  for (std::size_t i = begin + 1; i < stop; ++i) {
    TextRunProps& current = runs[kept];
    if (current.runEnd == runs[i].runStart && sameTextRunProps(current, runs[i])) {
      current.runEnd = runs[i].runEnd;
    } else if (++kept != i) {
      runs[kept] = std::move(runs[i]);
    }
  }
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept + 1), runs.begin() + static_cast<std::ptrdiff_t>(stop));
}

// The indices of the first run that reaches into [fromByte, toByte) and of
// the one after the last (equal for a range that holds no run).
std::pair<std::size_t, std::size_t> runsOfRange(std::vector<TextRunProps>& runs, std::int32_t fromByte,
                                                std::int32_t toByte) {
  const auto first = firstRunEndingAfter(runs, fromByte);
  const auto last = std::max(first, std::lower_bound(first, runs.end(), toByte, [](const TextRunProps& run,
                                                                                  std::int32_t offset) {
                               return run.runStart < offset;
                             }));
  return {static_cast<std::size_t>(first - runs.begin()), static_cast<std::size_t>(last - runs.begin())};
}

// Edits the runs of the byte range [fromByte, toByte) with `edit` after
// making both bounds run boundaries, then joins the equal neighbours about
// the bounds and the edited runs (a reversed range edits no run and joins
// what its bounds split).
template <typename Edit>
void editRunsOfRange(Text& text, std::int32_t fromByte, std::int32_t toByte, Edit edit) {
  splitTextRunAt(text, fromByte);
  splitTextRunAt(text, toByte);
  auto& runs = text.textRuns;
  const auto [first, end] = runsOfRange(runs, fromByte, toByte);
  for (std::size_t i = first; i < end; ++i) edit(runs[i]);
  if (runs.empty()) return;
  const auto [low, high] = runsOfRange(runs, std::min(fromByte, toByte), std::max(fromByte, toByte));
  const std::size_t from = std::min(low, runs.size() - 1);
  mergeEqualTextRunsAround(runs, from, std::clamp(high, from + 1, runs.size()) - 1);
}

}  // namespace

bool isGraphemeIndex(const std::vector<std::int32_t>& graphemeOffsets, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(graphemeOffsets.size());
}

TextRunProps makeDefaultTextRun(const Text& text) {
  TextRunProps run;
  run.typeface = text.typeface;
  run.runStart = 0;
  run.runEnd = static_cast<std::int32_t>(text.text.size());
  return run;
}

bool ensureDefaultTextRun(Text& text) {
  if (!text.textRuns.empty()) return false;
  text.textRuns.push_back(makeDefaultTextRun(text));
  return true;
}

void splitTextRunAt(Text& text, std::int32_t byteOffset) {
  auto& runs = text.textRuns;
  const auto it = firstRunEndingAfter(runs, byteOffset);
  if (it == runs.end() || it->runStart >= byteOffset) return;
  TextRunProps left = *it;
  left.runEnd = byteOffset;
  it->runStart = byteOffset;
  runs.insert(it, std::move(left));
}

bool sameTextRunProps(const TextRunProps& a, const TextRunProps& b) {
  return a.color == b.color && a.font == b.font && a.typeface == b.typeface &&
         a.externalReference == b.externalReference && a.fontSize == b.fontSize && a.textCase == b.textCase &&
         a.textDecorationLine == b.textDecorationLine && a.textDecorationStyle == b.textDecorationStyle &&
         a.textDecorationUnderlineColor == b.textDecorationUnderlineColor &&
         a.textDecorationThickness == b.textDecorationThickness &&
         a.textDecorationUnderlineOffset == b.textDecorationUnderlineOffset &&
         a.textDecorationSkipInk == b.textDecorationSkipInk && a.kerning == b.kerning;
}

void mergeEqualTextRuns(Text& text) {
  auto& runs = text.textRuns;
  if (runs.size() < 2) return;
  std::vector<TextRunProps> merged;
  merged.reserve(runs.size());
  merged.push_back(runs.front());
  for (auto it = std::next(runs.begin()); it != runs.end(); ++it) {
    TextRunProps& current = merged.back();
    if (current.runEnd == it->runStart && sameTextRunProps(current, *it)) {
      current.runEnd = it->runEnd;
    } else {
      merged.push_back(*it);
    }
  }
  runs = std::move(merged);
}

std::int32_t findTextRunAt(const Text& text, std::int32_t byteOffset) {
  const auto& runs = text.textRuns;
  const auto it = std::upper_bound(runs.begin(), runs.end(), byteOffset,
                                   [](std::int32_t offset, const TextRunProps& run) { return offset < run.runEnd; });
  if (it == runs.end() || it->runStart > byteOffset) return -1;
  return static_cast<std::int32_t>(it - runs.begin());
}

bool forEachTextRunInRange(Text& text, std::int32_t fromByte, std::int32_t toByte,
                           const std::function<void(TextRunProps&)>& visitor) {
  if (fromByte == toByte) return false;
  ensureDefaultTextRun(text);
  editRunsOfRange(text, fromByte, toByte, visitor);
  if (text.textRuns.size() == 1 && text.textRuns.front().font) text.fontFileUri = *text.textRuns.front().font;
  return true;
}

void applyTextRunPropsToRange(Text& text, const TextRunProps& patch) {
  ensureDefaultTextRun(text);
  editRunsOfRange(text, patch.runStart, patch.runEnd, [&](TextRunProps& run) {
    if (patch.color) run.color = patch.color;
    if (patch.font) {
      run.font = patch.font;
      run.typeface = patch.typeface;
    }
    if (patch.fontSize) run.fontSize = patch.fontSize;
    if (patch.textCase != text::TextCase::Normal) run.textCase = patch.textCase;
    if (patch.textDecorationLine != 0) {
      run.textDecorationLine = patch.textDecorationLine;
      run.textDecorationStyle = patch.textDecorationStyle;
      run.textDecorationUnderlineColor = patch.textDecorationUnderlineColor;
      run.textDecorationThickness = patch.textDecorationThickness;
      run.textDecorationUnderlineOffset = patch.textDecorationUnderlineOffset;
      run.textDecorationSkipInk = patch.textDecorationSkipInk;
    }
  });
}

}  // namespace qor::editor
