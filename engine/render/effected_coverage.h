// The alpha coverage of an image fill seen through its block's effects and
// blur: the image drawn at the mask size, run through the effects and the
// blur as fill drawing runs them, and the alpha of the result. Such masks
// belong to one block; a hash of the image URI and of the effects' and the
// blur's props tells whether a kept mask is still current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/hittest/hittest_components.h"

namespace qor::gfx {
class Image;
}

namespace qor::hittest {

// The hash of `uri`, of the block's effect list (its length and each
// effect's type key and props, disabled ones included) and of its blur
// (the enabled flag, and the blur block's type key and props when it is on).
std::uint64_t effectedCoverageHash(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri);

// The mask of `picture` after the block's effects and blur, at most 256 on
// either side; empty when no drawing surface or memory could be had.
AlphaCoverageMask effectedCoverageMask(core::ServiceRegistry& services, ecs::Entity block,
                                       const std::shared_ptr<const gfx::Image>& picture);

}  // namespace qor::hittest
