// The props of the page border decoration: the generated design block of
// type "SolidBorder" that outlines a page (or its margin) with a thin line.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/types/color.h"

namespace qor::designblocks {

inline constexpr const char* kSolidBorderTypeKey = "SolidBorder";

struct SolidBorderProps : BaseDesignBlockProps {
  types::Color color = types::makeSRGBColor(1.0f, 1.0f, 1.0f, 1.0f);
  float width = 2.0f;
  // From the frame (or the page outline) to the middle of the line,
  // outwards.
  float offset = 0.0f;
  // `width` and `offset` are device pixels rather than block units.
  bool screenSpace = true;
  // Above 0: the line follows the page outline grown by the margin.
  float followMarginOutline = 0.0f;
  bool operator==(const SolidBorderProps&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::SolidBorderProps>;
