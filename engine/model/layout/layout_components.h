// The layout records of a block: where it sits inside its parent and how
// large it is, as lengths with units, plus the markers and the per-pass
// proposal of the layout systems. Lengths are design units unless a unit
// says otherwise; a Percent number is a fraction of the parent's extent
// (1.0 is 100 %).
#pragma once

#include <cstdint>

#include "engine/ecs/storage.h"

namespace qor::layout {

enum class LayoutUnit : std::uint32_t { Undefined = 0, DesignUnit = 1, Percent = 2, Auto = 3 };

enum class PositionType : std::uint32_t { Absolute = 0, Relative = 1 };

// A length with its unit. Undefined and Auto ignore the number, also when
// compared; DesignUnit and Percent compare as floats (NaN never equal).
struct LayoutValue {
  LayoutUnit unit = LayoutUnit::DesignUnit;
  float value = 0.0f;

  static constexpr LayoutValue undefined() { return {LayoutUnit::Undefined, 0.0f}; }
  static constexpr LayoutValue autoValue() { return {LayoutUnit::Auto, 0.0f}; }
  static constexpr LayoutValue designUnits(float v) { return {LayoutUnit::DesignUnit, v}; }
  static constexpr LayoutValue percent(float fraction) { return {LayoutUnit::Percent, fraction}; }

  friend bool operator==(const LayoutValue& a, const LayoutValue& b) {
    if (a.unit != b.unit) return false;
    if (a.unit == LayoutUnit::DesignUnit || a.unit == LayoutUnit::Percent) return a.value == b.value;
    return true;
  }
};

// Edge offsets from the parent's edges. The type takes no part in equality.
struct Position {
  LayoutValue left = LayoutValue::undefined();
  LayoutValue top = LayoutValue::undefined();
  LayoutValue right = LayoutValue::undefined();
  LayoutValue bottom = LayoutValue::undefined();
  PositionType type = PositionType::Absolute;

  Position() = default;
  // A block placed at a point, in design units.
  Position(float x, float y) : left(LayoutValue::designUnits(x)), top(LayoutValue::designUnits(y)) {}

  friend bool operator==(const Position& a, const Position& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

// A new Size takes the size of the block's content.
struct Size {
  LayoutValue width = LayoutValue::autoValue();
  LayoutValue height = LayoutValue::autoValue();

  Size() = default;
  Size(LayoutValue w, LayoutValue h) : width(w), height(h) {}
  // A size in design units.
  Size(float w, float h) : width(LayoutValue::designUnits(w)), height(LayoutValue::designUnits(h)) {}

  friend bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
};

// Space kept free around the block inside a stack, in design units.
struct Margin {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool operator==(const Margin&) const = default;
};

// The main axis along which a stack arranges its children.
enum class FlexDirection : std::uint32_t { Row = 0, Column = 1, RowReverse = 2, ColumnReverse = 3 };

// The block's layout must be computed again.
struct NeedsLayoutTag {};
// The block is left out of the flexbox pass and takes its parent's frame.
struct DoNotLayoutTag {};

// Whether the numbers are valid members of their enumerations.
constexpr bool isValidLayoutUnit(LayoutUnit unit) { return static_cast<std::uint32_t>(unit) <= 3; }
constexpr bool isValidPositionType(PositionType type) { return static_cast<std::uint32_t>(type) <= 1; }
constexpr bool isValidFlexDirection(FlexDirection direction) { return static_cast<std::uint32_t>(direction) <= 3; }

}  // namespace qor::layout

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::layout::Position>;
extern template class qor::ecs::Storage<qor::layout::Size>;
extern template class qor::ecs::Storage<qor::layout::Margin>;
extern template class qor::ecs::Storage<qor::layout::NeedsLayoutTag>;
extern template class qor::ecs::Storage<qor::layout::DoNotLayoutTag>;
