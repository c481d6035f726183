// Painting one block with the colour of a colour asset: a text colour (and
// its colour fill), else a colour fill, else an enabled stroke, drop shadow
// or background, whichever comes first.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"
#include "engine/types/color.h"

namespace qor::assetapply {

// The engine colour of an asset colour: sRGB with alpha 1, CMYK, or a spot
// colour by name and external reference; tint 1.
types::Color toEngineColor(const assets::AssetColor& color);

// "ASSET.COLOR_MISSING" without a colour, "ASSET.CANNOT_APPLY_COLOR_NO_TARGET"
// for a block with nothing to paint; nothing is written then. The block must
// be live.
Result<void> applyColorAssetToEntity(entities::SceneEntitiesService& scene, const assets::FindAssetResult& asset,
                                     ecs::Entity block);

}  // namespace qor::assetapply
