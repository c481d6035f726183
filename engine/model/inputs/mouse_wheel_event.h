// A mouse-wheel event as the host passes it on.
#pragma once

namespace qor::inputs {

// The pointer position in the pixels of the camera's resolution (from the
// view's top-left corner), the wheel deltas, and whether the wheel zooms
// (else it scrolls).
struct MouseWheelEvent {
  float x = 0.0f;
  float y = 0.0f;
  float deltaX = 0.0f;
  float deltaY = 0.0f;
  bool zoomRequested = false;
};

}  // namespace qor::inputs
