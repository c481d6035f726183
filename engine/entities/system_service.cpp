#include "engine/entities/system_service.h"

#include <utility>

namespace qor::entities {

SystemService::~SystemService() {
  while (!systems.empty()) systems.pop_front();
}

void SystemService::addSystem(std::unique_ptr<ISystem> system) {
  std::shared_ptr<ISystem> shared(std::move(system));
  shared->onAdded();
  systems.push_back(std::move(shared));
}

}  // namespace qor::entities
