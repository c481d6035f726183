/*
 * Looks a property name up in a table to find which kind of limit applies, then brings the
 * property's text within that limit. A value takes one path: it is trimmed, passed through if it
 * is a bare keyword, otherwise read as a number with a unit, resolved to user units against the
 * given base and compared. The outcome is the original text untouched, a text with the limit
 * written in, or nothing when the value cannot be read. No state is kept between calls, so the
 * caller supplies the right font size and viewport each time.
 */
#include "engine/gfx/svg/limits.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/gfx/svg/scan.h"

namespace qor::gfx {

namespace {

using std::string_view;

// Names match exactly, case included, and without regard to the element. That is why "x" and "y"
// are lists here: text takes several positions, and a single number reads as a list of one.
constexpr std::pair<string_view, SvgLimit> kLimitedProperties[] = {
    {"font-size", SvgLimit::FontSize},
    {"font", SvgLimit::FontShorthand},
    {"numOctaves", SvgLimit::Octaves},
    {"stroke-miterlimit", SvgLimit::MiterLimit},
    {"kernelMatrix", SvgLimit::Kernel},
    // Lists: text positions, dashes, filter radii.
    {"x", SvgLimit::LengthList},
    {"y", SvgLimit::LengthList},
    {"dx", SvgLimit::LengthList},
    {"dy", SvgLimit::LengthList},
    {"stroke-dasharray", SvgLimit::LengthList},
    {"stdDeviation", SvgLimit::LengthList},
    {"radius", SvgLimit::LengthList},
    {"kernelUnitLength", SvgLimit::LengthList},
    // Single lengths: geometry, strokes, spacing.
    {"width", SvgLimit::Length},
    {"height", SvgLimit::Length},
    {"x1", SvgLimit::Length},
    {"y1", SvgLimit::Length},
    {"x2", SvgLimit::Length},
    {"y2", SvgLimit::Length},
    {"cx", SvgLimit::Length},
    {"cy", SvgLimit::Length},
    {"r", SvgLimit::Length},
    {"rx", SvgLimit::Length},
    {"ry", SvgLimit::Length},
    {"fx", SvgLimit::Length},
    {"fy", SvgLimit::Length},
    {"fr", SvgLimit::Length},
    {"z", SvgLimit::Length},
    {"pointsAtX", SvgLimit::Length},
    {"pointsAtY", SvgLimit::Length},
    {"pointsAtZ", SvgLimit::Length},
    {"refX", SvgLimit::Length},
    {"refY", SvgLimit::Length},
    {"markerWidth", SvgLimit::Length},
    {"markerHeight", SvgLimit::Length},
    {"textLength", SvgLimit::Length},
    {"startOffset", SvgLimit::Length},
    {"stroke-width", SvgLimit::Length},
    {"stroke-dashoffset", SvgLimit::Length},
    {"letter-spacing", SvgLimit::Length},
    {"word-spacing", SvgLimit::Length},
    {"baseline-shift", SvgLimit::Length},
};

// User units per unit. The empty unit is a plain number, already in user units. The 96.0 in "pt"
// keeps the division in floating point, since 96 / 72 in integers would give 1 instead of 1.333.
constexpr std::pair<string_view, double> kAbsoluteUnits[] = {
    {"", 1}, {"px", 1}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72}, {"pc", 16},
};

// Sizes that do not depend on the parent. "larger" and "smaller" do, so they are absent here and
// handled where the base is known.
constexpr std::pair<string_view, double> kFontSizeKeywords[] = {
    {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},  {"initial", 16},
    {"large", 18},   {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48},
};

struct LengthToken {
  double number;
  // A view into the text that was read, in its original case, so it must not outlive that text.
  string_view unit;
};

// A number with an optional unit (letters or "%") and nothing else.
std::optional<LengthToken> readLength(string_view text) {
  string_view s = trimSvgSpace(text);
  const auto number = takeSvgNumber<double>(s);
  if (!number) return std::nullopt;
  std::size_t n = 0;
  if (!s.empty() && s.front() == '%') {
    n = 1;
  } else {
    while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
  }
  // Anything but space after the unit refuses the whole text: "10px 5" leaves " 5" and is no
  // length.
  if (!trimSvgSpace(s.substr(n)).empty()) return std::nullopt;
  return LengthToken{*number, s.substr(0, n)};
}

// The length in user units; nothing for an unknown unit.
std::optional<double> resolve(const LengthToken& length, double emBase, double percentBase) {
  // The two bases differ by property: for font-size both are the parent's size, for lengths the
  // percentage base is the viewport.
  if (length.unit == "%") return length.number * percentBase / 100;
  if (equalsIgnoringCase(length.unit, "em")) return length.number * emBase;
  if (equalsIgnoringCase(length.unit, "ex")) return length.number * emBase / 2;
  for (const auto& [unit, factor] : kAbsoluteUnits) {
    if (equalsIgnoringCase(length.unit, unit)) return length.number * factor;
  }
  return std::nullopt;
}

// A single bare word such as "inherit" or "x-large". A space, parenthesis or leading digit rules
// it out, so such text goes on to be read as a number.
bool isKeyword(string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

// Fixed notation writes 1e6 as "1000000", where the default would pick the shorter "1e+06". The
// callers pass only a limit, possibly negative, so 32 characters are ample.
std::string numberText(double value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

struct LimitedLength {
  double value;  // in user units, within the limit
  bool changed;
};

// One length brought within `limit`; nothing when it does not read.
std::optional<LimitedLength> limitLength(string_view text, double emBase, double percentBase, double limit) {
  const auto length = readLength(text);
  if (!length) return std::nullopt;
  const auto value = resolve(*length, emBase, percentBase);
  if (!value) return std::nullopt;
  if (std::abs(*value) <= limit) return LimitedLength{*value, false};
  // The sign survives: "-2e6px" becomes -1000000. A product that overflowed to infinity also ends
  // at the limit.
  return LimitedLength{std::copysign(limit, *value), true};
}

bool isFontSizeKeyword(string_view text) {
  if (text == "larger" || text == "smaller") return true;
  for (const auto& entry : kFontSizeKeywords) {
    if (text == entry.first) return true;
  }
  return false;
}

std::optional<SvgLimitedValue> limitFontSize(string_view value, const SvgLengthBase& base) {
  const string_view text = trimSvgSpace(value);
  SvgLimitedValue out{std::string(value), false, std::nullopt, false};
  if (isKeyword(text)) {
    // A chain of "larger" grows without bound: past the limit it becomes
    // the limit.
    if (text == "larger" && base.fontSize * 1.2 > kSvgMaxFontSize) {
      // With a parent of 60000 the result would be 72000, so 65000 is written instead. It is
      // marked as not relative because the new text no longer depends on the parent.
      return SvgLimitedValue{numberText(kSvgMaxFontSize), true, kSvgMaxFontSize, false};
    }
    if (text == "larger" || text == "smaller") {
      out.fontSize = text == "larger" ? base.fontSize * 1.2 : base.fontSize / 1.2;
      out.relative = true;
      return out;
    }
    for (const auto& [keyword, size] : kFontSizeKeywords) {
      if (text == keyword) out.fontSize = size;
    }
    return out;  // without a size: inherit, unset
  }
  const auto length = readLength(text);
  // Percentages of a font size refer to the parent's font size, not the viewport: "150%" under 16
  // gives 24.
  const auto size = limitLength(text, base.fontSize, base.fontSize, kSvgMaxFontSize);
  if (!length || !size) return std::nullopt;
  if (size->changed) return SvgLimitedValue{numberText(size->value), true, size->value, false};
  out.fontSize = size->value;
  // The unit is needed here, which is why the text was also read by itself above: limitLength
  // returns only the resolved number.
  out.relative = length->unit == "%" || equalsIgnoringCase(length->unit, "em") || equalsIgnoringCase(length->unit, "ex");
  return out;
}

// The shorthand's numeric tokens, each brought within the font-size limit
// ("bold 1e9px/2 serif"); its size is the last token with a unit.
std::optional<SvgLimitedValue> limitFontShorthand(string_view value, const SvgLengthBase& base) {
  SvgLimitedValue out{std::string(), false, std::nullopt, false};
  std::size_t i = 0;
  while (i < value.size()) {
    std::size_t j = i;
    while (j < value.size() && !isSvgSpace(value[j]) && value[j] != '/') ++j;
    const string_view token = value.substr(i, j - i);
    const auto length = token.empty() ? std::nullopt : readLength(token);
    // Size keywords and lengths with a unit are sizes; plain numbers are
    // weights, brought within the limit all the same.
    const bool size = (length && !length->unit.empty()) || isFontSizeKeyword(token);
    // Weights go through the same function, but only tokens that count as sizes set the reported
    // font size below.
    const auto limited = size || length ? limitFontSize(token, base) : std::nullopt;
    if (limited) {
      out.text += limited->text;
      out.changed = out.changed || limited->changed;
      if (size) {
        out.fontSize = limited->fontSize;
        out.relative = limited->relative;
      }
    } else {
      // Family names, style words and tokens with an unknown unit are copied as they stand, so
      // this function returns a value for any input.
      out.text += token;
    }
    if (j < value.size()) out.text += value[j];
    // Steps over the separator just copied. After the last token this is one past the end, which
    // the loop condition tolerates.
    i = j + 1;
  }
  if (!out.changed) out.text = std::string(value);
  return out;
}

std::optional<SvgLimitedValue> limitLengthList(string_view value, const SvgLengthBase& base) {
  const string_view text = trimSvgSpace(value);
  if (isKeyword(text)) return SvgLimitedValue{std::string(value), false, std::nullopt, false};
  std::string out;
  bool changed = false;
  double sum = 0, largest = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (isSvgSpace(text[i]) || text[i] == ',')) ++i;
    std::size_t j = i;
    while (j < text.size() && !isSvgSpace(text[j]) && text[j] != ',') ++j;
    // Only separators were left, as after a trailing comma.
    if (j == i) break;
    const auto limited = limitLength(text.substr(i, j - i), base.fontSize, base.viewport, kSvgMaxLength);
    // One unreadable item refuses the whole list.
    if (!limited) return std::nullopt;
    if (!out.empty()) out += ' ';
    // Items within the limit keep their own text and unit: "1em, 2e6" becomes "1em 1000000". This
    // joined text is used only if some item changed.
    out += limited->changed ? numberText(limited->value) : std::string(text.substr(i, j - i));
    changed = changed || limited->changed;
    // Sizes are added without sign, after limiting, so that negative offsets do not cancel
    // positive ones: "5 -2e6" gives a sum of 1000005 and a largest of 1000000.
    sum += std::abs(limited->value);
    largest = std::max(largest, std::abs(limited->value));
    i = j;
  }
  return SvgLimitedValue{changed ? out : std::string(value), changed, std::nullopt, false, sum, largest};
}

}  // namespace

