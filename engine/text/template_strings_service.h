// The variables of text templates: the values that placeholders in texts
// stand for, set by the host and saved with a scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/signal.h"
#include "engine/result/result.h"

namespace qor::templates {

// The variables of text templates, by name.
class TemplateStringsService : public core::Service<TemplateStringsService> {
  std::unordered_map<std::string, std::string> variables_;
  std::uint64_t removals_ = 0;

 public:
  // Stores the value (also when it equals the current one), then publishes
  // the name on onVariableChanged.
  void setVariable(const std::string& name, const std::string& value);
  // The value of the variable; "BLOCK.VARIABLE_NOT_FOUND" when there is none.
  Result<std::string> getVariable(const std::string& name) const;
  // Removes the variable; publishes nothing.
  void removeVariable(const std::string& name);
  // How many variables were removed so far: a reader that must notice a
  // removal (a text showing the variable) compares it with the count it saw.
  std::uint64_t removals() const { return removals_; }
  // The names of all variables, in no particular order.
  std::vector<std::string> findAllVariables() const;
  // Whether a variable of the name is set, and how many are.
  bool hasVariable(const std::string& name) const { return variables_.contains(name); }
  std::size_t variableCount() const { return variables_.size(); }

  // Told the name of every variable that was set, inside the call that set
  // it. Goes before the variables.
  ecs::Signal<void(const std::string&)> onVariableChanged;
};

}  // namespace qor::templates
