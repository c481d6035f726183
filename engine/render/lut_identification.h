// Which built-in LUT a LUT filter shows. A LUT filter whose filterId is
// empty gets the identifier of the built-in LUT whose image file has the
// same bytes ("//velmar.dravik.filters.lut/<name>"), found by the Base64
// SHA-256 digest of the file through the table of built-in LUT digests.
// A LUT that is not built in gets an empty filterId, and its digest is
// printed once (a line to add to the table). The answer for each URI is
// kept for the life of the process in a cache shared by all engines, which
// is locked: engines may draw on several threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::render {

// The built-in LUT identifier for a digest, or nothing.
std::optional<std::string_view> builtInLutForDigest(std::string_view digest);

// The identifier for the LUT image at `uri` whose file bytes `readBytes`
// gives (nothing when they cannot be read yet: then nothing is kept and a
// later call tries again). An empty identifier is an answer too.
std::optional<std::string> identifyLut(const std::string& uri,
                                       const std::function<std::optional<std::string>()>& readBytes);

// Fills the empty filterId of every enabled LUT filter in the block's
// effect stack whose table image is decoded; a filterId once set is kept.
void identifyLutFilters(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::render
