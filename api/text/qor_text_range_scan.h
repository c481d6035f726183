// Reading a range of a text block's runs: the resolved range of host bounds
// and the scan that lists the distinct values the runs of a range show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "api/text/qor_text_context.h"
#include "engine/editor/text/text_call_range.h"

namespace qor::textrange {

// The range of host bounds, open bounds taken from the edit selection or the
// whole text (see getTextEditingStateForRange): [from, to] in grapheme
// indices, from ≤ to not guaranteed.
inline std::pair<std::int32_t, std::int32_t> resolveRange(const editor::TextRangeView& context, std::int32_t from,
                                                          std::int32_t to) {
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  return {range.start(), range.end()};
}

// The byte range [s, e) of the resolved range (e never below s).
inline std::pair<std::int32_t, std::int32_t> resolveByteRange(const editor::TextRangeView& context, std::int32_t from,
                                                              std::int32_t to) {
  const auto [first, last] = resolveRange(context, from, to);
  return {context.byteAt(first), context.byteAt(std::max(first, last))};
}

// Whether a run takes part in the byte range [s, e): it overlaps a non-empty
// range; for an empty range it ends at or holds the caret (or is the first
// run at offset 0).
inline bool runMeetsRange(const designblocks::TextRunProps& run, std::int32_t s, std::int32_t e) {
  return s < e ? (run.runStart < e && s < run.runEnd) : ((run.runStart < s || run.runStart == 0) && run.runEnd >= s);
}

// Calls `visit` with each run that takes part in the byte range [s, e), in
// text order. The runs are ordered and do not overlap: the walk starts at
// the first run that reaches the range, found by a search, and ends past it.
template <typename Visit>
void forEachRunMeetingRange(const std::vector<designblocks::TextRunProps>& runs, std::int32_t s, std::int32_t e,
                            Visit visit) {
  auto it = std::lower_bound(runs.begin(), runs.end(), s,
                             [](const designblocks::TextRunProps& run, std::int32_t at) { return run.runEnd < at; });
  for (; it != runs.end() && it->runStart <= e; ++it) {
    if (runMeetsRange(*it, s, e)) visit(*it);
  }
}

// The distinct values the runs of a range show, in text order, and whether
// text of the range that no counting run covers needs the block's default.
template <typename T>
struct RangeScan {
  std::vector<T> values;
  bool needsDefault = false;
  bool runAtStart = false;  // a counting run starts at or before the range
  // Adds the default once: behind the run values when one starts at or before
  // the range, else in front.
  void addDefault(const T& value) {
    if (std::find(values.begin(), values.end(), value) != values.end()) return;
    if (runAtStart) values.push_back(value);
    else values.insert(values.begin(), value);
  }
  // As addDefault, but a default already listed moves to the front when no
  // counting run starts at or before the range.
  void addDefaultInPlace(const T& value) {
    auto found = std::find(values.begin(), values.end(), value);
    if (found != values.end()) {
      if (!runAtStart) std::rotate(values.begin(), found, found + 1);
      return;
    }
    addDefault(value);
  }
};

// A run of `text` (the view's block's, as it keeps it) counts when
// `valueOf` gives it a value.
template <typename T, typename ValueOf>
RangeScan<T> scanRuns(const editor::TextRangeView& context, const designblocks::Text& text, std::int32_t from,
                      std::int32_t to, ValueOf valueOf) {
  const auto [s, e] = resolveByteRange(context, from, to);
  RangeScan<T> scan;
  std::int64_t covered = 0;
  forEachRunMeetingRange(text.textRuns, s, e, [&](const designblocks::TextRunProps& run) {
    const std::optional<T> value = valueOf(run);
    if (!value) return;
    if (std::find(scan.values.begin(), scan.values.end(), *value) == scan.values.end()) scan.values.push_back(*value);
    covered += std::min(run.runEnd, e) - std::max(run.runStart, s);
    if (run.runStart <= s) scan.runAtStart = true;
  });
  scan.needsDefault = text.textRuns.empty() || covered != static_cast<std::int64_t>(e - s) ||
                      (s == e && scan.values.empty());
  return scan;
}

}  // namespace qor::textrange
