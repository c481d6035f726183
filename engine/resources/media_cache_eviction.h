// Taking URIs out of the engine's media caches when their resources go.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"

namespace qor::compute {

// Removes the entry of exactly `uri` from the image cache (keeping its byte
// count), the video cache and the typeface cache; keys derived from `uri`
// stay. Caches that are not registered are skipped.
void evictMediaCaches(core::ServiceRegistry& services, const std::string& uri);

// Empties the three caches; the image byte count becomes 0 (a new scene).
void clearMediaCaches(core::ServiceRegistry& services);

}  // namespace qor::compute
