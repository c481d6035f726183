// The outline a block's shape last built for it, and the mark of a block
// that shows a line's look.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/storage.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::designblocks {

// The outline that a block's shape last built for it, with what it was
// built from. Cleared: key "", size (-1, -1), count 0, parameters 0, no path.
struct CachedShapePath {
  std::string key;
  glm::vec2 size{-1.0f, -1.0f};
  std::int32_t count = 0;
  std::array<float, 4> parameters{0.0f, 0.0f, 0.0f, 0.0f};
  // In the box (0, 0) to (width, height); never changed once shared.
  std::shared_ptr<const gfx::Path> path;
  bool operator==(const CachedShapePath&) const = default;
};

// Marks a block whose shape is a line and that shows the line's look.
struct LineOriginMarker {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::CachedShapePath>;
extern template class qor::ecs::Storage<qor::designblocks::LineOriginMarker>;
