// The props of the rectangle shape, the render block that gives its owner
// a rectangular outline with four independently rounded corners, and the
// key of its type.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

inline constexpr const char* kRectShapeTypeKey = "//velmar.qor/shape/rect";

// Corner radii in design units; the legacy rectangle block shares them.
struct RectShape : BaseDesignBlockProps {
  float cornerRadiusTL = 0.0f;
  float cornerRadiusTR = 0.0f;
  float cornerRadiusBR = 0.0f;
  float cornerRadiusBL = 0.0f;
  bool operator==(const RectShape&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::RectShape>;
