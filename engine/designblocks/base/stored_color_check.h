// What a document keeps of a colour value, as its readers check it: one of
// the three colour spaces (a document of any other refuses to load), names
// without U+0000 (a document's texts end there as they load) and within the
// budget of names ("text/maxNameLength", so that a document's reader takes
// them), and channels
// and tints within [0, 1]. Every setter of a colour (by key, of a stroke, a
// drop shadow, a text range, a gradient stop, a setting) checks a colour here
// before it writes it.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "engine/model/settings/qor_settings.h"
#include "engine/result/error.h"
#include "engine/types/color.h"

namespace qor::designblocks {

// Nothing for a colour a document keeps, else, in this order:
// "BLOCK.COLOR_SPACE_INVALID" for a colour space that is none of sRGB, CMYK
// and SpotColor, "BLOCK.PROPERTY_TEXT_HOLDS_NUL" for a spot colour name or
// external reference holding U+0000, "UTILS.SETTING_LIMIT_EXCEEDED" for one
// longer than "text/maxNameLength", "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE"
// for the first channel outside [0, 1] (NaN included),
// "BLOCK.COLOR_TINT_OUT_OF_RANGE" for a CMYK or spot colour's tint outside
// it and "BLOCK.VALUE_NOT_FINITE" for an sRGB colour's tint that is not
// finite (a document holds the tint of every colour).
std::optional<Error> checkStoredColor(const settings::QORSettings& settings, const types::Color& color);

// The colour as its document keeps it, and so as a load gives it back: a
// spot colour without components and an sRGB or CMYK colour without a spot
// colour name (neither is written). Every setter of a colour writes this.
types::Color keptColor(types::Color color);

// "BLOCK.COLOR_SPACE_INVALID" naming `value` (as the caller passed it,
// before it was narrowed to a colour space).
Error invalidColorSpace(double value);

// The refusal of a spot colour entry a saved document could not keep: a
// name holding U+0000 ("BLOCK.PROPERTY_TEXT_HOLDS_NUL") or longer than
// "text/maxNameLength" ("UTILS.SETTING_LIMIT_EXCEEDED"), then the first NaN
// or endless channel of its approximation ("BLOCK.VALUE_NOT_FINITE").
std::optional<Error> checkStoredSpotColor(const settings::QORSettings& settings, std::string_view name,
                                          std::initializer_list<float> channels);

}  // namespace qor::designblocks
