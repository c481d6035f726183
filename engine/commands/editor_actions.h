// The built-in editor actions: named editing operations that take their
// arguments as JSON text and report through an ActionCallback. This file
// holds what every action shares: the reading of the argument text, the
// list of built-in keys with their argument schemas in registration order,
// the registration routine and the callable that applies one action
// function to every selected block.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/action_callable.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

// The public id of a design block (the scene registry's entity value).
using Block = std::uint32_t;

// Reads an action's argument text. Text that is not JSON (the empty text
// included) gives the parser's "discarded" value, which has no members; a
// one-element array holding an object counts as that object.
nlohmann::json parseActionArguments(const std::string& arguments);

// One built-in action: its key and the JSON text describing its arguments
// (none when it takes no arguments).
struct BuiltInAction {
  std::string_view key;
  std::optional<std::string_view> schema;
};

// The built-in actions in registration order.
std::span<const BuiltInAction> builtInActions();

// The argument schema of the built-in action `key`; none for an action
// without arguments or a key that is not built in.
std::optional<std::string> builtInActionSchema(std::string_view key);

// Registers every built-in action under its key as a BuiltInActionSlot, in
// the order of builtInActions(), so that the actions keep that order however
// the areas that provide their operations are set up. Those areas then
// register the real callables in the slots' places (the engine's set-up
// fills every one), and the registry's defaults are recorded after that.
void registerBuiltInActions(core::ActionRegistry& registry);

// Holds a built-in action's place in the registration order until its area
// registers the operation: it is listed with its schema, is never enabled,
// and answers a call, which only a registry set up without that area can
// make, with the result "false" and an error that names the action.
class BuiltInActionSlot : public core::IActionCallable {
 public:
  // `action` is an entry of builtInActions(), which lives as long as the
  // process: an engine registers a hundred of these, and none copies its
  // texts.
  explicit BuiltInActionSlot(const BuiltInAction& action);
  bool isEnabled() override { return false; }
  std::optional<std::string> getArgumentsSchema() override;
  void execute(const std::string& arguments, core::ActionCallback callback) override;

 private:
  const BuiltInAction& action_;
};

// What a selection action needs of the engine facade.
struct SelectionActionHost {
  // The selected blocks, in selection order.
  std::function<std::vector<Block>()> findAllSelected;
  // Adds one undo step (its failure is not reported).
  std::function<void()> addUndoStep;
};

// Acts on one block with the parsed arguments; true when the block
// succeeded.
using SelectionActionFunction = std::function<bool(Block, const nlohmann::json&)>;

// Calls its action function for every selected block (the selection taken
// once, before the first call) and adds one undo step when any call
// succeeded. Reports "true" when any call succeeded, else "false". An
// argument of a JSON type the function cannot read ends the run: the
// callback receives "false" and the JSON library's message, and an undo
// step is still added for blocks changed before.
class SelectionOpCallable : public core::IActionCallable {
 public:
  SelectionOpCallable(SelectionActionHost host, SelectionActionFunction function,
                      std::optional<std::string> schema);
  // True while a block is selected.
  bool isEnabled() override;
  std::optional<std::string> getArgumentsSchema() override { return schema_; }
  void execute(const std::string& arguments, core::ActionCallback callback) override;

 private:
  SelectionActionHost host_;
  SelectionActionFunction function_;
  std::optional<std::string> schema_;
};

}  // namespace qor::editor
