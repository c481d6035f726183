// Props and working record of the metrics block, the diagnostic overlay
// that shows engine statistics as a column of text lines.
#pragma once

#include <deque>

#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

inline constexpr const char* kMetricsBlockKey = "//velmar.qor/metrics";

// Marks metrics blocks; no data of its own.
struct Metrics : BaseDesignBlockProps {
  bool operator==(const Metrics&) const = default;
};

// The last samples of the update clock, oldest first, in seconds; not
// part of documents.
struct InternalMetrics {
  static constexpr std::size_t kWindow = 10;
  std::deque<double> intervals;  // between the starts of two updates
  std::deque<double> durations;  // of one update pass
  bool operator==(const InternalMetrics&) const = default;
};

}  // namespace qor::designblocks
