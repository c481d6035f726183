// The colour a text block's glyphs are filled with. The block holds it
// twice: in its FillColor and in the SolidColor of its fill render block;
// FillColor wins, and the fill block (and the Fill enabled flag) are kept in
// step with it.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {

// Copies FillColor into the fill render block and its enabled flag into
// Fill when they differ (with update notifications), then returns the
// colour to draw with: enabled with the fill block's colour (opaque black
// when the fill block is gone) while Fill is enabled, otherwise disabled
// transparent black.
types::FillColor resolveTextFillColor(entities::SceneEntitiesService& entities, ecs::Entity block);

}  // namespace qor::designblocks
