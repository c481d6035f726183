/*
 * Finds the runs that overlap a byte range without reading them all: a binary search skips leading
 * runs that end too early, and the walk stops at the first that starts too late. The tables are
 * built once, so the runs must not change afterwards.
 */
#include "engine/text/bidi_runs_by_start.h"

#include <algorithm>

namespace qor::text::harfbuzz {

BidiRunsByStart::BidiRunsByStart(const std::vector<BidiRun>& runs) : runs_(runs), byStart_(runs.size()) {
  for (std::size_t i = 0; i < byStart_.size(); ++i) byStart_[i] = i;
  std::stable_sort(byStart_.begin(), byStart_.end(),
                   [&](std::size_t x, std::size_t y) { return runs[x].start < runs[y].start; });
  reach_.reserve(byStart_.size());
  // Ends 5, 3, 9 give 5, 5, 9: the values never fall, which the binary search needs.
  for (const std::size_t i : byStart_) reach_.push_back(std::max(reach_.empty() ? runs[i].end : reach_.back(), runs[i].end));
}

std::vector<std::size_t> BidiRunsByStart::crossing(std::int32_t start, std::int32_t end) const {
  std::vector<std::size_t> found;
  // Runs before the first whose reach passes `start` end at or before it.
  for (auto k = std::size_t(std::upper_bound(reach_.begin(), reach_.end(), start) - reach_.begin());
       k < byStart_.size() && runs_[byStart_[k]].start < end; ++k) {
    const BidiRun& run = runs_[byStart_[k]];
    // A short run behind a longer one can still end before `start`, so each is tested.
    if (std::max(start, run.start) < std::min(end, run.end)) found.push_back(byStart_[k]);
  }
  // Back from start order to visual order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace qor::text::harfbuzz
