// The rectangle of a text block's laid-out text, in block space (origin at
// the frame's top-left corner, y down), as its last layout placed it. The
// pointer reads it where the shaped text itself is out of reach.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::designblocks {

struct LaidOutTextBounds {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool operator==(const LaidOutTextBounds&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::LaidOutTextBounds>;
