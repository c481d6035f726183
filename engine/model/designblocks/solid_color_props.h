// The props of the solid colour fill and the key of its type.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/types/color.h"

namespace qor::designblocks {

inline constexpr const char* kColorFillTypeKey = "//velmar.qor/fill/color";

// A new fill is opaque black.
struct SolidColor : BaseDesignBlockProps {
  types::Color value = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  bool operator==(const SolidColor&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::SolidColor>;
