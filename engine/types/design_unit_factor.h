// How lengths convert between design units.
#pragma once

#include "engine/types/enums.h"

namespace qor::types {

// The factor that turns lengths in `from` into lengths in `to` at `dpi`
// (pixels per inch).
float designUnitFactor(DesignUnit from, DesignUnit to, float dpi);

}  // namespace qor::types
