// The state one pass of the vector edit drag shares between its steps, and
// its segment step: dragging a midpoint handle moves both ends of its
// segment, or in the bend sub-mode bends the segment so that the grabbed
// point of the curve follows the pointer.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/editor/vector_edit_components.h"

namespace qor::editor {

struct VectorDragPass {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& scene;
  const entities::MainEntitiesService& main;
  ecs::Entity block = ecs::nullEntity;
  VectorEditTransforms transforms;
  VectorSubModes modes;
  bool changed = false;
  bool rebuildHandles = false;
  SelectedVectorSegment select;
};

// Every dragged midpoint handle of the pass; after the last, the handles go
// when a bend ended and the segment to select is selected.
void dragVectorSegments(VectorDragPass& pass);

}  // namespace qor::editor
