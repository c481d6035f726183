/*
 * Registers, replaces and runs shared editor actions. The defaults are further shared owners of
 * the same actions, so an action replaced in the registry lives on while the snapshot holds it.
 */
#include "engine/core/action_registry.h"

#include <utility>

namespace qor::core {

void ActionRegistry::registerAction(const std::string& name, std::shared_ptr<IActionCallable> action) {
  if (!action) return;
  // add ends the process on a taken name, so the old action has to go first.
  if (has(name)) remove(name);
  add(name, std::make_unique<std::shared_ptr<IActionCallable>>(std::move(action)));
}

bool ActionRegistry::runAction(const std::string& name, const std::string& arguments, ActionCallback callback) {
  if (!has(name)) return false;
  // A copy of the pointer, so that the action survives replacing or removing itself while it
  // executes.
  std::shared_ptr<IActionCallable> action = get(name);
  if (!action) return false;
  ActionCallback local = std::move(callback);
  action->execute(arguments, std::move(local));
  return true;
}

void ActionRegistry::markCurrentAsDefaults() {
  defaults.clear();
  forEach([this](const std::string& name, std::shared_ptr<IActionCallable>& action) { defaults[name] = action; });
}

void ActionRegistry::reset() {
  ActionItems::reset();
  defaults.clear();
}

}  // namespace qor::core
