// Fills through the editing operations: a block either references a fill
// render block through its Fill record (graphic blocks, pages) or keeps a
// colour in its own FillColor record (text blocks). Fill blocks are shared:
// replacing one disconnects it from the block and never destroys it. Every
// operation on a block without a fill answers "BLOCK.FILL_MISSING" (the
// switch "BLOCK.FILL_UNSUPPORTED") after the block check.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/result.h"
#include "engine/types/color.h"

namespace qor::operations {

// Whether the block has a fill record or a colour of its own.
Result<bool> supportsFill(const entities::SceneEntitiesService& entities, ecs::Entity block);

// Switches the fill on or off; needs the "fill/change" scope. With
// `recordSync`, a block with synced properties records the switch as
// "fill/enabled" for its synced blocks.
Result<void> setFillEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled, bool recordSync);
Result<bool> isFillEnabled(core::ServiceRegistry& services, ecs::Entity block);

// Whether the block has a colour of its own or a solid-colour fill block.
Result<bool> hasFillColor(core::ServiceRegistry& services, ecs::Entity block);

// Needs the "fill/change" scope; keeps the stroke's overprint.
Result<void> setFillOverprint(core::ServiceRegistry& services, ecs::Entity block, bool overprint);
Result<bool> getFillOverprint(core::ServiceRegistry& services, ecs::Entity block);

// The fill block (null for a block that keeps its own colour).
Result<ecs::Entity> getFill(core::ServiceRegistry& services, ecs::Entity block);
// Replaces the fill block. Checks: a fill record, a live fill block, a solid
// colour for text, the "fill/change" scope, and "fill/changeType" when the
// kind of fill changes (a gradient and a solid colour are one kind). A fill
// that cannot be cropped drops the block's crop; a caption's fill gets the
// caption's fill sync.
Result<void> setFill(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity fill);

// Writes the colour, as given, into the block's own FillColor or into the
// solid-colour fill block it uses (recorded for synced blocks); needs the
// "fill/change" scope. "BLOCK.FILL_SET_SOLID_COLOR_WRONG_TYPE" when its fill
// block is not a solid colour.
Result<void> setFillSolidColor(core::ServiceRegistry& services, ecs::Entity block, const types::Color& color);
// The colour of the block's own FillColor or of its solid-colour fill block.
Result<types::Color> getFillSolidColor(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
