// Enumerations of the core value types. The numbers are stored in documents
// and exchanged through reflection, so every value is spelled out.
#pragma once

#include <cstdint>

namespace qor::types {

enum class ColorSpace : std::uint8_t { sRGB = 0, CMYK = 1, SpotColor = 2 };

enum class ContentFillMode : std::uint8_t { Crop = 0, Cover = 1, Contain = 2 };

enum class HorizontalContentFillAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2 };

enum class VerticalContentFillAlignment : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

enum class DesignUnit : std::uint8_t { Pixel = 0, Millimeter = 1, Inch = 2 };

enum class StackAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Depth = 2 };

// Auto is 4; no value has the number 3.
enum class HorizontalTextAlignment : std::uint8_t { Left = 0, Right = 1, Center = 2, Auto = 4 };

enum class VerticalTextAlignment : std::uint8_t { Top = 0, Bottom = 1, Center = 2 };

// Numbered 0 to 7, not with the EXIF tag's numbers 1 to 8.
enum class ExifOrientation : std::uint32_t {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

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

enum class StrokeCap : std::uint32_t { Butt = 0, Round = 1, Square = 2 };

}  // namespace qor::types

namespace qor::core {

enum class EditorRole : std::uint8_t { Creator = 0, Adopter = 1, Viewer = 2, Presenter = 3 };

}  // namespace qor::core
