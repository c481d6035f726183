#include "engine/designblocks/base/trim_window.h"

#include "engine/model/designblocks/timing_components.h"

namespace qor::designblocks {

double playedTrimLength(const Trim& trim) { return trim.length == 0.0 ? 1.0 - trim.offset : trim.length; }

}  // namespace qor::designblocks
