// Keeping a text block's style runs (and atomic ranges) on the same
// characters while parts of the text change length: variable references
// replaced by their values, runs changed in case.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/text/text_variables.h"

namespace qor::designblocks {

// Moves the runs (ranges in the written text) onto the text with the
// references resolved: the run holding a reference grows or shrinks by the
// change in length (a shrink reaching past its end takes the rest from the
// runs after it) and later runs shift. A reference whose length does not
// change (not substituted) becomes an atomic range of the resolved text.
void moveRunsOverReferences(std::vector<TextRunProps>& runs, std::vector<TextAtomicRange>& atomicRanges,
                            const std::vector<templates::VariableReference>& references);

// Run `index` changed length by `delta` bytes: its end and every later
// run, and the atomic ranges that start at or after its old end, move by
// `delta`.
void shiftAfterRunChange(std::vector<TextRunProps>& runs, std::vector<TextAtomicRange>& atomicRanges,
                         std::size_t index, std::int32_t delta);

}  // namespace qor::designblocks
