// Name tables of the property table's enumerations, in registration order.
#include "api/properties/qor_property_enums.h"

#include "api/qor.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"

namespace qor {

namespace {

// The tables give the spelling and stored number of every enumerator, and enumeration<E> in
// qor_property_table.cpp uses them in both directions: a stored 10 reads as "EaseInBack", and
// writing "EaseInBack" stores 10. The numbers must agree with the values of the C++ enumeration,
// because the accessors cast between the two without a further check.
constexpr EnumeratorName kAnimationEasing[] = {
    {"Linear", 0},         {"EaseIn", 1},         {"EaseOut", 2},         {"EaseInOut", 3},
    {"EaseInQuart", 4},    {"EaseOutQuart", 5},   {"EaseInOutQuart", 6},  {"EaseInQuint", 7},
    {"EaseOutQuint", 8},   {"EaseInOutQuint", 9}, {"EaseInBack", 10},     {"EaseOutBack", 11},
    {"EaseInOutBack", 12}, {"EaseInSpring", 13},  {"EaseOutSpring", 14},  {"EaseInOutSpring", 15}};
// Zero is "PassThrough" and not "Normal", so a zero-valued blend mode reads back as "PassThrough".
constexpr EnumeratorName kBlendMode[] = {
    {"PassThrough", 0}, {"Normal", 1},      {"Darken", 2},      {"Multiply", 3},     {"ColorBurn", 4},
    {"LinearBurn", 5},  {"DarkenColor", 6}, {"Lighten", 7},     {"Screen", 8},       {"ColorDodge", 9},
    {"LinearDodge", 10}, {"LightenColor", 11}, {"Overlay", 12}, {"SoftLight", 13},   {"HardLight", 14},
    {"VividLight", 15}, {"LinearLight", 16}, {"PinLight", 17},  {"HardMix", 18},     {"Difference", 19},
    {"Exclusion", 20},  {"Subtract", 21},   {"Divide", 22},     {"Hue", 23},         {"Saturation", 24},
    {"Color", 25},      {"Luminosity", 26}};
constexpr EnumeratorName kContentFillMode[] = {{"Crop", 0}, {"Cover", 1}, {"Contain", 2}};
constexpr EnumeratorName kHorizontalContentFillAlignment[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}};
constexpr EnumeratorName kVerticalContentFillAlignment[] = {{"Top", 0}, {"Center", 1}, {"Bottom", 2}};
// Shared by SizeMode and PositionMode, so an entry added or renumbered here changes both
// enumerations.
constexpr EnumeratorName kSizeOrPositionMode[] = {{"Absolute", 0}, {"Percent", 1}, {"Auto", 2}};
constexpr EnumeratorName kDesignUnit[] = {{"Pixel", 0}, {"Millimeter", 1}, {"Inch", 2}};
// The two unit tables agree only on 0: the value 1 is "Point" here but "Millimeter" in
// kDesignUnit.
constexpr EnumeratorName kFontUnit[] = {{"Pixel", 0}, {"Point", 1}};
constexpr EnumeratorName kSceneMode[] = {{"Design", 0}, {"Video", 1}};
constexpr EnumeratorName kStrokeCap[] = {{"Butt", 0}, {"Round", 1}, {"Square", 2}};
// "Round" is 2 here and 1 in kStrokeCap, so a number means nothing without its own table.
constexpr EnumeratorName kStrokeCornerGeometry[] = {{"Bevel", 0}, {"Miter", 1}, {"Round", 2}};
constexpr EnumeratorName kStrokePosition[] = {{"Center", 0}, {"Inner", 1}, {"Outer", 2}};
constexpr EnumeratorName kStrokeStyle[] = {{"Dashed", 0},     {"DashedRound", 1},     {"Dotted", 2},
                                           {"LongDashed", 3}, {"LongDashedRound", 4}, {"Solid", 5}};
// The entries are not in numeric order: "Character" comes third but is stored as 3, and "Word"
// comes last but is stored as 2. A position in this table must therefore not be taken for a stored
// value.
constexpr EnumeratorName kTextAnimationWritingStyle[] = {{"Block", 0}, {"Line", 1}, {"Character", 3}, {"Word", 2}};

}  // namespace

// The returned span views an array with static storage duration, so it stays valid for the whole
// run and nothing is copied. The primary template is only declared, so an enumeration used in the
// property table without a specialisation here fails at link time.
template <>
std::span<const EnumeratorName> enumeratorNames<animation::AnimationEasing>() { return kAnimationEasing; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::BlendMode>() { return kBlendMode; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::ContentFillMode>() { return kContentFillMode; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::HorizontalContentFillAlignment>() {
  return kHorizontalContentFillAlignment;
}
template <>
std::span<const EnumeratorName> enumeratorNames<types::VerticalContentFillAlignment>() {
  return kVerticalContentFillAlignment;
}
// Both mode enumerations return the same array, hence "width/mode" and "position/x/mode" take the
// same three names.
template <>
std::span<const EnumeratorName> enumeratorNames<SizeMode>() { return kSizeOrPositionMode; }
template <>
std::span<const EnumeratorName> enumeratorNames<PositionMode>() { return kSizeOrPositionMode; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::DesignUnit>() { return kDesignUnit; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::FontUnit>() { return kFontUnit; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::SceneMode>() { return kSceneMode; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::StrokeCap>() { return kStrokeCap; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::StrokeCornerGeometry>() { return kStrokeCornerGeometry; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::StrokePosition>() { return kStrokePosition; }
template <>
std::span<const EnumeratorName> enumeratorNames<types::StrokeStyle>() { return kStrokeStyle; }
template <>
std::span<const EnumeratorName> enumeratorNames<animation::TextAnimationWritingStyle>() {
  return kTextAnimationWritingStyle;
}

}  // namespace qor
