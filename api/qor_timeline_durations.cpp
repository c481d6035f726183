// Durations and time offsets of timed blocks (engine/operations/block_timing.h).
#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_timing.h"

namespace qor {

// The seconds are passed on as given, with no range check at this level; an error from the
// operation reaches the host unchanged.
QORResult<void> QOR::setDuration(Block block, double seconds) {
  return operations::setDuration(getServices(), toEntity(block), seconds);
}

QORResult<double> QOR::getDuration(Block block) { return operations::getDuration(getServices(), toEntity(block)); }

QORResult<void> QOR::setTimeOffset(Block block, double seconds) {
  return operations::setTimeOffset(getServices(), toEntity(block), seconds);
}

QORResult<double> QOR::getTimeOffset(Block block) {
  return operations::getTimeOffset(getServices(), toEntity(block));
}

// Takes an ordinary block handle; nothing here tests that it names a scene, that is left to the
// operation.
QORResult<double> QOR::getTotalSceneDuration(Block scene) {
  return operations::getTotalSceneDuration(getServices(), toEntity(scene));
}

}  // namespace qor
