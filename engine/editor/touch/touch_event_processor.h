// Folds the committed two-finger touch events (pinch, pan, rotate) into the
// touch gestures of the input state and hands out, for one update pass, how
// much the finger spread, the finger centre and the angle changed since the
// last pass. Answers every touch command; a rotate with more than two
// fingers fails with EDITOR.TOUCH_ROTATE_TOO_MANY_POINTS and ends the
// rotation.
#pragma once

#include <glm/vec2.hpp>

#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// The increments of one pass.
struct TouchIncrements {
  glm::vec2 pinchDelta{0.0f};
  glm::vec2 panDelta{0.0f};
  float rotateDelta = 0.0f;
  // The pinch centre as this pass's events left it; (0, 0) when none moved it.
  glm::vec2 pinchCentroid{0.0f};
  bool pinchEnded = false;
  bool panEnded = false;
  bool rotateEnded = false;
};

class TouchEventProcessor {
 public:
  explicit TouchEventProcessor(entities::MainEntitiesService& main) : main_(main) {}

  // Each folds every committed event of its kind, the most recently added
  // first, in one patch of the input state, and writes its increment.
  void processTouchPinchEvents(TouchIncrements& out);
  void processTouchPanEvents(TouchIncrements& out);
  void processTouchRotateEvents(TouchIncrements& out);

 private:
  entities::MainEntitiesService& main_;
};

}  // namespace qor::editor
