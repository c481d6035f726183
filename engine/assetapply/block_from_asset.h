// A new block made from an asset: its block, shape and fill types come from
// the asset's meta data or its MIME type, its fill takes the asset's media,
// and it is fitted into its parent at a small random offset, selected, in
// the transform mode, as one undo step.
#pragma once

#include <functional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"
#include "engine/types/mime_type.h"

namespace qor::assetapply {

// What the caller read from the asset; empty texts take the defaults (a
// graphic with a rectangle and a colour fill, or what the MIME type asks
// for when neither block nor fill type is given).
struct AssetBlockTypes {
  std::string blockType;
  std::string shapeType;
  std::string fillType;
  std::string kind;
  types::MimeType mimeType = types::MimeType::Unknown;
  // Gives a new text block the asset's typeface with the font at "uri"
  // (the text styling lives with the engine API); errors are dropped.
  std::function<void(ecs::Entity block, const std::string& fontUri, const assets::Typeface& typeface)> setFont;
};

// Creates the block under `parent` (none for the null entity); an audio
// block goes into the current page. Fails, leaving nothing behind, for a
// MIME type no block shows ("ASSET.UNSUPPORTED_MIME_TYPE_FOR_BLOCK"), a
// cutout without "vectorPath", an audio block without a scene, and a block,
// fill or shape type that cannot be created.
Result<ecs::Entity> createFromAsset(core::ServiceRegistry& services, AssetBlockTypes types,
                                    const assets::FindAssetResult& asset, ecs::Entity parent);

}  // namespace qor::assetapply
