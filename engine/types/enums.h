// Enumerations of the core value types. The numbers are stored in documents
// and exchanged through reflection, so every value is spelled out.
#pragma once

#include <cstdint>

namespace qor::types {

// The value decides how a colour's four components are read: red, green, blue, alpha for sRGB and
// cyan, magenta, yellow, black for CMYK. A spot colour is looked up by its name instead.
enum class ColorSpace : std::uint8_t { sRGB = 0, CMYK = 1, SpotColor = 2 };

enum class ContentFillMode : std::uint8_t { Crop = 0, Cover = 1, Contain = 2 };

enum class HorizontalContentFillAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2 };

enum class VerticalContentFillAlignment : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

// Pixel is the unit that designUnitFactor converts through, so pixel to pixel gives 1 at any dpi.
enum class DesignUnit : std::uint8_t { Pixel = 0, Millimeter = 1, Inch = 2 };

// Not numbered like SceneLayout, where VerticalStack is 1 and HorizontalStack 2; translate by
// name, never by cast or offset.
enum class StackAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Depth = 2 };

// Auto is 4; no value has the number 3.
enum class HorizontalTextAlignment : std::uint8_t { Left = 0, Right = 1, Center = 2, Auto = 4 };

// Bottom and Center have swapped numbers compared with VerticalContentFillAlignment, so a cast
// between the two would turn one into the other.
enum class VerticalTextAlignment : std::uint8_t { Top = 0, Bottom = 1, Center = 2 };

// Numbered 0 to 7, not with the EXIF tag's numbers 1 to 8.
enum class ExifOrientation : std::uint32_t {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  // Each mirrored value is its plain counterpart plus 4, as Left = 2 and LeftMirrored = 6.
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

// Solid is the last number, not the first, so a zero-initialised style is Dashed.
enum class StrokeStyle : std::uint32_t {
  Dashed = 0,
  DashedRound = 1,
  Dotted = 2,
  LongDashed = 3,
  LongDashedRound = 4,
  Solid = 5,
};

enum class StrokePosition : std::uint32_t { Center = 0, Inner = 1, Outer = 2 };

enum class StrokeCornerGeometry : std::uint32_t { Bevel = 0, Miter = 1, Round = 2 };

// Round is 1 here but 2 in StrokeCornerGeometry.
enum class StrokeCap : std::uint32_t { Butt = 0, Round = 1, Square = 2 };

// Scenes, appearance and cut-outs.

enum class SceneLayout : std::uint32_t { Free = 0, VerticalStack = 1, HorizontalStack = 2, DepthStack = 3 };

enum class SceneMode : std::uint8_t { Design = 0, Video = 1 };

enum class FontUnit : std::uint8_t { Pixel = 0, Point = 1 };

// Zero is PassThrough, so a zero-initialised mode is not Normal.
enum class BlendMode : std::uint8_t {
  PassThrough = 0,
  Normal = 1,
  Darken = 2,
  Multiply = 3,
  ColorBurn = 4,
  LinearBurn = 5,
  DarkenColor = 6,
  Lighten = 7,
  Screen = 8,
  ColorDodge = 9,
  LinearDodge = 10,
  LightenColor = 11,
  Overlay = 12,
  SoftLight = 13,
  HardLight = 14,
  VividLight = 15,
  LinearLight = 16,
  PinLight = 17,
  HardMix = 18,
  Difference = 19,
  Exclusion = 20,
  Subtract = 21,
  Divide = 22,
  Hue = 23,
  Saturation = 24,
  Color = 25,
  Luminosity = 26,
};

enum class BooleanOperation : std::uint32_t { Difference = 0, Intersection = 1, Union = 2, XOR = 3 };

// Zero is Solid here, whereas zero in StrokeStyle is Dashed.
enum class CutoutType : std::uint32_t { Solid = 0, Dashed = 1 };

// Names and numbers match BooleanOperation, but as scoped enumerations the two convert only
// through an explicit cast.
enum class CutoutOperation : std::uint32_t { Difference = 0, Intersection = 1, Union = 2, XOR = 3 };

}  // namespace qor::types

namespace qor::core {

enum class EditorRole : std::uint8_t { Creator = 0, Adopter = 1, Viewer = 2, Presenter = 3 };

}  // namespace qor::core
