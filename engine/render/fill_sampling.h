// How a block's fill image is sampled: linear without mipmaps for moving
// pictures (video and pixel-stream fills) and while an enabled effect of
// the block needs every source pixel (pixel patterns, strip shifts), with
// linear mipmaps for still pictures otherwise.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/sampling.h"

namespace qor::render {

gfx::SamplingOptions fillImageSampling(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity fill);

// The sampling of a picture drawn from its full decode: `sampling` without
// mipmaps, so that no reduced level stands in for the picture's pixels.
gfx::SamplingOptions fullResolutionSampling(gfx::SamplingOptions sampling);

}  // namespace qor::render
