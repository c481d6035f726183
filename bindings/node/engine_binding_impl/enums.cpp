// Enumeration values by name, as JavaScript passes them.
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "api/enumerator_names.h"
#include "api/types.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace {

// The tables' type is the engine's, so that a name goes through the one
// conversion the writes by key use.
using EnumName = qor::EnumeratorName;

// The value of `name` in `names`; otherwise the engine's error listing the
// names, thrown.
std::uint32_t fromString(Napi::Env env, std::span<const EnumName> names, const std::string& name) {
  // Every parser in this file ends here, so all names are matched by the same rule and refused
  // with the same kind of error. The thrown error is built from the engine's own, which keeps its
  // message and code.
  auto value = qor::enumeratorValueOrError(names, name);
  if (!value.hasValue()) throw engineError(env, value.error());
  return value.value();
}

// Also the table for size modes, so a name added here is accepted by both parsers.
constexpr EnumName kPositionModes[] = {{"Absolute", 0}, {"Percent", 1}, {"Auto", 2}};
// Center is 2 for block alignments but 1 in the content fill tables below, where Right and Bottom
// are 2. The tables therefore cannot stand in for each other, although the names are the same.
constexpr EnumName kHorizontalBlockAlignments[] = {{"Left", 0}, {"Right", 1}, {"Center", 2}};
constexpr EnumName kVerticalBlockAlignments[] = {{"Top", 0}, {"Bottom", 1}, {"Center", 2}};
constexpr EnumName kBooleanOperations[] = {{"Difference", 0}, {"Intersection", 1}, {"Union", 2}, {"XOR", 3}};
constexpr EnumName kContentFillModes[] = {{"Crop", 0}, {"Cover", 1}, {"Contain", 2}};
constexpr EnumName kHorizontalContentFillAlignments[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}};
constexpr EnumName kVerticalContentFillAlignments[] = {{"Top", 0}, {"Center", 1}, {"Bottom", 2}};
// The values run from 0 to 26 without a gap. Normal is 1, not 0, so a zeroed value reads as
// "PassThrough".
constexpr EnumName kBlendModes[] = {
    {"PassThrough", 0},  {"Normal", 1},     {"Darken", 2},      {"Multiply", 3},    {"ColorBurn", 4},
    {"LinearBurn", 5},   {"DarkenColor", 6}, {"Lighten", 7},    {"Screen", 8},      {"ColorDodge", 9},
    {"LinearDodge", 10}, {"LightenColor", 11}, {"Overlay", 12}, {"SoftLight", 13},  {"HardLight", 14},
    {"VividLight", 15},  {"LinearLight", 16}, {"PinLight", 17}, {"HardMix", 18},    {"Difference", 19},
    {"Exclusion", 20},   {"Subtract", 21},  {"Divide", 22},     {"Hue", 23},        {"Saturation", 24},
    {"Color", 25},       {"Luminosity", 26}};
// strokeStyleToString names its default by position in this table, so Solid has to stay at index
// 5, or the index there has to change with it.
constexpr EnumName kStrokeStyles[] = {{"Dashed", 0},     {"DashedRound", 1},     {"Dotted", 2},
                                      {"LongDashed", 3}, {"LongDashedRound", 4}, {"Solid", 5}};
constexpr EnumName kStrokePositions[] = {{"Center", 0}, {"Inner", 1}, {"Outer", 2}};
// Miter is the default of the reading side through its index 1; reordering the rows would change
// that default without a compile error.
constexpr EnumName kStrokeCornerGeometries[] = {{"Bevel", 0}, {"Miter", 1}, {"Round", 2}};
constexpr EnumName kStrokeCaps[] = {{"Butt", 0}, {"Round", 1}, {"Square", 2}};
constexpr EnumName kSceneLayouts[] = {{"Free", 0}, {"VerticalStack", 1}, {"HorizontalStack", 2}, {"DepthStack", 3}};
constexpr EnumName kAnimationEasings[] = {
    {"Linear", 0},          {"EaseIn", 1},        {"EaseOut", 2},         {"EaseInOut", 3},
    {"EaseInQuart", 4},     {"EaseOutQuart", 5},  {"EaseInOutQuart", 6},  {"EaseInQuint", 7},
    {"EaseOutQuint", 8},    {"EaseInOutQuint", 9}, {"EaseInBack", 10},    {"EaseOutBack", 11},
    {"EaseInOutBack", 12},  {"EaseInSpring", 13}, {"EaseOutSpring", 14},  {"EaseInOutSpring", 15}};
constexpr EnumName kDesignUnits[] = {{"Pixel", 0}, {"Millimeter", 1}, {"Inch", 2}};
// The values are the weights themselves, not positions. Two spellings, "light" and "Light", give
// 300; the other names have one spelling each, so "Bold" is refused while "bold" gives 700.
constexpr EnumName kFontWeights[] = {{"thin", 100},     {"extraLight", 200}, {"light", 300}, {"Light", 300},
                                     {"normal", 400},   {"medium", 500},     {"semiBold", 600}, {"bold", 700},
                                     {"extraBold", 800}, {"heavy", 900}};
