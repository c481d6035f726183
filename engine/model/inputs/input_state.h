// The input state singleton: the recent pointer history and what the
// pointer is over.
#pragma once

#include <array>
#include <deque>

#include "engine/ecs/storage.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/inputs/touch_gestures.h"
#include "engine/types/value_types.h"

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
  TouchGestures touchGestures;
};

}  // namespace qor::inputs

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::inputs::InputState>;
