// The deadline of a legacy asset lookup.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::assets {

// On a block waiting for a legacy asset lookup: the elapsed engine time in
// seconds until which the lookup may wait.
struct LegacyAssetLookupTimeout {
  double value = 0.0;
  bool operator==(const LegacyAssetLookupTimeout&) const = default;
};

}  // namespace qor::assets

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::assets::LegacyAssetLookupTimeout>;