constexpr EnumName kTextCases[] = {{"Normal", 0}, {"Uppercase", 1}, {"Lowercase", 2}, {"Titlecase", 3}};
// The values skip 3: Auto is 4, so a row's position cannot be used as its value here.
constexpr EnumName kHorizontalTextAlignments[] = {{"Left", 0}, {"Right", 1}, {"Center", 2}, {"Auto", 4}};
// These names are lower case, unlike those of most tables here, and "Italic" is refused.
constexpr EnumName kFontStyles[] = {{"normal", 0}, {"italic", 1}};
constexpr EnumName kListStyles[] = {{"None", 0}, {"Unordered", 1}, {"Ordered", 2}};
constexpr EnumName kSceneModes[] = {{"Design", 0}, {"Video", 1}};
constexpr EnumName kFontSizeUnits[] = {{"Pixel", 0}, {"Point", 1}};
// The same names and numbers as kBooleanOperations, but cast to a different engine type by the
// caller, so the two can change apart.
constexpr EnumName kCutoutOperations[] = {{"Difference", 0}, {"Intersection", 1}, {"Union", 2}, {"XOR", 3}};
constexpr EnumName kCutoutTypes[] = {{"Solid", 0}, {"Dashed", 1}};
// The values are single bits that can be joined: Underline with Overline is 1 | 4 = 5. That is why
// there is no 3, which would mean Underline with Strikethrough.
constexpr EnumName kTextDecorationLines[] = {{"None", 0}, {"Underline", 1}, {"Strikethrough", 2}, {"Overline", 4}};
constexpr EnumName kTextDecorationStyles[] = {{"Solid", 0}, {"Double", 1}, {"Dotted", 2}, {"Dashed", 3}, {"Wavy", 4}};
constexpr EnumName kZoomAutoFitAxes[] = {{"Both", 0}, {"Horizontal", 1}, {"Vertical", 2}};
constexpr EnumName kGlobalScopeStates[] = {{"Allow", 0}, {"Deny", 1}, {"Defer", 2}};
// The order has to match the order of the alternatives in qor::BlockState, because
// blockStateToNapiValue uses the variant's index as the row number. The values serve the other
// direction, in the switch of blockStateFromNapiValue.
constexpr EnumName kBlockStateTypes[] = {{"Ready", 0}, {"Error", 1}, {"Pending", 2}};
// Here too the row number has to equal the value, because the error type is used as an index when
// a state is written. Unknown has to stay at row 3, the fallback there.
constexpr EnumName kBlockStateErrorTypes[] = {
    {"AudioDecoding", 0}, {"ImageDecoding", 1}, {"FileFetch", 2}, {"Unknown", 3}, {"VideoDecoding", 4}};

}  // namespace

std::uint32_t positionModeFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kPositionModes, name);
}
// Uses the position modes' table, so "Auto" gives 2 for a size as for a position.
std::uint32_t sizeModeFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kPositionModes, name);
}
std::uint32_t horizontalBlockAlignmentFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kHorizontalBlockAlignments, name);
}
std::uint32_t verticalBlockAlignmentFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kVerticalBlockAlignments, name);
}
std::uint32_t booleanOperationFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kBooleanOperations, name);
}
std::uint32_t contentFillModeFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kContentFillModes, name);
}
std::uint32_t horizontalContentFillAlignmentFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kHorizontalContentFillAlignments, name);
}
std::uint32_t verticalContentFillAlignmentFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kVerticalContentFillAlignments, name);
}
std::uint32_t blendModeFromString(Napi::Env env, const std::string& name) { return fromString(env, kBlendModes, name); }
std::uint32_t strokeStyleFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kStrokeStyles, name);
}
std::uint32_t strokePositionFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kStrokePositions, name);
}
std::uint32_t strokeCornerGeometryFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kStrokeCornerGeometries, name);
}
std::uint32_t strokeCapFromString(Napi::Env env, const std::string& name) { return fromString(env, kStrokeCaps, name); }
std::uint32_t sceneLayoutFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kSceneLayouts, name);
}
std::uint32_t sceneModeFromString(Napi::Env env, const std::string& name) { return fromString(env, kSceneModes, name); }
std::uint32_t fontSizeUnitFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kFontSizeUnits, name);
}
std::uint32_t designUnitFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kDesignUnits, name);
}
std::uint32_t animationEasingFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kAnimationEasings, name);
}
// The result is a weight such as 400 for "normal", ready to be cast to the engine's weight type.
std::uint32_t fontWeightFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kFontWeights, name);
}
std::uint32_t textCaseFromString(Napi::Env env, const std::string& name) { return fromString(env, kTextCases, name); }
std::uint32_t horizontalTextAlignmentFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kHorizontalTextAlignments, name);
}
std::uint32_t listStyleFromString(Napi::Env env, const std::string& name) { return fromString(env, kListStyles, name); }
std::uint32_t globalScopeStateFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kGlobalScopeStates, name);
}
std::uint32_t fontStyleFromString(Napi::Env env, const std::string& name) { return fromString(env, kFontStyles, name); }
std::uint32_t cutoutOperationFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kCutoutOperations, name);
}
std::uint32_t zoomAutoFitAxisFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kZoomAutoFitAxes, name);
}
std::uint32_t cutoutTypeFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kCutoutTypes, name);
}
std::uint32_t textDecorationStyleFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kTextDecorationStyles, name);
}
// Takes one name for each call; a caller that wants several lines has to join the returned bits
// itself. "None" gives 0 and so adds nothing to such a union.
std::uint32_t textDecorationLineFromString(Napi::Env env, const std::string& name) {
  return fromString(env, kTextDecorationLines, name);
}

