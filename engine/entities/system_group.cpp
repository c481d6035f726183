#include "engine/entities/system_group.h"

#include <utility>

namespace qor::entities {

SystemGroup::SystemGroup(std::string groupName) { name = std::move(groupName); }

SystemGroup::~SystemGroup() {
  while (!systems.empty()) systems.pop_front();
}

void SystemGroup::addSystem(std::unique_ptr<ISystem> system) {
  system->onAdded();
  systems.push_back(std::move(system));
}

void SystemGroup::update(core::ServiceRegistry& registry) const {
  // Indexed: a member may add systems to the group while it runs.
  for (std::size_t i = 0; i < systems.size(); ++i) systems[i]->runIfDue(registry);
}

}  // namespace qor::entities
