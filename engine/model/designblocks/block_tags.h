// Tags of design blocks: render requests, page membership and interaction
// restrictions. Only their presence is read.
#pragma once

#include "engine/ecs/storage.h"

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

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::DisableSelectionTag>;
extern template class qor::ecs::Storage<qor::designblocks::NeedsRenderTag>;
extern template class qor::ecs::Storage<qor::designblocks::OutOfPageTag>;
extern template class qor::ecs::Storage<qor::designblocks::FixedAspectRatioTag>;
extern template class qor::ecs::Storage<qor::designblocks::DisableHighlightTag>;
extern template class qor::ecs::Storage<qor::designblocks::FixedSizeTag>;
extern template class qor::ecs::Storage<qor::designblocks::PermanentlyNonSelectableTag>;
