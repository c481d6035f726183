/*
 * Fills the given action registry with the engine's own editor actions by handing it, with the
 * service registry, to one registration function per area.
 */
#include "engine/runtime/engine_actions.h"

#include "engine/core/action_registry.h"
#include "engine/editor/crop/crop_actions.h"
#include "engine/editor/pages/page_title_editing.h"
#include "engine/editor/pointer/pointer_actions.h"
#include "engine/editor/transform/transform_actions.h"
#include "engine/editor/camera/view_actions.h"
#include "engine/history/history_actions.h"
#include "engine/operations/selection_actions.h"

namespace qor::runtime {

// The calls run in the order written, and a new area needs its include above and one call here.
void registerEngineActions(core::ActionRegistry& actions, core::ServiceRegistry& services) {
  editor::registerHistoryActions(actions, services);
  editor::registerSelectionActions(actions, services);
  editor::registerTransformActions(actions, services);
  editor::registerPointerActions(actions, services);
  editor::registerPageTitleActions(actions, services);
  editor::registerViewActions(actions, services);
  editor::registerCropActions(actions, services);
}

}  // namespace qor::runtime