std::optional<SvgLimit> svgLimitOf(std::string_view name) {
  for (const auto& [property, limit] : kLimitedProperties) {
    if (name == property) return limit;
  }
  return std::nullopt;
}

std::optional<SvgLimitedValue> limitSvgValue(SvgLimit limit, std::string_view value, const SvgLengthBase& base) {
  switch (limit) {
    case SvgLimit::FontSize: return limitFontSize(value, base);
    case SvgLimit::FontShorthand: return limitFontShorthand(value, base);
    case SvgLimit::LengthList: return limitLengthList(value, base);
    case SvgLimit::Length: {
      const string_view text = trimSvgSpace(value);
      if (isKeyword(text)) return SvgLimitedValue{std::string(value), false, std::nullopt, false};
      const auto limited = limitLength(text, base.fontSize, base.viewport, kSvgMaxLength);
      if (!limited) return std::nullopt;
      const double size = std::abs(limited->value);
      return SvgLimitedValue{limited->changed ? numberText(limited->value) : std::string(value), limited->changed,
                             std::nullopt, false, size, size};
    }
    case SvgLimit::Octaves:
    case SvgLimit::MiterLimit: {
      const double most = limit == SvgLimit::Octaves ? kSvgMaxOctaves : kSvgMaxMiterLimit;
      string_view s = trimSvgSpace(value);
      // Only the miter limit accepts a keyword; a word given for the octaves fails as a number
      // below.
      if (limit == SvgLimit::MiterLimit && isKeyword(s)) return SvgLimitedValue{std::string(value), false};
      const auto number = takeSvgNumber<double>(s);
      if (!number || !trimSvgSpace(s).empty()) return std::nullopt;
      // Only the upper side is tested: 4 octaves keep their text, 12 become "10".
      if (*number <= most) return SvgLimitedValue{std::string(value), false, std::nullopt, false, *number, *number};
      return SvgLimitedValue{numberText(most), true, std::nullopt, false, most, most};
    }
    case SvgLimit::Kernel: {
      // Dropped past the most values (the primitive then draws nothing).
      string_view s = value;
      std::size_t count = 0;
      // Counting stops at the first number past the maximum, so the rest of a very long list is
      // not read. Exactly 400 values leave the count at 400 and pass.
      while (takeSvgNumber<double>(s) && ++count <= kSvgMaxKernelValues) {
      }
      if (count > kSvgMaxKernelValues) return std::nullopt;
      return SvgLimitedValue{std::string(value), false, std::nullopt, false};
    }
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return std::nullopt;
}

}  // namespace qor::gfx
