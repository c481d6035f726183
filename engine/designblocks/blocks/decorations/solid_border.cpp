#include "engine/designblocks/blocks/decorations/solid_border.h"
#include "engine/model/designblocks/solid_border_props.h"

namespace qor::designblocks {

// Props, copying and the generic operations; the border is drawn by the
// renderer.
template class DesignBlock<SolidBorder, SolidBorderProps>;

}  // namespace qor::designblocks
