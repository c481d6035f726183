// The service that holds the editor actions by name, with a snapshot of the
// built-in actions as defaults.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/action_callable.h"
#include "engine/core/keyed_registry.h"
#include "engine/core/service.h"

namespace qor::core {

class ActionRegistry : public Service<ActionRegistry>, public Registry<std::shared_ptr<IActionCallable>, std::string> {
 public:
  using ActionItems = Registry<std::shared_ptr<IActionCallable>, std::string>;

  // Registers `action` under `name`, replacing an action registered there.
  // An empty action is ignored.
  void registerAction(const std::string& name, std::shared_ptr<IActionCallable> action);

  // Runs the action registered under `name`. Returns false, without touching
  // the callback, when there is none; the action's outcome goes through the
  // callback.
  bool runAction(const std::string& name, const std::string& arguments, ActionCallback callback);

  // Replaces the defaults by the currently registered actions.
  void markCurrentAsDefaults();

  // Takes every action out (newest first), then clears the defaults.
  void reset() override;

  std::unordered_map<std::string, std::shared_ptr<IActionCallable>> defaults;
};

}  // namespace qor::core
