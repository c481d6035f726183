// What the transform handles and the transform editing share: the blocks an
// edit works on, the edit mode and handle settings, the interactions the
// blocks allow, and the block a drag actually transforms.
#pragma once

#include <string>
#include <vector>

#include "engine/designblocks/base/allowed_interactions.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::editor {

// The selected blocks without HiddenTag (and, for the handles, without
// EntityDestroyTag); a single block outside the current playback time is
// left out, a multi-selection keeps such blocks. The block selected last
// comes first.
std::vector<ecs::Entity> collectEditList(const entities::SceneEntitiesService& entities, bool skipDestroyed);

struct TransformEditModes {
  bool transform = false;
  bool text = false;
  bool cropContain = false;
  // The transform mode, or the text mode with transform handles enabled.
  bool transformLike = false;
  bool moveEnabled = false;
  bool moveVisible = false;
  bool resizeEnabled = false;
  bool resizeAlways = false;
  bool scaleEnabled = false;
  bool scaleAlways = false;
  bool rotateEnabled = false;
  bool rotateAlways = false;
};
// From the edit mode id, the settings and the first block's fill mode.
TransformEditModes readTransformEditModes(const std::string& editMode, const settings::QORSettings& settings,
                                          const entities::SceneEntitiesService& entities, ecs::Entity first);

struct EditPermissions {
  bool move = false;
  bool resize = false;
  bool rotate = false;
  bool locked = false;
  // The nearest group lent its permissions (direct selection inside groups).
  bool borrowed = false;
};
// ANDed over the list; in direct selection a block inside a group that
// lacks one of the three takes the group's permissions too.
EditPermissions readEditPermissions(const entities::SceneEntitiesService& entities,
                                    const settings::QORSettings& settings, const std::vector<ecs::Entity>& blocks);

// The block a move ("layer/move"), resize or rotate drag of `start`
// transforms: its nearest group in direct selection when the group's scope
// allows it and the block itself cannot move or resize, or cannot rotate.
ecs::Entity dragTargetFor(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                          ecs::Entity start, const std::string& scope);

// The multi-selection entity, or null.
ecs::Entity findMultiSelection(const entities::SceneEntitiesService& entities);

// The pixel ratio of the root scene's camera, 1 without one.
float rootPixelRatio(const entities::SceneEntitiesService& entities);

}  // namespace qor::editor
