// Path effects: changes a paint makes to a path before it is filled or
// stroked.
#pragma once

#include <optional>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

class PathEffect {
 public:
  virtual ~PathEffect() = default;
  // The changed path, or nothing when the effect does not apply (the path
  // is then drawn as it is). `resScale` is the drawing's device scale, for
  // effects that flatten curves.
  virtual std::optional<Path> filterPath(const Path& path, float resScale) const = 0;
};

}  // namespace qor::gfx
