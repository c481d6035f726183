// The clock of the engine's update passes.
#pragma once

#include <cstdint>

#include "engine/core/service.h"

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
