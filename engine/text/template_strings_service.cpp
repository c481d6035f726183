/*
 * Keeps named strings in a hash map, tells subscribers of each assignment and counts removals for
 * readers that poll.
 */
#include "engine/text/template_strings_service.h"

namespace qor::templates {

void TemplateStringsService::setVariable(const std::string& name, const std::string& value) {
  variables_.insert_or_assign(name, value);
  // Published after the value is stored, so a subscriber that reads the variable in its handler
  // gets the new one.
  onVariableChanged.publish(name);
}

Result<std::string> TemplateStringsService::getVariable(const std::string& name) const {
  auto found = variables_.find(name);
  if (found == variables_.end()) return Error(ErrorId::BLOCK_VARIABLE_NOT_FOUND, {{"name", name}});
  return found->second;
}

// Removing publishes nothing: only setting a variable is a change that
// subscribers hear of.
void TemplateStringsService::removeVariable(const std::string& name) {
  // Erasing an unknown name leaves the count alone.
  if (variables_.erase(name) > 0) ++removals_;
}

std::vector<std::string> TemplateStringsService::findAllVariables() const {
  std::vector<std::string> names;
  names.reserve(variables_.size());
  for (const auto& entry : variables_) names.push_back(entry.first);
  return names;
}

}  // namespace qor::templates
