// The service that holds the top-level systems and groups in the order in
// which they run.
#pragma once

#include <deque>
#include <memory>

#include "engine/core/service.h"
#include "engine/entities/system.h"

namespace qor::entities {

class SystemService : public core::Service<SystemService> {
 public:
  SystemService() = default;
  // Releases the systems, first to last.
  ~SystemService() override;

  // Tells the system onAdded, then appends it.
  void addSystem(std::unique_ptr<ISystem> system);

  // Runs every system once by the run rule, front to back, outside a frame:
  // nothing else of a frame happens (no command batches, no event
  // delivery). Export and thumbnail rendering advance the engine with it.
  void runSystems(core::ServiceRegistry& registry);

  std::deque<std::shared_ptr<ISystem>> systems;
};

}  // namespace qor::entities
