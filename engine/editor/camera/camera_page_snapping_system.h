// The page carousel: the camera follows horizontal drags and flicks and,
// once the user lets go in the zoomed-out view, springs to the centre of a
// page; the selection stays on the current page, which the root scene
// records, and the camera is clamped to the whole stack or, zoomed in, to
// the current page. Works while "features/pageCarouselEnabled" is on, and
// switches it off for a scene without a root stack or with pages of
// different sizes.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class CameraPageSnappingSystem final : public entities::System<CameraPageSnappingSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
