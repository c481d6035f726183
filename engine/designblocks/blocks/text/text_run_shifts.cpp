/*
 * Edits run bounds and atomic ranges in place as stretches of text grow or shrink, one change
 * after another, relying on the runs being in text order.
 */
#include "engine/designblocks/blocks/text/text_run_shifts.h"

#include <algorithm>

namespace qor::designblocks {

void moveRunsOverReferences(std::vector<TextRunProps>& runs, std::vector<TextAtomicRange>& atomicRanges,
                            const std::vector<templates::VariableReference>& references) {
  std::int32_t shift = 0;
  for (const templates::VariableReference& r : references) {
    // The start in the partly resolved text. References must come in ascending order of start, as
    // shift sums the changes already made before this one.
    const std::int32_t p = r.start + shift;
    const std::int32_t d = r.resolvedLength - r.length;
    if (d == 0) atomicRanges.push_back({p, r.resolvedLength});
    auto holder = std::find_if(runs.begin(), runs.end(), [p](const TextRunProps& run) {
      return run.runStart <= p && p < run.runEnd;
    });
    if (holder != runs.end()) {
      auto k = std::size_t(holder - runs.begin());
      if (d > 0) {
        runs[k].runEnd += d;
        for (std::size_t j = k + 1; j < runs.size(); ++j) runs[j].runStart += d, runs[j].runEnd += d;
      } else if (d < 0) {
        std::int32_t rest = -d;
        while (rest > 0) {
          // Takes no more than the run holds from p on. With runs [0, 4) and [4, 10) and 4 to
          // remove at p = 2, each gives up 2, leaving [0, 2) and [2, 6).
          const std::int32_t m = std::max(0, std::min(rest, runs[k].runEnd - p));
          runs[k].runEnd -= m;
          rest -= m;
          if (k + 1 == runs.size()) break;
          for (std::size_t j = k + 1; j < runs.size(); ++j) runs[j].runStart -= m, runs[j].runEnd -= m;
          ++k;
        }
      }
    }
    shift += d;
  }
}

void shiftAfterRunChange(std::vector<TextRunProps>& runs, std::vector<TextAtomicRange>& atomicRanges,
                         std::size_t index, std::int32_t delta) {
  if (delta == 0 || index >= runs.size()) return;
  // Kept from before the change, since the atomic ranges still have their old positions when
  // compared.
  const std::int32_t oldEnd = runs[index].runEnd;
  runs[index].runEnd += delta;
  for (std::size_t j = index + 1; j < runs.size(); ++j) runs[j].runStart += delta, runs[j].runEnd += delta;
  for (TextAtomicRange& range : atomicRanges) {
    if (range.start >= oldEnd) range.start += delta;
  }
}

}  // namespace qor::designblocks
