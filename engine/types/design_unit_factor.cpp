/*
 * Converts by way of pixels: at 254 dpi a millimetre is 10 pixels, and dividing by 254 gives
 * inches.
 */
#include "engine/types/design_unit_factor.h"

namespace qor::types {

float designUnitFactor(DesignUnit from, DesignUnit to, float dpi) {
  float factor = from == DesignUnit::Inch ? dpi : from == DesignUnit::Millimeter ? dpi / 25.4f : 1.0f;
  if (to != DesignUnit::Pixel) factor /= dpi;
  if (to == DesignUnit::Millimeter) factor *= 25.4f;
  return factor;
}

}  // namespace qor::types
