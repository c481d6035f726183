/*
 * Keeps one flag that says whether a pass runs: enter raises it, the end of the returned Pass
 * lowers it, and a door lowers it for a while.
 */
#include "engine/entities/system_pass.h"

#include <string>

#include "engine/core/service_registry.h"
#include "engine/entities/system_service.h"
#include "engine/utils/abort.h"

namespace qor::entities {

SystemPassGuard::Pass::~Pass() {
  // A moved-from Pass holds null, so the flag is lowered by the last holder alone.
  if (guard_ != nullptr) guard_->running_ = false;
}

Result<SystemPassGuard::Pass> SystemPassGuard::enter(std::string_view what, std::source_location location) {
  QOR_TRY_VOID(outside(what, location));
  running_ = true;
  return Pass(*this);
}

Result<void> SystemPassGuard::outside(std::string_view what, std::source_location location) const {
  if (!running_) return {};
#ifndef NDEBUG
  (void)location;
  utils::abortWithMessage("A pass over the systems ({}) was entered while another one runs.", what);
#else
  return Error(ErrorId::SCENE_PASS_ENTERED_DURING_PASS, {{"pass", std::string(what)}}, location);
#endif
}

SystemPassDoor::SystemPassDoor(core::ServiceRegistry& services) {
  auto* systems = services.getService<SystemService>();
  guard_ = systems != nullptr ? &systems->passGuard : nullptr;
  // Read before the flag is lowered. A door inside another door finds no running pass and leaves
  // the restoring to the outer one.
  paused_ = guard_ != nullptr && guard_->running_;
  if (paused_) guard_->running_ = false;
}

SystemPassDoor::~SystemPassDoor() {
  if (paused_) guard_->running_ = true;
}

}  // namespace qor::entities
