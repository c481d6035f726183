/*
 * Makes the runs valid in place in two passes: each is first put right by itself and the list
 * sorted, then overlaps are trimmed against the end of the last run kept.
 */
#include "engine/designblocks/blocks/text/text_run_bounds.h"

#include <algorithm>
#include <utility>

namespace qor::designblocks {

void clampTextRuns(std::vector<TextRunProps>& runs, std::int32_t length) {
  for (TextRunProps& run : runs) {
    run.runStart = std::clamp(run.runStart, 0, length);
    run.runEnd = std::clamp(run.runEnd, 0, length);
    if (run.runEnd < run.runStart) std::swap(run.runStart, run.runEnd);
  }
  std::stable_sort(runs.begin(), runs.end(),
                   [](const TextRunProps& a, const TextRunProps& b) { return a.runStart < b.runStart; });
  std::int32_t covered = 0;
  std::size_t kept = 0;
  for (TextRunProps& run : runs) {
    // After [0, 5), a run [3, 8) becomes [5, 8), while [1, 4) collapses to [5, 5) and is dropped.
    run.runStart = std::max(run.runStart, covered);
    run.runEnd = std::max(run.runEnd, run.runStart);
    if (run.runEnd == run.runStart) continue;
    covered = run.runEnd;
    if (&runs[kept] != &run) runs[kept] = std::move(run);
    ++kept;
  }
  runs.resize(kept);
}

}  // namespace qor::designblocks
