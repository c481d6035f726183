// Design-block components and systems the engine's schedule and event wiring
// name, beyond those of components_designblocks.h and events_components.h.
// Owed by the design-block model (render requests, frames, page and
// interaction tags, the property synchronisation and state check systems;
// the per-frame block systems are built and included here), the page, text
// and track
// blocks, and the design-block registration (the alpha-affecting props
// base). Until they are built these are plain records without the fields
// their owners will give them, and the systems do nothing.
#pragma once

#include "engine/designblocks/block_state_service.h"
#include "engine/designblocks/design_blocks_system.h"
#include "engine/designblocks/post_layout_system.h"
#include "engine/designblocks/property_sync_system.h"
#include "engine/shells/components_block_kinds.h"
#include "engine/shells/components_designblocks.h"
#include "engine/shells/events_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::designblocks {

// Render requests: the block must be drawn again. Only its presence is read.
struct NeedsRenderTag {};

// Block geometry, content and structure (the block props named here are in
// components_block_kinds.h).
struct OutOfPageTag {};
struct DontShowShapeOutlineHighlight {};

// Interaction restrictions.
struct DisableSelectionTag {};
// Never selectable, whatever the selection settings say (scene blocks).
struct PermanentlyNonSelectableTag {};
struct DisableHighlightTag {};
struct FixedSizeTag {};
struct FixedAspectRatioTag {};


}  // namespace qor::designblocks
