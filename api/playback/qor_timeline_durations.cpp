// Durations and time offsets of timed blocks (engine/operations/block_timing.h).
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_timing.h"

namespace qor {

// The seconds are handed on as given. No range or validity test happens at this level, so a
// refusal by the operation reaches the caller as this call's error.
QORResult<void> QORTimelineApi::setDuration(Block block, double seconds) {
  return operations::setDuration(servicesOf(facade()), toEntity(block), seconds);
}

QORResult<double> QORTimelineApi::getDuration(Block block) {
  return operations::getDuration(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORTimelineApi::setTimeOffset(Block block, double seconds) {
  return operations::setTimeOffset(servicesOf(facade()), toEntity(block), seconds);
}

QORResult<double> QORTimelineApi::getTimeOffset(Block block) {
  return operations::getTimeOffset(servicesOf(facade()), toEntity(block));
}

// The handle is converted like that of a block; whether it really is a scene is left to the
// operation.
QORResult<double> QORTimelineApi::getTotalSceneDuration(Block scene) {
  return operations::getTotalSceneDuration(servicesOf(facade()), toEntity(scene));
}

}  // namespace qor
