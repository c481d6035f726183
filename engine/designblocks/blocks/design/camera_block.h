// The camera block: which part of its scene a camera shows and at which
// size, and its document form.
#pragma once

#include <cstdint>

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

inline constexpr const char* kCameraBlockKey = "//velmar.qor/camera";

// The camera of a scene: not selectable, may always be moved. Its zoom
// keeps the picture when the scene's lengths are scaled.
class CameraBlock final : public DesignBlock<CameraBlock, Camera> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  // Divides the zoom level by `factor`; a factor that is not finite and
  // positive, or a zoom the division would take to 0 or beyond the largest
  // float, changes nothing.
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

// "version", "resolution" {"version", "width", "height"}, "zoomLevel",
// "pixelRatio" and a default "clearColor" (never read). Reading returns the
// document's version; version 1 keeps the pixel ratio it is given. A read
// that fails throws as the value forms do (types/json_forms.h) and leaves
// the camera as it was; a zoom level or pixel ratio that is not positive
// and a negative resolution are refused.
inline constexpr int kCameraVersion = 3;
void writeCamera(cereal::JSONOutputArchive& archive, const Camera& camera);
std::int16_t readCamera(cereal::JSONInputArchive& archive, Camera& camera);

}  // namespace qor::designblocks
