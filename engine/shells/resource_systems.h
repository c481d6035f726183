// The resource registry, its event and the resource systems the engine's
// frame update, schedule and event wiring name. Owed by the resources, URIs
// and fetching area. Until it is built the resource module registers no
// resource registry, so the engine finds none: nothing loads, nothing is
// busy and no resource ever finishes. The record below is what the engine
// relies on once the area registers it.
#pragma once

#include "engine/core/service.h"
#include "engine/ecs/signal.h"
#include "engine/shells/shell_systems.h"

namespace qor::resource {

class ResourceRegistry final : public core::Service<ResourceRegistry>, public shells::Shell {
 public:
  // True while resource loads are in progress; none ever are here.
  bool isBusy() const { return false; }
  // Published when a resource request ends with its resource loaded or
  // failed.
  ecs::Signal<void()> onResourceFinished;
};

// A resource finished loading (or failed to).
struct ResourceReadyEvent {};

class ResourceProgressionSystem final : public shells::UnbuiltSystem<ResourceProgressionSystem> {};
class ResourceWatchdogSystem final : public shells::UnbuiltSystem<ResourceWatchdogSystem> {};

}  // namespace qor::resource
