// The registry of block-type objects now lives with the block-type
// interface; this header stays so that existing includes keep compiling.
#pragma once

#include "engine/designblocks/design_block.h"
