// Bidi runs (as getBidiRuns gives them, in visual order) looked up by the
// byte ranges they cross, so that a text of many styled or fallback runs
// does not read every bidi run for each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/bidi_runs.h"

namespace qor::text::harfbuzz {

class BidiRunsByStart {
 public:
  // Keeps a reference to `runs`, which must outlive it.
  explicit BidiRunsByStart(const std::vector<BidiRun>& runs);

  // The indices into the runs of those that share bytes with [start, end),
  // in the runs' order.
  std::vector<std::size_t> crossing(std::int32_t start, std::int32_t end) const;

 private:
  const std::vector<BidiRun>& runs_;
  std::vector<std::size_t> byStart_;  // indices of the runs by start
  std::vector<std::int32_t> reach_;   // reach_[k]: the largest end of the runs byStart_[0..k]
};

}  // namespace qor::text::harfbuzz
