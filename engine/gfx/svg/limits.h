// The numbers the SVG renderer cannot take, and bringing a property's value
// within them. Lengths are resolved to user units first (absolute units, em
// and ex of the font size, percentages), so "1e9px", "5e8em" and "1e9%" are
// caught alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor::gfx {

// The largest font size, in user units. The renderer's text layout counts
// in 1/1024 px in 32 bits and aborts the process when a line's height
// overflows (the tallest fallback fonts are about 3.5 em high, 2^21 px is
// the bound), and it makes its fonts at the size in user units, whatever
// the transforms: the font library holds pixel sizes in 16 bits, and the
// drawing library leaks what it allocated for a font of 65,536 px or more,
// which the font library refuses.
inline constexpr double kSvgMaxFontSize = 65000;
// The largest length, position or spacing, in user units.
inline constexpr double kSvgMaxLength = 1e6;
// The largest stroke miter limit: a miter join's point reaches as far as
// half the width times the limit, so that a sharp join under a limit of
// 1e30 points past anything the drawing library holds. Beyond 100 a join
// is beveled only where it turns back by less than 1.15 degrees.
inline constexpr double kSvgMaxMiterLimit = 100;
// The most turbulence octaves: each costs a pass over every pixel, and
// those past the tenth change no colour by a whole step.
inline constexpr double kSvgMaxOctaves = 10;
// The most values of a convolution kernel: the renderer aborts the process
// on a longer kernelMatrix, whatever the order says.
inline constexpr std::size_t kSvgMaxKernelValues = 400;
// The font size of "medium" and of a document that names none.
inline constexpr double kSvgDefaultFontSize = 16;

enum class SvgLimit { FontSize, FontShorthand, Length, LengthList, Octaves, MiterLimit, Kernel };

// The limit of a presentation attribute or style property, by name; nothing
// for the names without one.
std::optional<SvgLimit> svgLimitOf(std::string_view name);

struct SvgLengthBase {
  // The font size em and ex refer to (for font-size itself, the parent's).
  double fontSize = kSvgDefaultFontSize;
  // What percentages refer to: the larger side of the nearest viewport.
  double viewport = 100;
};

struct SvgLimitedValue {
  // The value as given, or rewritten with every number beyond its limit
  // brought to the limit (in user units).
  std::string text;
  bool changed = false;
  // Font sizes only: the size the value gives, in user units; nothing for a
  // value that inherits the parent's.
  std::optional<double> fontSize;
  // Font sizes only: the size is a multiple of the parent's (em, ex,
  // percentages, "larger", "smaller").
  bool relative = false;
  // Lengths and lists: the sum of the values' sizes in user units, and the
  // largest of them (0 for a keyword).
  double sum = 0;
  double largest = 0;
};

// Nothing when the value does not read as the property's syntax: the
// renderer ignores such a value, and the caller drops it rather than let a
// reading that differs from the renderer's through.
std::optional<SvgLimitedValue> limitSvgValue(SvgLimit limit, std::string_view value, const SvgLengthBase& base);

}  // namespace qor::gfx
