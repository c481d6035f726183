// Rotation snapping: a requested angle is drawn towards the nearest
// multiple of 45 degrees within a threshold, and the block is turned to the
// result. The state of one snapping interaction lives in the block's
// RotationSnappingData until the snapping clean-up removes it.
#pragma once

#include <optional>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::snapping {

// Reduces `angle` to one turn, snaps it (threshold: the block's
// RotationSnappingThreshold, else the setting "rotationSnappingThreshold";
// never inside the 45-degree range the interaction started in) and turns the
// block about its frame centre when the result differs from its rotation;
// with `syncSiblings` every sibling of the same type that carries
// SyncRotationInteractionWithSiblingsTag turns too. With `finish` the block
// gets FinishSnappingTag.
void setRotationWithSnapping(ecs::Entity block, bool finish, entities::SceneEntitiesService& scene,
                             const settings::QORSettings& settings, bool syncSiblings, float angle);

// The 17 snap angles k * pi / 4 for k = -8 ... 8, ascending.
std::vector<float> quarterTurnAngles();

struct RotationSnap {
  float angle = 0.0f;
  // `raw` lies between two snap angles (the snapped list is then renewed).
  bool inRange = false;
  std::optional<float> snappedTo;
};
// Snaps `raw` (one turn at most) between neighbouring snap angles: within
// `threshold` of one it takes that angle; between the two zones the free
// range is stretched over the pair, so nothing jumps; inside the pair that
// holds `start` it stays as it is.
RotationSnap snapRotation(float raw, float start, float threshold, const std::vector<float>& snapAngles);

}  // namespace qor::snapping
