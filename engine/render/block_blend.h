// The drawing layer's blender for a block's blend mode.
#pragma once

#include <memory>

#include "engine/model/types/component_values.h"

namespace qor::gfx {
class Blender;
}

namespace qor::render {

// Null (plain source-over) for Normal and PassThrough.
std::shared_ptr<const gfx::Blender> blenderForMode(types::BlendMode mode);

}  // namespace qor::render
