// The interface of an editor action: a named editing operation that takes its
// arguments as JSON text and reports its outcome through a callback.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qor::core {

// Receives the result as JSON text and, when the action failed, a message.
using ActionCallback = std::function<void(std::string result, std::optional<std::string> error)>;

class IActionCallable {
 public:
  virtual ~IActionCallable() = default;
  // Whether the action applies in the current state.
  virtual bool isEnabled() { return true; }
  // JSON text describing the argument object; none when the action takes no
  // arguments.
  virtual std::optional<std::string> getArgumentsSchema() { return std::nullopt; }
  // Runs the action. A non-empty callback is called exactly once, before
  // execute returns.
  virtual void execute(const std::string& arguments, ActionCallback callback) = 0;
};

}  // namespace qor::core
