// How far a block may be moved or resized beyond its allowed area.
#pragma once

namespace qor::editor {

// The overshoot a block may have beyond its allowed area; a negative value
// means no constraint.
struct BlockMovementConstraint {
  float value = -1.0f;
  bool operator==(const BlockMovementConstraint&) const = default;
};

}  // namespace qor::editor
