#include "engine/designblocks/blocks/decorations/solid_color_fill.h"
#include "engine/model/designblocks/solid_color_fill_props.h"

namespace qor::designblocks {

// Props, copying and the generic operations; the tint is drawn by the
// renderer.
template class DesignBlock<SolidColorFill, SolidColorFillProps>;

}  // namespace qor::designblocks
