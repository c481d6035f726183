// The pictures effects read by URI (the tables of LUT filters), taken from
// the image cache.
#pragma once

#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/gfx/effect_image.h"

namespace qor::render {

// The raster picture at `uri` as effect pixels; nothing while it loads,
// when it failed, or when it is no raster picture (the effect then passes
// its input through).
std::optional<gfx::EffectImage> loadEffectImage(core::ServiceRegistry& services, const std::string& uri);

}  // namespace qor::render
