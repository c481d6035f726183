// The input system the engine's schedule names. Owed by the hit testing,
// selection and input area: until it is built it folds no input into the
// input state (engine/model/inputs/input_state.h).
#pragma once

#include "engine/model/inputs/input_state.h"
#include "engine/shells/shell_systems.h"

namespace qor::inputs {

class InputSystem final : public shells::UnbuiltSystem<InputSystem> {};

}  // namespace qor::inputs
