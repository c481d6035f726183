// Read-only questions about what the user is doing in the editor.
#pragma once

#include "engine/entities/entities_fwd.h"

namespace qor::editor {

struct EditorState;

// True while a crop, transform, move, drag selection or multi-touch gesture
// is in progress, or while the newest input is a touch with a gesture
// active.
bool isInteractionHappening(entities::MainEntitiesService& main, const entities::SceneEntitiesService& scene);

// True in the vector edit mode when exactly one visible block is selected
// and it has a shape, or is a text block laid along a path.
bool getVectorEditBlock(const EditorState& state, const entities::SceneEntitiesService& scene);

}  // namespace qor::editor
