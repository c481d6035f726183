#include "engine/designblocks/blocks/design/frame_block.h"

namespace qor::designblocks {

// Every operation of the frame block is the generic one; the type object is
// instantiated here once.
template class DesignBlock<FrameBlock, Frame>;

}  // namespace qor::designblocks
