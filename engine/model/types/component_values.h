// Value components and enumerations of the block appearance, scenes, scopes
// and cut-outs that the main module reflects (the global scope states are in
// engine/settings/global_scopes.h): plain records.
#pragma once

#include <cstdint>

#include "engine/ecs/storage.h"
#include "engine/types/color.h"

namespace qor::types {

struct Opacity {
  float value = 1.0f;
  bool operator==(const Opacity&) const = default;
};

struct FillColor {
  Color value = makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool enabled = true;
  bool operator==(const FillColor&) const = default;
};

enum class SceneLayout : std::uint32_t { Free = 0, VerticalStack = 1, HorizontalStack = 2, DepthStack = 3 };

enum class SceneMode : std::uint8_t { Design = 0, Video = 1 };

enum class FontUnit : std::uint8_t { Pixel = 0, Point = 1 };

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

enum class CutoutType : std::uint32_t { Solid = 0, Dashed = 1 };

enum class CutoutOperation : std::uint32_t { Difference = 0, Intersection = 1, Union = 2, XOR = 3 };

// The background of a text block: its colour, corner radius and padding.
struct BackgroundColor {
  Color color;
  float cornerRadius = 0.0f;
  float paddingLeft = 0.0f;
  float paddingTop = 0.0f;
  float paddingRight = 0.0f;
  float paddingBottom = 0.0f;
  bool enabled = false;
  bool operator==(const BackgroundColor&) const = default;
};

}  // namespace qor::types

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::types::Opacity>;
extern template class qor::ecs::Storage<qor::types::FillColor>;
extern template class qor::ecs::Storage<qor::types::BlendMode>;
extern template class qor::ecs::Storage<qor::types::BackgroundColor>;
