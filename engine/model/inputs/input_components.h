// Input event records that the host feeds through the input commands; the
// input system and the touch gesture system read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs/storage.h"
#include "engine/types/value_types.h"

namespace qor::inputs {

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2, Unknown = 255 };

enum class ButtonState : std::uint32_t { Up = 0, Down = 1 };

// Times are in milliseconds.
struct MouseMoveEvent {
  types::Point2 position;
  bool isTouch = false;
  double timestamp = 0.0;
  bool operator==(const MouseMoveEvent&) const = default;
};

struct MouseButtonEvent {
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
  types::Point2 position;
  bool shiftIsHeld = false;
  bool commandIsHeld = false;
  bool isTouch = false;
  double timestamp = 0.0;
  bool operator==(const MouseButtonEvent&) const = default;
};

// Digits are 0 to 9, letters 10 to 35; 42 and 45 name no key.
enum class KeyboardKey : std::uint8_t {
  Key0 = 0, Key1 = 1, Key2 = 2, Key3 = 3, Key4 = 4, Key5 = 5, Key6 = 6, Key7 = 7, Key8 = 8, Key9 = 9,
  A = 10, B = 11, C = 12, D = 13, E = 14, F = 15, G = 16, H = 17, I = 18, J = 19, K = 20, L = 21, M = 22,
  N = 23, O = 24, P = 25, Q = 26, R = 27, S = 28, T = 29, U = 30, V = 31, W = 32, X = 33, Y = 34, Z = 35,
  ArrowLeft = 36, ArrowRight = 37, ArrowUp = 38, ArrowDown = 39, Backspace = 40, Enter = 41, Escape = 43,
  Delete = 44, Control = 46, Option = 47, Shift = 48, Unknown = 255,
};

struct KeyboardKeyEvent {
  KeyboardKey key = KeyboardKey::Key0;
  std::string characters;  // the text the key press produced
  bool shiftIsHeld = false;
  bool commandIsHeld = false;
  bool optionIsHeld = false;
  double timestamp = 0.0;
  bool operator==(const KeyboardKeyEvent&) const = default;
};

}  // namespace qor::inputs

namespace qor::events {

enum class GestureState : std::uint8_t { Began = 0, Changed = 1, Ended = 2 };

// One step of a multi-touch gesture recognised by the host.
struct TouchRotateEvent {
  double timestamp = 0.0;
  GestureState state = GestureState::Began;
  std::vector<types::Point2> touchPoints;
  float rotation = 0.0f;
  bool operator==(const TouchRotateEvent&) const = default;
};

struct TouchPanEvent {
  double timestamp = 0.0;
  GestureState state = GestureState::Began;
  std::vector<types::Point2> touchPoints;
  types::Point2 panDistance;
  bool operator==(const TouchPanEvent&) const = default;
};

struct TouchPinchEvent {
  double timestamp = 0.0;
  GestureState state = GestureState::Began;
  std::vector<types::Point2> touchPoints;
  float scale = 0.0f;
  bool operator==(const TouchPinchEvent&) const = default;
};

}  // namespace qor::events

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::events::TouchRotateEvent>;
extern template class qor::ecs::Storage<qor::events::TouchPinchEvent>;
extern template class qor::ecs::Storage<qor::events::TouchPanEvent>;
