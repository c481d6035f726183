// The services that belong to the main module itself, and the creation of
// all services of the main module.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/signal.h"
#include "engine/result/result.h"

namespace qor::core {
class ServiceRegistry;
}  // namespace qor::core

namespace qor::templates {

// The variables of text templates, by name.
class TemplateStringsService : public core::Service<TemplateStringsService> {
  std::unordered_map<std::string, std::string> variables_;

 public:
  // Stores the value (also when it equals the current one), then publishes
  // the name on onVariableChanged.
  void setVariable(const std::string& name, const std::string& value);
  // The value of the variable; "BLOCK.VARIABLE_NOT_FOUND" when there is none.
  Result<std::string> getVariable(const std::string& name) const;
  // Removes the variable; publishes nothing.
  void removeVariable(const std::string& name);
  // The names of all variables, in no particular order.
  std::vector<std::string> findAllVariables() const;

  // Told the name of every variable that was set, inside the call that set
  // it. Goes before the variables.
  ecs::Signal<void(const std::string&)> onVariableChanged;
};

}  // namespace qor::templates

namespace qor::transitions {

// The clock of the update passes, written by the engine's update.
class UpdateTimeService : public core::Service<UpdateTimeService> {
 public:
  std::uint64_t startTime = 0;       // steady-clock nanoseconds of the first update; 0 before it
  std::uint64_t lastUpdateTime = 0;  // steady-clock nanoseconds at the start of the latest update
  double elapsedTime = 0.0;          // seconds from startTime to the start of the latest update
  double deltaTime = 0.0;            // seconds between the starts of the previous and the latest update
  double updateDuration = 0.0;       // seconds the latest update took
};

}  // namespace qor::transitions

namespace qor::mainmodule {

// Creates and registers the 37 services of the main module in their fixed
// order (the pre-update, post-update and reset walks run over them
// backwards). A command registry registered earlier is kept.
void registerServices(core::ServiceRegistry& services);

}  // namespace qor::mainmodule
