// The input state and the input system the engine's singletons and schedule
// name. Owed by the hit testing, selection and input area: until it is built
// the input state is the plain record and the system folds no input.
#pragma once

#include "engine/model/inputs/input_state.h"
#include "engine/shells/shell_systems.h"

namespace qor::inputs {

class InputSystem final : public shells::UnbuiltSystem<InputSystem> {};

}  // namespace qor::inputs
