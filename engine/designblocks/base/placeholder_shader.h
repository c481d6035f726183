// The shading of a fill that has nothing to show yet (an image fill without
// a picture): a faint grey over a light top-to-bottom gradient.
#pragma once

#include <memory>

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::designblocks::DesignBlockUtils {

// White at alpha 40 at the top to black at alpha 20 at `height`, under grey
// 0xAA at alpha 41.
std::shared_ptr<const gfx::Shader> makePlaceholderShader(float height);

}  // namespace qor::designblocks::DesignBlockUtils
