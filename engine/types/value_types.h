// Small value records shared by every engine area: points, vectors, colour
// model records, margins, sizes, crops and image sources.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace qor::math {

template <typename T>
struct Vec4 {
  T x{};
  T y{};
  T z{};
  T w{};

  bool operator==(const Vec4&) const = default;
};

}  // namespace qor::math

namespace qor::types {

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;

  bool operator==(const Point2&) const = default;
};

struct RGBColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;

  bool operator==(const RGBColor&) const = default;
};

struct RGBAColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  bool operator==(const RGBAColor&) const = default;
};

struct CMYKColor {
  float c = 0.0f;
  float m = 0.0f;
  float y = 0.0f;
  float k = 0.0f;

  bool operator==(const CMYKColor&) const = default;
};

// A named spot colour with its approximations in the RGB and CMYK models.
struct SpotColor {
  std::string name;
  RGBColor rgbApproximation;
  CMYKColor cmykApproximation;

  bool operator==(const SpotColor&) const = default;
};

struct OuterMargin2D {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  bool operator==(const OuterMargin2D&) const = default;
};

struct Size2 {
  float width = 0.0f;
  float height = 0.0f;

  bool operator==(const Size2&) const = default;
};

// Placement of a fill's content inside its frame: scale, rotation (radians)
// and translation (fractions of the frame's width and height).
struct Crop {
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotation = 0.0f;
  float translationX = 0.0f;
  float translationY = 0.0f;

  bool operator==(const Crop&) const = default;
};

// One entry of an image or video source set.
struct Source {
  std::string uri;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const Source&) const = default;
};

// Orders sources by width alone, so a set holds at most one source per width.
struct SourceWidthCmp {
  bool operator()(const Source& lhs, const Source& rhs) const { return lhs.width < rhs.width; }
};

using SourceSet = std::set<Source, SourceWidthCmp>;

}  // namespace qor::types
