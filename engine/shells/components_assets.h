// Asset records named by the main module. The image asset record lives with
// the document records; the lookup deadline is owed by the asset sources
// area.
#pragma once

#include "engine/model/assets/image_asset.h"

namespace qor::assets {

// On a block waiting for a legacy asset lookup: the elapsed engine time in
// seconds until which the lookup may wait.
struct LegacyAssetLookupTimeout {
  double value = 0.0;
  bool operator==(const LegacyAssetLookupTimeout&) const = default;
};

}  // namespace qor::assets