// Searches by value, not by position: 19 gives "Difference", and 27, one past the last row, gives
// "Normal".
std::string blendModeToString(std::uint32_t value) {
  for (const auto& entry : kBlendModes) {
    if (entry.value == value) return std::string(entry.name);
  }
  return "Normal";
}

Napi::Object blockStateToNapiValue(Napi::Env env, const qor::BlockState& state) {
  Napi::Object object = Napi::Object::New(env);
  // The variant's index picks the name: a pending state has index 2 and so reads "Pending". A
  // Ready state gets no further property, as neither branch below applies.
  object.Set("type", std::string(kBlockStateTypes[state.index()].name));
  if (const auto* pending = std::get_if<qor::BlockStatePending>(&state)) {
    // Widening to double is exact, so a progress of 0.5 stays 0.5, while the float nearest 0.1
    // shows as 0.10000000149011612.
    object.Set("progress", static_cast<double>(pending->progress));
  } else if (const auto* error = std::get_if<qor::BlockStateError>(&state)) {
    // The unsigned type lets one comparison cover both ends: a negative number would become a huge
    // one and fail the bound below.
    const auto type = static_cast<std::size_t>(error->type);
    // The bound keeps the index inside the table's five rows: 4 gives "VideoDecoding", 5 falls
    // back to row 3, "Unknown".
    object.Set("errorType", std::string(kBlockStateErrorTypes[type < std::size(kBlockStateErrorTypes) ? type : 3].name));
  }
  return object;
}

qor::BlockState blockStateFromNapiValue(const Napi::Object& object) {
  const Napi::Value type = object.Get("type");
  // Checked by hand because As() below does not convert; a missing "type" is undefined and is
  // refused here as well.
  if (!type.IsString()) throw argumentError(object.Env(), "A string was expected");
  const std::string name = type.As<Napi::String>().Utf8Value();
  // An unknown name throws inside fromString, so only 0, 1 and 2 reach the switch, and the default
  // branch stands for "Ready" alone.
  switch (fromString(object.Env(), kBlockStateTypes, name)) {
    case 2: {
      const Napi::Value progress = object.Get("progress");
      // Only a real number is converted. The text "0.5" or a missing property gives 0 and raises
      // no error, and the range is not checked here.
      return qor::BlockStatePending{progress.IsNumber() ? toFloat(progress, "progress", NonFinite::ToEngine) : 0.0f};
    }
    case 1: {
      const Napi::Value errorType = object.Get("errorType");
      // This default holds when the property is missing or not a string. A string that names no
      // error type still throws, so a misspelled name does not turn into Unknown.
      auto kind = qor::BlockStateErrorType::Unknown;
      if (errorType.IsString()) {
        kind = static_cast<qor::BlockStateErrorType>(
            fromString(object.Env(), kBlockStateErrorTypes, errorType.As<Napi::String>().Utf8Value()));
      }
      return qor::BlockStateError{kind};
    }
    default:
      return qor::BlockStateReady{};
  }
}

// The stroke names of the getters; a value outside the table reads as the
// setter's default.
namespace {
// The default is given as a row number, not as a value, and is not checked against the table's
// size, so each caller has to pass a row that exists. An enumeration value that is found never
// touches it.
std::string nameOf(std::span<const EnumName> names, std::size_t defaultIndex, std::uint32_t value) {
  for (const auto& entry : names) {
    if (entry.value == value) return std::string(entry.name);
  }
  return std::string(names[defaultIndex].name);
}
}  // namespace

// Row 5 is "Solid": a value of 2 gives "Dotted", a value of 9 gives "Solid".
std::string strokeStyleToString(std::uint32_t value) { return nameOf(kStrokeStyles, 5, value); }
std::string strokePositionToString(std::uint32_t value) { return nameOf(kStrokePositions, 0, value); }
// Row 1 is "Miter", the only default among these five that is neither the first row nor the last.
std::string strokeCornerGeometryToString(std::uint32_t value) { return nameOf(kStrokeCornerGeometries, 1, value); }
std::string strokeCapToString(std::uint32_t value) { return nameOf(kStrokeCaps, 0, value); }
// The styles are plain numbers, not bits like the decoration lines, so one value has one name: 4
// gives "Wavy", and 5 falls back to "Solid".
std::string textDecorationStyleToString(std::uint32_t value) { return nameOf(kTextDecorationStyles, 0, value); }

}  // namespace dravik_native
