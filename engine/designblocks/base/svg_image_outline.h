// The outline of an SVG image as a cut-out takes it: the union of its filled
// shapes stretched over a frame.
#pragma once

#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/gfx/core/path.h"

namespace qor::designblocks {

// The outline of the SVG image at `uri` stretched over a w x h frame;
// nothing while it loads, for a raster image, or for a document without
// filled shapes.
std::optional<gfx::Path> svgImageOutline(core::ServiceRegistry& services, const std::string& uri, float w, float h);

}  // namespace qor::designblocks
