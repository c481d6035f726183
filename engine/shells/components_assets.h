// Asset records named by the main module. Owed by the asset sources area:
// until it is built the image asset record is empty.
#pragma once

namespace qor::assets {

struct ImageAsset {
  bool operator==(const ImageAsset&) const = default;
};

// On a block waiting for a legacy asset lookup: the elapsed engine time in
// seconds until which the lookup may wait.
struct LegacyAssetLookupTimeout {
  double value = 0.0;
  bool operator==(const LegacyAssetLookupTimeout&) const = default;
};

}  // namespace qor::assets
