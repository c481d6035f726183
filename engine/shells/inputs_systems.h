// The input state and the input system the engine's singletons and schedule
// name. Owed by the hit testing, selection and input area: until it is built
// the input state is the plain record and the system folds no input.
#pragma once

#include <array>
#include <deque>

#include "engine/shells/components_inputs.h"
#include "engine/shells/shell_systems.h"

namespace qor::inputs {

// One entry of the input history.
struct InputHistoryEntry {
  types::Point2 position;
  std::array<ButtonState, 3> buttonStates{ButtonState::Up, ButtonState::Up, ButtonState::Up};
  bool shiftIsHeld = false;
  bool commandIsHeld = false;
  bool isTouch = false;
  double timestamp = 0.0;
  bool touchGestureActive = false;
  bool dragActive = false;
};

// The engine-global input state: the recent input, oldest first (never
// empty), and whether the latest input run changed it.
struct InputState {
  std::deque<InputHistoryEntry> history{InputHistoryEntry{}};
  bool changed = false;
  bool pointerOverDragHandle = false;
  bool pointerOverMoveHandle = false;
  bool pointerOverResizeHandle = false;
  bool pointerOverRotationHandle = false;
};

class InputSystem final : public shells::UnbuiltSystem<InputSystem> {};

}  // namespace qor::inputs
