/*
 * Converts selection requests in camera pixels into hit-test requests in scene coordinates. Both
 * systems follow one path: gather the request entities, resolve the camera each refers to, map the
 * pixels through the inverted camera transform and create a new entity with the hit shape, the
 * mode and the camera's scene. A request whose camera cannot map points produces nothing. The
 * selection requests themselves are neither changed nor removed here.
 */
#include "engine/hittest/request_conversion.h"

#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_maths.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::hittest {

namespace {

using ecs::Entity;
using selection::SelectionFrame;
using selection::SelectionPoint;
using CameraRef = entities::EntityRef<designblocks::Camera>;

// The camera of a request, when it can map points: Camera, LocalToWorld
// and SceneRef present, resolution and zoom usable.
struct RequestCamera {
  // Borrowed from the registry's Camera storage, so use it within the same step; the matrix and
  // the scene are copies.
  const designblocks::Camera* props = nullptr;
  glm::mat4 world{1.0f};
  Entity scene = ecs::nullEntity;
};

std::optional<RequestCamera> requestCamera(const ecs::Registry& reg, Entity camera) {
  if (!reg.valid(camera)) return std::nullopt;
  const auto* props = reg.tryGet<designblocks::Camera>(camera);
  const auto* world = reg.tryGet<scene::LocalToWorld>(camera);
  const auto* ref = reg.tryGet<scene::SceneRef>(camera);
  if (props == nullptr || world == nullptr || ref == nullptr) return std::nullopt;
  // Written as negated comparisons so that NaN is rejected along with zero and negative values. A
  // zero zoom would leave the projection without an inverse.
  if (!(props->resolution.width > 0.0f) || !(props->resolution.height > 0.0f) || !(props->zoomLevel > 0.0f)) {
    return std::nullopt;
  }
  return RequestCamera{props, world->value, ref->value};
}

// The requests of one kind with a camera, newest first, as entities (the
// loop below adds entities to the registry).
template <typename Request>
std::vector<Entity> pendingRequests(ecs::Registry& reg) {
  std::vector<Entity> found;
  reg.view<CameraRef, Request>().each([&found](Entity e, CameraRef&, Request&) { found.push_back(e); });
  return found;
}

// The callback adds the shape to the new entity, which lets points and frames share the rest of
// the request.
void addRequest(ecs::Registry& reg, Entity scene, const selection::SelectionModeComponent& mode, auto&& emplaceShape) {
  const Entity request = reg.create();
  emplaceShape(request);
  reg.emplace<selection::SelectionModeComponent>(request, mode);
  reg.emplace<scene::SceneRef>(request, scene::SceneRef{scene});
  // Tagged for destruction from the start: the request is meant for readers that run before the
  // tag is acted on.
  reg.emplace<entities::EntityDestroyTag>(request);
}

}  // namespace

glm::vec2 screenToScene(const designblocks::Camera& camera, const glm::mat4& cameraWorld, const glm::vec2& screen) {
  // The inverse of the camera's world matrix is its view, so the product maps scene to pixels and
  // its inverse maps back. At 800 x 600, zoom 2 and a camera at (100, 50), pixel (0, 0) gives (100
  // - 400/2, 50 - 300/2) = (-100, -100).
  const glm::mat4 inverse = glm::inverse(editor::getCameraProjection(camera) * glm::inverse(cameraWorld));
  // The projection maps to output pixels (x' = z x + W/2); being
  // orthographic, the depth of the point does not move x and y.
  const glm::vec4 w = inverse * glm::vec4(screen.x, screen.y, 0.0f, 1.0f);
  return {w.x / w.w, w.y / w.w};
}

void SelectionToHitpointSystem::update(core::ServiceRegistry& registry) const {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  for (const Entity e : pendingRequests<SelectionPoint>(reg)) {
    const auto camera = requestCamera(reg, reg.get<CameraRef>(e).entity);
    if (!camera) continue;
    const SelectionPoint point = reg.get<SelectionPoint>(e);
    const glm::vec2 scenePoint = screenToScene(*camera->props, camera->world, point.position);
    addRequest(reg, camera->scene, point.request,
               [&](Entity r) { reg.emplace<HitTestPoint2D>(r, HitTestPoint2D{scenePoint.x, scenePoint.y}); });
  }
}

void SelectionFrameToHitFrameSystem::update(core::ServiceRegistry& registry) const {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  for (const Entity e : pendingRequests<SelectionFrame>(reg)) {
    const auto camera = requestCamera(reg, reg.get<CameraRef>(e).entity);
    if (!camera) continue;
    const SelectionFrame frame = reg.get<SelectionFrame>(e);
    // Both corners take the same mapping. While the camera is neither rotated nor mirrored, a
    // stays the smaller corner.
    const glm::vec2 a = screenToScene(*camera->props, camera->world, frame.min);
    const glm::vec2 b = screenToScene(*camera->props, camera->world, frame.max);
    addRequest(reg, camera->scene, frame.request,
               [&](Entity r) { reg.emplace<HitTestFrame2D>(r, HitTestFrame2D{a.x, a.y, b.x, b.y}); });
  }
}

}  // namespace qor::hittest
