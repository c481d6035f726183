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
// type. An unknown name prints one warning line to standard error,
//   [dravik_native] Warning: Unknown <Enum> value '<name>', defaulting to '<default>'
// and gives the default. Only booleanOperationFromString throws instead.

std::uint32_t positionModeFromString(const std::string& name);
std::uint32_t sizeModeFromString(const std::string& name);
std::uint32_t horizontalBlockAlignmentFromString(const std::string& name);
std::uint32_t verticalBlockAlignmentFromString(const std::string& name);
// Throws Error "Unknown boolean operation: <name>".
std::uint32_t booleanOperationFromString(Napi::Env env, const std::string& name);
std::uint32_t contentFillModeFromString(const std::string& name);
std::uint32_t horizontalContentFillAlignmentFromString(const std::string& name);
std::uint32_t verticalContentFillAlignmentFromString(const std::string& name);
std::uint32_t blendModeFromString(const std::string& name);
std::uint32_t strokeStyleFromString(const std::string& name);
std::uint32_t strokePositionFromString(const std::string& name);
std::uint32_t strokeCornerGeometryFromString(const std::string& name);
std::uint32_t strokeCapFromString(const std::string& name);
std::uint32_t sceneLayoutFromString(const std::string& name);
std::uint32_t designUnitFromString(const std::string& name);
std::uint32_t animationEasingFromString(const std::string& name);
std::uint32_t fontWeightFromString(const std::string& name);
// Whether `name` is one of the font weights' names, and those names
// ("thin, extraLight, …, heavy").
bool isFontWeightName(const std::string& name);
std::string fontWeightNames();
std::uint32_t textCaseFromString(const std::string& name);
std::uint32_t horizontalTextAlignmentFromString(const std::string& name);
std::uint32_t globalScopeStateFromString(const std::string& name);
std::uint32_t fontStyleFromString(const std::string& name);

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
// a TypeError; an unknown type name warns (as the enumerations do) and gives
// Ready. "progress" (Pending) and "errorType" (Error) of the wrong kind give
// 0 and Unknown.
qor::BlockState blockStateFromNapiValue(const Napi::Object& object);

}  // namespace dravik_native
