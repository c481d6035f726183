// Scene render state: the render count of a scene and the tags of export
// rendering, implicit updates and gizmos.
#pragma once

#include <cstdint>

namespace qor::scene {

// Counts how often the scene render system rendered this scene.
struct SceneRenderMetrics {
  std::uint64_t renderCount = 0;
};
// A scene set up for export rendering; only its presence is read.
struct ExportSceneTag {};
// On the root scene only while the schedule runs outside the frame loop.
struct ImplicitSystemsUpdateTag {};

struct GizmoParent {};

}  // namespace qor::scene
