// Shared parts of the linear and radial gradient fills: their components,
// the "gradient" stop object and the point objects of their documents.
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

// Fill tags, connections and the default colour stops (resetting them).
void addGradientComponents(SceneEntitiesService& entities, Entity entity);
// True (and the context told to paint nothing) when the fill has no stops.
bool gradientPaintsNothing(SceneEntitiesService& entities, Entity entity, FillRenderContext& context);
// "gradient": "version" 1 and "colorStops".
void writeGradientStops(cereal::JSONOutputArchive& archive, const SceneEntitiesService& entities, Entity entity);
// "version" 1, "x" and "y" under `name`.
void writePoint(cereal::JSONOutputArchive& archive, const char* name, float x, float y);
void readPoint(cereal::JSONInputArchive& archive, const char* name, float& x, float& y);

}  // namespace qor::designblocks
