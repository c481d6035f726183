// Keeps text sizes of pixel scenes in step with the scene's resolution: when
// the DPI of a scene measured in pixels changes, every text block below it
// is scaled by the old DPI over the new one, once, in the next update pass.
#pragma once

#include "engine/entities/system.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

// The scene's design unit, DPI and pixel scale factor as the system saw
// them at the end of its previous run. Never written to documents.
struct PreviousSceneProps {
  types::DesignUnit designUnit = types::DesignUnit::Pixel;
  float dpi = 0.0f;
  float pixelScaleFactor = 0.0f;
  bool operator==(const PreviousSceneProps&) const = default;
};

}  // namespace qor::designblocks

namespace qor::scene {

class ScenePropertiesChangedSystem final : public entities::System<ScenePropertiesChangedSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::scene
