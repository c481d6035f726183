// The legacy lookups of LUT and duotone effects migrated from old
// documents. Such an effect names the asset it was chosen from (the LUT by
// its lutFileURI, the duotone by legacyAssetReference) and carries
// NeedsLegacyLUTAssetLookupTag or NeedsLegacyDuoToneAssetLookupTag with a
// LegacyAssetLookupTimeout. Each draw searches the local asset sources for
// an asset with exactly that id and the needed meta keys; found, the
// effect takes the asset's values and loses its tag; past the deadline it
// gives up and keeps what it was loaded with. While waiting it is pending.
// Meta values that cannot be read (a tile count that is no base-10
// integer, a colour that is not "#rrggbb" or "#rrggbbaa") make the asset
// not match; the search goes on.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/design_block.h"

namespace qor::designblocks {

// Both do nothing for an effect without its tag.
void performLegacyLutLookup(core::ServiceRegistry& services, Entity effect);
void performLegacyDuoToneLookup(core::ServiceRegistry& services, Entity effect);

}  // namespace qor::designblocks
