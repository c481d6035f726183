/*
 * Turns a function for one entity into an action over the selection and registers it under a key.
 * The selection is read when the callback runs, not at registration, so an action follows later
 * changes of selection.
 */
#include "engine/editor/modes/per_block_action.h"

#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/history/undo_steps.h"
#include "engine/operations/block_selection.h"

namespace qor::editor {

namespace {

std::vector<Block> selectedBlocks(core::ServiceRegistry& services) {
  std::vector<Block> blocks;
  for (const ecs::Entity e : operations::findAllSelected(services)) blocks.push_back(static_cast<Block>(e));
  return blocks;
}

// Both callbacks hold the service registry by reference, so it must outlive the registered action.
SelectionActionHost hostOf(core::ServiceRegistry& services) {
  return SelectionActionHost{[&services] { return selectedBlocks(services); },
                             [&services] { (void)addUndoStep(services); }};
}

}  // namespace

void registerPerBlockAction(core::ActionRegistry& registry, core::ServiceRegistry& services, const char* key,
                            PerBlockActionFunction function, std::optional<std::string> schema) {
  // Casts back what selectedBlocks cast to Block. An empty function is not noticed here: calling
  // it throws std::bad_function_call when the action runs.
  auto perBlock = [function = std::move(function)](Block block, const nlohmann::json& arguments) {
    return function(static_cast<ecs::Entity>(block), arguments);
  };
  registry.registerAction(key, std::make_shared<SelectionOpCallable>(hostOf(services), std::move(perBlock),
                                                                     std::move(schema)));
}

}  // namespace qor::editor
