// The names of the engine's enumerations as JavaScript passes and receives
// them (enums.cpp), and block states as JavaScript objects.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>

#include "api/qor_block_state.h"

namespace dravik_native {

// Each converter takes the name passed from JavaScript (compared exactly) and
// returns the enumeration's numeric value; callers cast it to the engine
// type. An unknown name (another case, an empty text) throws the engine's
// "BLOCK.PROPERTY_INVALID_ENUM_VALUE_CHOICES" listing the names, through the
// conversion that setEnum uses too, before anything is changed.

std::uint32_t positionModeFromString(Napi::Env env, const std::string& name);
std::uint32_t sizeModeFromString(Napi::Env env, const std::string& name);
std::uint32_t horizontalBlockAlignmentFromString(Napi::Env env, const std::string& name);
std::uint32_t verticalBlockAlignmentFromString(Napi::Env env, const std::string& name);
std::uint32_t booleanOperationFromString(Napi::Env env, const std::string& name);
std::uint32_t contentFillModeFromString(Napi::Env env, const std::string& name);
std::uint32_t horizontalContentFillAlignmentFromString(Napi::Env env, const std::string& name);
std::uint32_t verticalContentFillAlignmentFromString(Napi::Env env, const std::string& name);
std::uint32_t blendModeFromString(Napi::Env env, const std::string& name);
std::uint32_t strokeStyleFromString(Napi::Env env, const std::string& name);
std::uint32_t strokePositionFromString(Napi::Env env, const std::string& name);
std::uint32_t strokeCornerGeometryFromString(Napi::Env env, const std::string& name);
std::uint32_t strokeCapFromString(Napi::Env env, const std::string& name);
std::uint32_t sceneLayoutFromString(Napi::Env env, const std::string& name);
std::uint32_t sceneModeFromString(Napi::Env env, const std::string& name);
std::uint32_t fontSizeUnitFromString(Napi::Env env, const std::string& name);
std::uint32_t designUnitFromString(Napi::Env env, const std::string& name);
std::uint32_t animationEasingFromString(Napi::Env env, const std::string& name);
std::uint32_t fontWeightFromString(Napi::Env env, const std::string& name);
std::uint32_t textCaseFromString(Napi::Env env, const std::string& name);
std::uint32_t horizontalTextAlignmentFromString(Napi::Env env, const std::string& name);
std::uint32_t listStyleFromString(Napi::Env env, const std::string& name);
std::uint32_t globalScopeStateFromString(Napi::Env env, const std::string& name);
std::uint32_t fontStyleFromString(Napi::Env env, const std::string& name);
std::uint32_t cutoutOperationFromString(Napi::Env env, const std::string& name);
std::uint32_t cutoutTypeFromString(Napi::Env env, const std::string& name);
std::uint32_t zoomAutoFitAxisFromString(Napi::Env env, const std::string& name);
// A decoration style's number, and a decoration line's bit (0 for None).
std::uint32_t textDecorationStyleFromString(Napi::Env env, const std::string& name);
std::uint32_t textDecorationLineFromString(Napi::Env env, const std::string& name);

// The name of a decoration style; "Solid" for values outside the table.
std::string textDecorationStyleToString(std::uint32_t value);
// The name of a blend mode value; "Normal" for values outside the table.
std::string blendModeToString(std::uint32_t value);
// The names of stroke values; a value outside its table gives the default
// of the matching parser ("Solid", "Center", "Miter", "Butt").
std::string strokeStyleToString(std::uint32_t value);
std::string strokePositionToString(std::uint32_t value);
std::string strokeCornerGeometryToString(std::uint32_t value);
std::string strokeCapToString(std::uint32_t value);

// A block state as a JavaScript object: {type: "Ready"}, {type: "Pending",
// progress} or {type: "Error", errorType}, "type" first. An error type
// outside the table is named "Unknown".
Napi::Object blockStateToNapiValue(Napi::Env env, const qor::BlockState& state);
// The block state an object describes. A "type" that is not a string throws
// a TypeError, and an unknown name of a type or an error type is refused as
// the enumerations refuse one. "progress" (Pending) and "errorType" (Error)
// of the wrong kind give 0 and Unknown.
qor::BlockState blockStateFromNapiValue(const Napi::Object& object);

}  // namespace dravik_native
