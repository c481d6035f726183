// While blocks are moved, resized or rotated, the first visible page (from
// the last of the Page storage) that each one's world box overlaps carries
// DropTargetTag, with the setting "page/highlightDropTarget" on. The marks
// are rebuilt in every run.
#pragma once

#include <memory>

#include "engine/entities/entities_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createDropTargetHighlightSystem(entities::SceneEntitiesService& scene,
                                                                            entities::MainEntitiesService& main);

}  // namespace qor::editor
