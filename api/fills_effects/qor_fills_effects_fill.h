// Reading and writing a block's solid fill colour as a whole colour value,
// and the names of colour spaces in messages.
#pragma once

#include <string>

#include "api/qor.h"
#include "engine/types/color.h"

namespace qor {

// Writes the colour, as given, into the block's own FillColor or into the
// solid-colour fill block it uses; "BLOCK.FILL_MISSING" for a block without
// a fill and "BLOCK.FILL_SET_SOLID_COLOR_WRONG_TYPE" when its fill block is
// not a solid colour.
QORResult<void> setFillSolidColor(QOR& engine, Block block, types::Color color);

// The colour of the block's own FillColor or of its solid-colour fill block.
QORResult<types::Color> getFillSolidColor(QOR& engine, Block block);

// The reflected name of the colour space ("sRGB", "CMYK", "SpotColor"), or
// "Value not reflected." for a value without one.
std::string getColorSpaceName(types::ColorSpace space);

}  // namespace qor
