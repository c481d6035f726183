// Whether layout had to hide lines of a text block: the read-only property
// "text/hasClippedLines" (and "caption/hasClippedLines").
#pragma once

#include "api/qor.h"

namespace qor {

// True when the block's last layout hides some of its lines (lines outside
// a frame that clips them); false before the block was laid out.
// BLOCK.NOT_A_TEXT_BLOCK for a block without text.
QORResult<bool> hasClippedTextLines(QOR& api, Block block);

}  // namespace qor
