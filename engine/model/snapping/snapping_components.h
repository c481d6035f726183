// Snapping tags: plain tags until the snapping area is built.
#pragma once

namespace qor::snapping {

struct FinishSnappingTag {};
struct PositionSnappingTag {};

}  // namespace qor::snapping
