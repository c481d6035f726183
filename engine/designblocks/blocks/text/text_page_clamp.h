// The page-edge width clamp of text blocks during editing (setting
// "features/clampTextBlockWidthToPageDimensionsDuringEditing"): an
// automatically sized text block that is being edited wraps where it meets
// its page's edge instead of growing past it, and a block sticking out of
// its page is pulled back to the page's width. The width found is kept on
// the block (TextClampedMaxWidth) and limits it after the edit too, until
// the next edit starts.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks {

// The page a block lies on: the block itself when it is a page, else the
// page named by the nearest PageRef up its parents; null without one.
ecs::Entity findPageOfTextBlock(const entities::SceneEntitiesService& entities, ecs::Entity block);

// Whether the clamp setting is on (false without the engine's settings).
bool textPageClampEnabled(core::ServiceRegistry& services);

// The width the measure of an automatic-width block wraps at, `width` when
// nothing limits it: during an edit the width left up to its page's edge
// (on the sides its alignment grows to) once the block reaches that edge;
// after an edit the width it was held to. Starting an edit drops a width
// kept from an earlier one. Updates the block's TextClampedMaxWidth.
float clampTextMeasureWidth(core::ServiceRegistry& services, ecs::Entity block, float width);

// After layout: an automatic-width block being edited that sticks out of its
// page is laid out at the width of the page's part it covers and moved
// onto it. Returns whether the block's frame changed.
bool clampTextFrameToPage(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::designblocks
