// What the touch input is doing: the single-finger pan and contact, and the
// two-finger pinch, rotate and pan as the host reports them, with the sums
// already applied to blocks or the camera. Held in the input state.
#pragma once

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/model/inputs/input_components.h"

namespace qor::editor {

// What the touch input in progress drives.
enum class TouchGestureMode : std::uint8_t { None = 0, Block = 1, Camera = 2 };

}  // namespace qor::editor

namespace qor::inputs {

using events::GestureState;

// One finger dragged far or long enough pans the camera.
struct SinglePointPan {
  bool active = false;
  GestureState state = GestureState::Ended;
  glm::vec2 accumulatedDelta{0.0f};  // screen units not yet applied
  float pathLength = 0.0f;           // screen units travelled
  double startTimestamp = 0.0;       // milliseconds
};

// A finger on the screen.
struct SinglePointContact {
  bool active = false;
  GestureState state = GestureState::Ended;
  float pathLength = 0.0f;
};

// Spreads are per-axis distances between the first two fingers.
struct PinchGesture {
  bool active = false;
  GestureState state = GestureState::Ended;
  glm::vec2 initialSpread{0.0f};
  glm::vec2 currentSpread{0.0f};
  glm::vec2 appliedSpread{0.0f};
  float startZoom = 0.0f;
  bool startZoomCaptured = false;
  glm::vec2 centroid{0.0f};
  glm::vec2 startPoint0{0.0f};
  glm::vec2 startPoint1{0.0f};
  // The pinch selected the block it scales.
  bool selectedByGesture = false;
};

// Angles in radians.
struct RotateGesture {
  bool active = false;
  GestureState state = GestureState::Ended;
  float startBlockRotation = 0.0f;
  bool startBlockRotationCaptured = false;
  float appliedRotation = 0.0f;
  float startRotation = 0.0f;
};

struct PanGesture {
  bool active = false;
  GestureState state = GestureState::Ended;
  glm::vec2 appliedOffset{0.0f};
  glm::vec2 startCentroid{0.0f};
  glm::vec2 currentCentroid{0.0f};
};

struct TouchGestures {
  SinglePointPan singlePointPan;
  SinglePointContact singlePointContact;
  PinchGesture pinch;
  RotateGesture rotate;
  PanGesture pan;
  editor::TouchGestureMode mode = editor::TouchGestureMode::None;
};

}  // namespace qor::inputs
