// The selection systems the engine's schedule names. Owed by the hit
// testing, selection and input area: until it is built they select nothing.
// Their records are in engine/model/selection/.
#pragma once

#include "engine/model/selection/selection_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::selection {

class UpdateMultiSelectionSystem final : public shells::UnbuiltSystem<UpdateMultiSelectionSystem> {};
class HitTestResultToSelectionSystem final : public shells::UnbuiltSystem<HitTestResultToSelectionSystem> {};
class AutoSelectPageSystem final : public shells::UnbuiltSystem<AutoSelectPageSystem> {};

}  // namespace qor::selection
