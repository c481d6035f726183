// The asset records that documents carry: an asset as a source stores it
// (AssetDefinition, with its typed payload, kept with the asset sources),
// and the uploaded images that older scene documents list (ImageAsset).
// Plain values: every record owns its data.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/assets/asset_records.h"

namespace qor::assets {

// An uploaded image that older scene documents list.
struct ImageAsset {
  std::string id;
  std::string imageFileURI;
  std::string thumbPath;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ImageAsset&) const = default;
};

}  // namespace qor::assets
