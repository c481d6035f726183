// Reflection records of the mouse, touch and keyboard events and of the
// text editing records.
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/text/text_editing_components.h"

namespace qor::mainmodule::reflection_detail {
namespace {

// Registers input events and text editing records in four helpers, by mouse and keyboard events,
// touch gestures, key names and text editing. The helpers share no state and pass nothing to each
// other; their effect is the records they leave in the reflection registry.
// registerInputAndTextRecords at the end runs them in turn and is the one function here visible to
// other files.
void registerMouseEvents() {
  using namespace qor::inputs;
  component<MouseMoveEvent>("qor/inputs/MouseMoveEvent")
      .member<&MouseMoveEvent::position>("position")
      .member<&MouseMoveEvent::isTouch>("isTouch")
      .member<&MouseMoveEvent::timestamp>("timestamp");
  // Middle is registered before Right although it has the larger number.
  enumeration<MouseButton>("qor/inputs/MouseButton")
      .value<MouseButton::Left>("Left")
      .value<MouseButton::Middle>("Middle")
      .value<MouseButton::Right>("Right")
      .value<MouseButton::Unknown>("Unknown");
  // The held modifiers are separate flags rather than a bit mask. This record has shift and
  // command, while the keyboard event below also has option.
  component<MouseButtonEvent>("qor/inputs/MouseButtonEvent")
      .member<&MouseButtonEvent::button>("button")
      .member<&MouseButtonEvent::state>("state")
      .member<&MouseButtonEvent::position>("position")
      .member<&MouseButtonEvent::shiftIsHeld>("shiftIsHeld")
      .member<&MouseButtonEvent::commandIsHeld>("commandIsHeld")
      .member<&MouseButtonEvent::isTouch>("isTouch")
      .member<&MouseButtonEvent::timestamp>("timestamp");
  enumeration<ButtonState>("qor/inputs/ButtonState").value<ButtonState::Up>("Up").value<ButtonState::Down>("Down");
  // Unlike the mouse events, this record has neither a position nor an isTouch flag. It lists the
  // key and the characters as two separate members.
  component<KeyboardKeyEvent>("qor/inputs/KeyboardKeyEvent")
      .member<&KeyboardKeyEvent::key>("key")
      .member<&KeyboardKeyEvent::characters>("characters")
      .member<&KeyboardKeyEvent::shiftIsHeld>("shiftIsHeld")
      .member<&KeyboardKeyEvent::commandIsHeld>("commandIsHeld")
      .member<&KeyboardKeyEvent::optionIsHeld>("optionIsHeld")
      .member<&KeyboardKeyEvent::timestamp>("timestamp");
}

// The three gesture events begin with the same members in the same order, timestamp, state and
// touchPoints, and each then adds one measure of its own: rotation, panDistance or scale. The
// types come from qor::events, not qor::inputs, and their published names carry that prefix.
void registerTouchEvents() {
  using namespace qor::events;
  // One state enumeration is registered for gestures, apart from the Up and Down of ButtonState,
  // because a gesture also has a Changed phase between its start and its end.
  enumeration<GestureState>("qor/events/GestureState")
      .value<GestureState::Began>("Began")
      .value<GestureState::Changed>("Changed")
      .value<GestureState::Ended>("Ended");
  component<TouchRotateEvent>("qor/events/TouchRotateEvent")
      .member<&TouchRotateEvent::timestamp>("timestamp")
      .member<&TouchRotateEvent::state>("state")
      .member<&TouchRotateEvent::touchPoints>("touchPoints")
      .member<&TouchRotateEvent::rotation>("rotation");
  component<TouchPanEvent>("qor/events/TouchPanEvent")
      .member<&TouchPanEvent::timestamp>("timestamp")
      .member<&TouchPanEvent::state>("state")
      .member<&TouchPanEvent::touchPoints>("touchPoints")
      .member<&TouchPanEvent::panDistance>("panDistance");
  component<TouchPinchEvent>("qor/events/TouchPinchEvent")
      .member<&TouchPinchEvent::timestamp>("timestamp")
      .member<&TouchPinchEvent::state>("state")
      .member<&TouchPinchEvent::touchPoints>("touchPoints")
      .member<&TouchPinchEvent::scale>("scale");
}

// Only KeyboardKey is brought into scope, not the whole namespace, as the one-letter enumerators
// are reached through the enumeration's name anyway.
void registerKeyboardKey() {
  using inputs::KeyboardKey;
  // Each string repeats its enumerator exactly. A C++ identifier cannot start with a digit, so the
  // digits carry a prefix and the letters do not: KeyboardKey::Key7 is published as "Key7", but
  // KeyboardKey::G as "G". Control, Option and Shift are listed as keys; command appears only as
  // the event flag commandIsHeld.
  enumeration<KeyboardKey>("qor/inputs/KeyboardKey")
      .value<KeyboardKey::Key0>("Key0")
      .value<KeyboardKey::Key1>("Key1")
      .value<KeyboardKey::Key2>("Key2")
      .value<KeyboardKey::Key3>("Key3")
      .value<KeyboardKey::Key4>("Key4")
      .value<KeyboardKey::Key5>("Key5")
      .value<KeyboardKey::Key6>("Key6")
      .value<KeyboardKey::Key7>("Key7")
      .value<KeyboardKey::Key8>("Key8")
      .value<KeyboardKey::Key9>("Key9")
      .value<KeyboardKey::A>("A")
      .value<KeyboardKey::B>("B")
      .value<KeyboardKey::C>("C")
      .value<KeyboardKey::D>("D")
      .value<KeyboardKey::E>("E")
      .value<KeyboardKey::F>("F")
      .value<KeyboardKey::G>("G")
      .value<KeyboardKey::H>("H")
      .value<KeyboardKey::I>("I")
      .value<KeyboardKey::J>("J")
      .value<KeyboardKey::K>("K")
      .value<KeyboardKey::L>("L")
      .value<KeyboardKey::M>("M")
      .value<KeyboardKey::N>("N")
      .value<KeyboardKey::O>("O")
      .value<KeyboardKey::P>("P")
      .value<KeyboardKey::Q>("Q")
      .value<KeyboardKey::R>("R")
      .value<KeyboardKey::S>("S")
      .value<KeyboardKey::T>("T")
      .value<KeyboardKey::U>("U")
      .value<KeyboardKey::V>("V")
      .value<KeyboardKey::W>("W")
      .value<KeyboardKey::X>("X")
      .value<KeyboardKey::Y>("Y")
      .value<KeyboardKey::Z>("Z")
      .value<KeyboardKey::ArrowLeft>("ArrowLeft")
      .value<KeyboardKey::ArrowRight>("ArrowRight")
      .value<KeyboardKey::ArrowUp>("ArrowUp")
      .value<KeyboardKey::ArrowDown>("ArrowDown")
      .value<KeyboardKey::Backspace>("Backspace")
      .value<KeyboardKey::Delete>("Delete")
      .value<KeyboardKey::Enter>("Enter")
      .value<KeyboardKey::Control>("Control")
      .value<KeyboardKey::Option>("Option")
      .value<KeyboardKey::Shift>("Shift")
      .value<KeyboardKey::Escape>("Escape")
      .value<KeyboardKey::Unknown>("Unknown");
}

// Most of these records have no members. Data is registered for the selected style and for the
// composition update alone.
void registerTextEditingTypes() {
  using namespace qor::text;
  component<SelectedTextEditingStyle>("qor/text/SelectedTextEditingStyle")
      .member<&SelectedTextEditingStyle::color>("color")
      .member<&SelectedTextEditingStyle::fontWeight>("fontWeight")
      .member<&SelectedTextEditingStyle::italic>("italic")
      .member<&SelectedTextEditingStyle::typeface>("typeface");
  // The records from here to GetCompositionRange are bare names: they list neither parameters nor
  // the form of an answer.
  component<GetSelectedText>("qor/text/GetSelectedText");
  component<SelectAllText>("qor/text/SelectAllText");
  component<IsCursorInCompositionRange>("qor/text/IsCursorInCompositionRange");
  component<GetTextCursorPosition>("qor/text/GetTextCursorPosition");
  component<GetCompositionRange>("qor/text/GetCompositionRange");
  component<CompositionStart>("qor/text/CompositionStart");
  // Of the three composition records this one alone has members, the text value and the cursor
  // position; start and end are registered as plain markers.
  component<CompositionUpdate>("qor/text/CompositionUpdate")
      .member<&CompositionUpdate::value>("value")
      .member<&CompositionUpdate::cursorPosition>("cursorPosition");
  component<CompositionEnd>("qor/text/CompositionEnd");
}

}  // namespace

// The helpers have internal linkage, so a new one takes effect only once it is called from here.
void registerInputAndTextRecords() {
  registerMouseEvents();
  registerTouchEvents();
  registerKeyboardKey();
  registerTextEditingTypes();
}

}  // namespace qor::mainmodule::reflection_detail
