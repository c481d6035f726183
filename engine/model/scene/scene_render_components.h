// Scene render state: the frame count of a scene and the tags of export
// rendering, implicit updates and gizmos.
#pragma once

#include <cstdint>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::scene {

// Counts the frames the scene render system committed for this scene.
struct SceneRenderMetrics {
  std::uint64_t frameCount = 0;
};
// On the root scene: the next frame is drawn but not committed (not
// flushed and not counted). Every frame removes it.
struct SkipCommitTag {};
// A scene set up for export rendering; only its presence is read.
struct ExportSceneTag {};
// On the root scene only while the schedule runs outside the frame loop.
struct ImplicitSystemsUpdateTag {};

// The entity whose world matrix places a gizmo (a block, a page or the
// root scene).
struct GizmoParent {
  ecs::Entity entity = ecs::nullEntity;
};

}  // namespace qor::scene

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::scene::GizmoParent>;
extern template class qor::ecs::Storage<qor::scene::ExportSceneTag>;
extern template class qor::ecs::Storage<qor::scene::SceneRenderMetrics>;
