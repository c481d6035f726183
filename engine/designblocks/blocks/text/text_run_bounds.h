// The one rule by which the style runs of a text are made to fit it, for
// runs that come from anywhere (a loaded document, runs moved over
// resolved variables).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/designblocks/text_run_props.h"

namespace qor::designblocks {

// Each run's bounds are clamped into [0, length] and a run given backwards
// is turned round; the runs are then ordered by their start (runs that
// start alike keep their order), each starts no earlier than the one before
// it ends, and runs left empty are dropped. Runs that already fit the text
// in order come out as they went in.
void clampTextRuns(std::vector<TextRunProps>& runs, std::int32_t length);

}  // namespace qor::designblocks
