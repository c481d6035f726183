/*
 * Sets up camera entities, adjusts their zoom when the scene is scaled, and reads and writes their
 * document form. The block methods work on the Camera component in the registry, while writeCamera
 * and readCamera deal with the archive alone. Reading goes through a local copy that reaches the
 * registry only after the whole document has been accepted. The version that readCamera returns
 * then decides whether the move scope must be added.
 */
#include "engine/designblocks/blocks/design/camera_block.h"

#include <cmath>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

// Existing scopes are kept and only layer.move is switched on, so calling this again does not
// reset the other scopes. Both selection tags are added if absent.
void CameraBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"camera"});
  registry.getOrEmplace<PermanentlyNonSelectableTag>(entity);
  registry.getOrEmplace<DisableSelectionTag>(entity);
  DesignBlockScopes* scopes = registry.tryGet<DesignBlockScopes>(entity);
  if (scopes == nullptr) scopes = &registry.emplace<DesignBlockScopes>(entity);
  scopes->layer.move = true;
}

// Size on screen goes with length times zoom, so the zoom shrinks as lengths grow. With factor 2,
// a length of 100 at zoom 3 becomes 200 at zoom 1.5, and both products are 300.
void CameraBlock::applyUniformScale(DesignBlocksRegistry& /*registry*/, SceneEntitiesService& entities, Entity entity,
                                    float factor) const {
  // The finite test is needed beside the comparison, because NaN <= 0 is false and would pass.
  if (!std::isfinite(factor) || factor <= 0.0f) return;
  if (!entities.registry.allOf<Camera>(entity)) return;
  // A zoom that the division takes out of the float range or to 0 stays:
  // the camera keeps a zoom that its document keeps.
  const float zoom = entities.registry.get<Camera>(entity).zoomLevel / factor;
  // Two valid numbers can still give an unusable quotient: 1e30 / 1e-20 overflows a float to
  // infinity, and 1e-30 / 1e20 underflows to 0.
  if (!std::isfinite(zoom) || !(zoom > 0.0f)) return;
  entities.registry.patch<Camera>(entity, [&](Camera& camera) { camera.zoomLevel = zoom; });
}

void CameraBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const {
  const Camera* camera = services.get<SceneEntitiesService>().registry.tryGet<Camera>(entity);
  writeCamera(archive, camera != nullptr ? *camera : Camera{});
}

void CameraBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                              Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  // The current camera is the starting point, so a value the document does not carry stays as it
  // is instead of falling back to a default.
  Camera read = entities.registry.allOf<Camera>(entity) ? entities.registry.get<Camera>(entity) : Camera{};
  const std::int16_t version = readCamera(archive, read);
  // Values read are stored without an update event.
  renderblocks::propsForReading<Camera>(entities, entity) = read;
  if (version >= 3) return;
  // Older documents predate the camera's own move scope.
  auto& registry = entities.registry;
  // Reached for versions 1 and 2; from version 3 on the scopes are left untouched. The component
  // is created first because patch needs one to work on.
  registry.getOrEmplace<DesignBlockScopes>(entity);
  registry.patch<DesignBlockScopes>(entity, [](DesignBlockScopes& scopes) { scopes.layer.move = true; });
}

namespace {

// The setters refuse what these refuse: the camera's reflection declares the
// same ranges (base/stored_value_bounds.h).
float readWithin(In& archive, const char* name, const ecs::MetaRange& range) {
  // The name serves both to find the key and to report it when the value is out of range.
  const float value = readFloat(archive, name);
  if (!withinStoredBound(range, value)) failOutOfRange(name);
  return value;
}

// The same constant is written for each camera, so nothing about the entity can be recovered from
// this key.
types::Color defaultClearColor() { return types::Color{types::ColorSpace::sRGB, {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}}; }

}  // namespace

// The keys go out in the order in which readCamera asks for them, with clearColor last. The
// resolution node carries a version of its own, separate from kCameraVersion.
void writeCamera(Out& archive, const Camera& camera) {
  writeVersion(archive, kCameraVersion);
  archive.setNextName("resolution");
  archive.startNode();
  writeVersion(archive, 1);
  writeFloat(archive, "width", camera.resolution.width);
  writeFloat(archive, "height", camera.resolution.height);
  archive.finishNode();
  writeFloat(archive, "zoomLevel", camera.zoomLevel);
  writeFloat(archive, "pixelRatio", camera.pixelRatio);
  archive(cereal::make_nvp("clearColor", defaultClearColor()));
}

// All changes go to a copy that is assigned after the last read, so a bad zoom level cannot leave
// a new resolution behind in the camera. The bounds differ at zero: a width of 0 is accepted, a
// zoom level of 0 is not.
std::int16_t readCamera(In& archive, Camera& camera) {
  const std::int16_t version = readVersion(archive);
  Camera next = camera;
  readNode(archive, "resolution", [&] {
    readVersion(archive);
    next.resolution.width = readWithin(archive, "width", kNonNegativeValues);
    next.resolution.height = readWithin(archive, "height", kNonNegativeValues);
  });
  next.zoomLevel = readWithin(archive, "zoomLevel", kPositiveValues);
  // Version 1 has no such key, so a camera passed in with pixel ratio 2 leaves with 2.
  if (version >= 2) next.pixelRatio = readWithin(archive, "pixelRatio", kPositiveValues);
  camera = next;
  return version;
}

}  // namespace qor::designblocks
