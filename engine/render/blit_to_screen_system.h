// Presents a frame that the host asked to see: with at least one
// BlitToScreenTag in the scene registry, no offscreen pass drawing into a
// canvas and blitting enabled, the compute context swaps its buffers once;
// then every tag is removed. While an offscreen pass draws into its canvas
// the tags are left for the end-of-frame removal system.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::compute {

class BlitToScreenSystem final : public entities::System<BlitToScreenSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::compute
