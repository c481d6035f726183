// The mirroring that old documents stored as two flags, and the command that
// converts it into negative Scale components after layout.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::editor {

// The mirroring of a block read from an old document.
struct NeedsLegacyFlip {
  bool flipX = false;
  bool flipY = false;
  bool operator==(const NeedsLegacyFlip&) const = default;
};

// Asks for the conversion of every NeedsLegacyFlip of the scene.
struct LegacyFlipCommand {};

}  // namespace qor::editor

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::editor::NeedsLegacyFlip>;
extern template class qor::ecs::Storage<qor::editor::LegacyFlipCommand>;
