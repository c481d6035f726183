// The facade's geometry methods that change where a block sits and how
// large it is: position and size with their modes, whole-block resizing,
// stacking order, scene properties, rotation and flip. Each converts its
// arguments and calls the editing operation that checks and does the edit.
#include <optional>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/block_position.h"
#include "engine/operations/block_size.h"
#include "engine/operations/block_transform.h"
#include "engine/operations/scene_properties.h"
#include "engine/operations/stacking_order.h"

namespace qor {

namespace {

using operations::Axis;

// The layout unit of a position mode (Auto: the edge is undefined); empty
// for a value outside the enumeration.
std::optional<layout::LayoutUnit> unitOfPositionMode(PositionMode mode) {
  // There is no default case, so a number cast to PositionMode that matches no enumerator leaves
  // the switch and reaches the empty return. The mode setters hand that empty value on without
  // raising an error themselves.
  switch (mode) {
    case PositionMode::Absolute:
      return layout::LayoutUnit::DesignUnit;
    case PositionMode::Percent:
      return layout::LayoutUnit::Percent;
    case PositionMode::Auto:
      return layout::LayoutUnit::Undefined;
  }
  return std::nullopt;
}

// Reads a mode back from the stored layout, using the left edge for X and the top edge for Y. It
// is not a strict inverse of unitOfPositionMode, because several stored states come back as Auto.
PositionMode positionModeOf(const layout::Position& position, Axis axis) {
  // The position type outranks the units: a Relative block whose left edge is stored in Percent
  // still reports Auto, on both axes. Testing the unit first would report Percent for it.
  if (position.type == layout::PositionType::Relative) return PositionMode::Auto;
  switch ((axis == Axis::X ? position.left : position.top).unit) {
    case layout::LayoutUnit::Percent:
      return PositionMode::Percent;
    case layout::LayoutUnit::DesignUnit:
      return PositionMode::Absolute;
    // Undefined, the unit that Auto is written as, lands here together with any unit that has no
    // position mode of its own.
    default:
      return PositionMode::Auto;
  }
}

// The layout unit of a size mode; empty for a value outside the enumeration.
std::optional<layout::LayoutUnit> unitOfSizeMode(SizeMode mode) {
  switch (mode) {
    case SizeMode::Absolute:
      return layout::LayoutUnit::DesignUnit;
    case SizeMode::Percent:
      return layout::LayoutUnit::Percent;
    case SizeMode::Auto:
      // Auto maps to a different unit here than for positions: sizes use LayoutUnit::Auto, while
      // position edges use LayoutUnit::Undefined. The two conversion functions are therefore not
      // interchangeable.
      return layout::LayoutUnit::Auto;
  }
  return std::nullopt;
}

SizeMode sizeModeOf(const layout::LayoutValue& value) {
  switch (value.unit) {
    case layout::LayoutUnit::Percent:
      return SizeMode::Percent;
    case layout::LayoutUnit::DesignUnit:
      return SizeMode::Absolute;
    // Besides LayoutUnit::Auto this catches Undefined, so a size without a unit reads back as Auto
    // and not as an error.
    default:
      return SizeMode::Auto;
  }
}

// Shared by both position mode getters. The operation delivers the whole position, and the axis is
// applied afterwards, so X and Y fail in the same way for a bad block.
QORResult<PositionMode> positionModeOn(QOR& api, Block block, Axis axis) {
  auto position = operations::getPosition(servicesOf(api), toEntity(block));
  if (!position) return std::move(position).error();
  return positionModeOf(*position, axis);
}

// Size counterpart of positionModeOn. Here the axis picks the width or height before the
// conversion, as sizeModeOf looks at one value and knows nothing of axes.
QORResult<SizeMode> sizeModeOn(QOR& api, Block block, Axis axis) {
  auto size = operations::getSize(servicesOf(api), toEntity(block));
  if (!size) return std::move(size).error();
  return sizeModeOf(axis == Axis::X ? size->width : size->height);
}

}  // namespace

// ---- position ----------------------------------------------------------------

QORResult<void> QORGeometryApi::setPositionX(Block block, float x) {
  // The number goes on without a unit or mode; those are set separately through setPositionXMode.
  return operations::setPosition(servicesOf(facade()), toEntity(block), Axis::X, x);
}

QORResult<void> QORGeometryApi::setPositionY(Block block, float y) {
  return operations::setPosition(servicesOf(facade()), toEntity(block), Axis::Y, y);
}

QORResult<void> QOR::setPositionXMode(Block block, PositionMode mode) {
  // The mode setters belong to QOR itself, so they take the services from getServices() and not by
  // way of facade(). An unknown mode arrives at the operation as an empty optional, which it has
  // to tell apart from Auto's Undefined.
  return operations::setPositionMode(getServices(), toEntity(block), Axis::X, unitOfPositionMode(mode));
}

QORResult<void> QOR::setPositionYMode(Block block, PositionMode mode) {
  return operations::setPositionMode(getServices(), toEntity(block), Axis::Y, unitOfPositionMode(mode));
}

QORResult<float> QORGeometryApi::getPositionX(Block block) {
  auto position = operations::getPosition(servicesOf(facade()), toEntity(block));
  if (!position) return std::move(position).error();
  // This is the bare stored number. A left edge of 50 gives 50 whether its unit is Percent or
  // DesignUnit, so a caller needs getPositionXMode to interpret it. No special case is made for
  // Relative blocks either.
  return position->left.value;
}

QORResult<float> QORGeometryApi::getPositionY(Block block) {
  auto position = operations::getPosition(servicesOf(facade()), toEntity(block));
  if (!position) return std::move(position).error();
  return position->top.value;
}

QORResult<PositionMode> QOR::getPositionXMode(Block block) { return positionModeOn(*this, block, Axis::X); }

QORResult<PositionMode> QOR::getPositionYMode(Block block) { return positionModeOn(*this, block, Axis::Y); }

// ---- size ----------------------------------------------------------------------

QORResult<void> QORGeometryApi::setWidth(Block block, float width, bool maintainCrop) {
  // maintainCrop is passed through untouched, so its effect on the content is decided wholly in
  // setSize, for width and height alike.
  return operations::setSize(servicesOf(facade()), toEntity(block), Axis::X, width, maintainCrop);
}

QORResult<void> QORGeometryApi::setHeight(Block block, float height, bool maintainCrop) {
  return operations::setSize(servicesOf(facade()), toEntity(block), Axis::Y, height, maintainCrop);
}

QORResult<float> QORGeometryApi::getWidth(Block block) {
  // The number comes from getReportedSize, whereas getWidthMode looks at the stored size from
  // getSize. Value and mode thus have different sources, unlike position, where both are taken
  // from getPosition.
  return operations::getReportedSize(servicesOf(facade()), toEntity(block), Axis::X);
}

QORResult<float> QORGeometryApi::getHeight(Block block) {
  return operations::getReportedSize(servicesOf(facade()), toEntity(block), Axis::Y);
}

QORResult<void> QOR::setWidthMode(Block block, SizeMode mode) {
  // As with positions, a mode outside the enumeration is passed on as an empty optional and left
  // for the operation to answer.
  return operations::setSizeMode(getServices(), toEntity(block), Axis::X, unitOfSizeMode(mode));
}

QORResult<void> QOR::setHeightMode(Block block, SizeMode mode) {
  return operations::setSizeMode(getServices(), toEntity(block), Axis::Y, unitOfSizeMode(mode));
}

QORResult<SizeMode> QOR::getWidthMode(Block block) { return sizeModeOn(*this, block, Axis::X); }

QORResult<SizeMode> QOR::getHeightMode(Block block) { return sizeModeOn(*this, block, Axis::Y); }

// ---- whole-block resizing -------------------------------------------------------

QORResult<void> QORGeometryApi::scale(Block block, float factor, float anchorX, float anchorY) {
  // Factor and anchors are three floats in a row, so a swapped order would still compile; the
  // operation expects factor, then anchor X, then anchor Y.
  return operations::scale(servicesOf(facade()), toEntity(block), factor, anchorX, anchorY);
}

QORResult<void> QORGeometryApi::fillParent(Block block) {
  return operations::fillParent(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORGeometryApi::resizeContentAware(std::vector<Block> blocks, float width, float height) {
  // The blocks go to the operation as one list with a single target width and height, not one call
  // per block, so the edit can be judged and done for the list as a whole.
  return operations::resizeContentAware(servicesOf(facade()), toEntities(blocks), width, height);
}

// ---- stacking order ---------------------------------------------------------------

QORResult<void> QORGeometryApi::bringToFront(Block block) {
  // The four stacking methods share one operation and differ just in the StackingMove they pass,
  // so a change to the reordering rules belongs there and reaches all of them.
  return operations::moveInStackingOrder(servicesOf(facade()), toEntity(block), operations::StackingMove::ToFront);
}

QORResult<void> QORGeometryApi::sendToBack(Block block) {
  return operations::moveInStackingOrder(servicesOf(facade()), toEntity(block), operations::StackingMove::ToBack);
}

QORResult<void> QORGeometryApi::bringForward(Block block) {
  return operations::moveInStackingOrder(servicesOf(facade()), toEntity(block), operations::StackingMove::Forward);
}

QORResult<void> QORGeometryApi::sendBackward(Block block) {
  return operations::moveInStackingOrder(servicesOf(facade()), toEntity(block), operations::StackingMove::Backward);
}

// ---- scene properties -------------------------------------------------------------

QORResult<types::SceneMode> QORGeometryApi::getSceneMode(Block scene) {
  // The parameter is called scene but is an ordinary block id, converted like any other. Nothing
  // at this level tests that it names a scene, and the same holds for the other scene property
  // methods below.
  return operations::getSceneMode(servicesOf(facade()), toEntity(scene));
}

QORResult<void> QORGeometryApi::setSceneMode(Block scene, types::SceneMode mode) {
  return operations::setSceneMode(servicesOf(facade()), toEntity(scene), mode);
}

QORResult<types::SceneLayout> QORGeometryApi::getSceneLayout(Block scene) {
  return operations::getSceneLayout(servicesOf(facade()), toEntity(scene));
}

QORResult<void> QORGeometryApi::setSceneLayout(Block scene, types::SceneLayout layout) {
  return operations::setSceneLayout(servicesOf(facade()), toEntity(scene), layout);
}

QORResult<types::DesignUnit> QORGeometryApi::getDesignUnit(Block scene) {
  return operations::getDesignUnit(servicesOf(facade()), toEntity(scene));
}

QORResult<void> QORGeometryApi::setDesignUnit(Block scene, types::DesignUnit unit) {
  // The design unit and the font size unit are separate settings with separate enumerations;
  // setting one here makes no call that sets the other.
  return operations::setDesignUnit(servicesOf(facade()), toEntity(scene), unit);
}

QORResult<types::FontUnit> QORGeometryApi::getFontSizeUnit(Block scene) {
  return operations::getFontSizeUnit(servicesOf(facade()), toEntity(scene));
}

QORResult<void> QORGeometryApi::setFontSizeUnit(Block scene, types::FontUnit unit) {
  return operations::setFontSizeUnit(servicesOf(facade()), toEntity(scene), unit);
}

// ---- rotation and flip --------------------------------------------------------------

QORResult<void> QORGeometryApi::setRotation(Block block, float angle) {
  // The angle is neither converted nor normalised on the way in, and getRotation does not convert
  // it on the way out, so both sides use the unit of the operations.
  return operations::setRotation(servicesOf(facade()), toEntity(block), angle);
}

QORResult<float> QORGeometryApi::getRotation(Block block) {
  return operations::getRotation(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORGeometryApi::setFlipHorizontal(Block block, bool flip) {
  // A horizontal flip is the one on Axis::X and a vertical flip the one on Axis::Y; getFlip relies
  // on the same pairing.
  return operations::setFlip(servicesOf(facade()), toEntity(block), Axis::X, flip);
}

QORResult<void> QORGeometryApi::setFlipVertical(Block block, bool flip) {
  return operations::setFlip(servicesOf(facade()), toEntity(block), Axis::Y, flip);
}

QORResult<Flip> QORGeometryApi::getFlip(Block block) {
  auto horizontal = operations::isFlipped(servicesOf(facade()), toEntity(block), Axis::X);
  // The horizontal read doubles as the test of the block: its error leaves here, before the
  // vertical flip is asked for.
  if (!horizontal) return std::move(horizontal).error();
  // The vertical value is taken without a test of its own, which counts on isFlipped succeeding
  // for Y whenever it has succeeded for X on the same block. The order inside the braces is
  // horizontal, then vertical.
  return Flip{*horizontal, operations::isFlipped(servicesOf(facade()), toEntity(block), Axis::Y).value()};
}

}  // namespace qor
