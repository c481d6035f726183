// The values a reflected data member keeps: the range within which a value
// written through the reflection is one the member's owner takes back as it
// was (its document reader refuses or clamps what lies outside). It is part
// of a member's registration, kept apart from the member's custom data, and
// each bound is included or left out; a side without a bound is infinite.
#pragma once

#include <limits>

namespace qor::ecs {

struct MetaRange {
  double lowest = -std::numeric_limits<double>::infinity();
  bool lowestIncluded = true;
  double highest = std::numeric_limits<double>::infinity();
  bool highestIncluded = true;

  // Whether `value` lies within the range; NaN never does.
  constexpr bool contains(double value) const {
    const bool aboveLowest = lowestIncluded ? value >= lowest : value > lowest;
    const bool belowHighest = highestIncluded ? value <= highest : value < highest;
    return aboveLowest && belowHighest;
  }

  bool operator==(const MetaRange&) const = default;
};

// The numbers above `bound`.
constexpr MetaRange metaRangeAbove(double bound) { return MetaRange{bound, false}; }
// The numbers `bound` and above.
constexpr MetaRange metaRangeFrom(double bound) { return MetaRange{bound, true}; }
// The numbers from `lowest` to `highest`, both included.
constexpr MetaRange metaRangeBetween(double lowest, double highest) { return MetaRange{lowest, true, highest, true}; }

}  // namespace qor::ecs
