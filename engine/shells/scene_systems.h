// Scene-graph components, scene render state and scene systems the engine's
// schedule and frame update name. Owed by the rendering area (scene graph,
// render metrics, export and gizmos), the scene serialisation area (scene
// property changes, implicit updates) and the scene archives area (the
// archival system). Until they are built these are plain records and the
// systems do nothing. The scene property change system is built
// (engine/scene/scene_properties_changed_system.h).
#pragma once

#include <cstdint>

#include "engine/shells/components_scene.h"
#include "engine/shells/events_components.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/shells/shell_systems.h"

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

class SortingOrderSystem final : public shells::UnbuiltSystem<SortingOrderSystem> {};

}  // namespace qor::scene

namespace qor::scene::archival {

class ArchivalSystem final : public shells::UnbuiltSystem<ArchivalSystem> {};

}  // namespace qor::scene::archival
