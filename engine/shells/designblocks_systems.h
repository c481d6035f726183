// Design-block components and systems the engine's schedule and event wiring
// name, beyond those of components_designblocks.h and events_components.h.
// Owed by the design-block model (render requests, frames, page and
// interaction tags, the per-frame block systems), the page, text and track
// blocks, and the design-block registration (the alpha-affecting props
// base). Until they are built these are plain records without the fields
// their owners will give them, and the systems do nothing.
#pragma once

#include "engine/shells/components_designblocks.h"
#include "engine/shells/events_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::designblocks {

// Render requests: the block must be drawn again; a pending block finished
// loading. Only their presence is read.
struct NeedsRenderTag {};
struct PendingDoneTag {};

// Block geometry, content and structure.
struct Text {};
struct Track {};
struct OutOfPageTag {};
struct DontShowShapeOutlineHighlight {};

// Interaction restrictions.
struct DisableSelectionTag {};
struct DisableHighlightTag {};
struct FixedSizeTag {};
struct FixedAspectRatioTag {};

class DesignBlocksSystem final : public shells::UnbuiltSystem<DesignBlocksSystem> {};
class DesignBlocksPostLayoutSystem final : public shells::UnbuiltSystem<DesignBlocksPostLayoutSystem> {};
// The real system mutes the scene's component events while it works.
class PropertySyncSystem final : public shells::UnbuiltSystem<PropertySyncSystem> {};
class DesignBlockStateCheckSystem final : public shells::UnbuiltSystem<DesignBlockStateCheckSystem> {};

}  // namespace qor::designblocks
