// Editor systems and command systems the engine's schedule names. Owed by
// the areas of the editor: hit testing, selection and input; transform
// editing and snapping; history, pages, camera and editor utilities; text and
// crop edit modes; rendering (gizmos, selection
// visualisation, scene rendering); audio and playback. Until they are built
// the systems do nothing and the command systems answer each of their
// commands with EDITOR.COMMAND_UNIMPLEMENTED. Their records are in
// engine/model/editor/.
#pragma once

#include "engine/assets/asset_registry.h"
#include "engine/core/core_fwd.h"
#include "engine/entities/functional_system.h"
#include "engine/layout/legacy_flip_command_system.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/shells/shell_command_systems.h"
#include "engine/shells/shell_systems.h"

namespace qor::editor {

// Command, input and editing systems.
class TouchGesturesSystem final : public shells::UnbuiltSystem<TouchGesturesSystem> {};

// Knows once it has been placed in its group.
class AutoTransformModeSystem final : public shells::UnbuiltSystem<AutoTransformModeSystem> {
 public:
  void onAdded() override { added_ = true; }
  bool added() const { return added_; }

 private:
  bool added_ = false;
};

}  // namespace qor::editor
