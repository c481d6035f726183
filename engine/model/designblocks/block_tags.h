// Tags of design blocks: render requests, page membership and interaction
// restrictions. Only their presence is read.
#pragma once

namespace qor::designblocks {

// Render requests: the block must be drawn again. Only its presence is read.
struct NeedsRenderTag {};

// Block geometry, content and structure (the text and caption props are in
// text_block_kinds.h).
struct OutOfPageTag {};
struct DontShowShapeOutlineHighlight {};

// Interaction restrictions.
struct DisableSelectionTag {};
// Never selectable, whatever the selection settings say (scene blocks).
struct PermanentlyNonSelectableTag {};
struct DisableHighlightTag {};
// On the page a block being transformed overlaps.
struct DropTargetTag {};
struct FixedSizeTag {};
struct FixedAspectRatioTag {};

}  // namespace qor::designblocks
