// The deadline of a legacy asset lookup.
#pragma once

namespace qor::assets {

// On a block waiting for a legacy asset lookup: the elapsed engine time in
// seconds until which the lookup may wait.
struct LegacyAssetLookupTimeout {
  double value = 0.0;
  bool operator==(const LegacyAssetLookupTimeout&) const = default;
};

}  // namespace qor::assets
