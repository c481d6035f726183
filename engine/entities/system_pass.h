// One pass over the engine's systems at a time. The frame loop's pass and
// the scene passes (bringing the scene up to date, the offscreen pass, every
// system once) each enter the pass guard of the system service; a pass
// entered while another one runs is refused: in test builds the process
// ends at once (it is a programming fault), otherwise the caller gets
// SCENE.PASS_ENTERED_DURING_PASS and nothing runs.
//
// Work that reaches the frame from outside, such as a host command, a
// finished load, an archive step or a thumbnail step, is done at a door
// (SystemPassDoor): while the door is open the frame's pass counts as
// paused, so that the work may bring the scene up to date as an operation
// of the facade does. A pass entered there is a pass of its own, and nothing
// inside it may enter another one.
#pragma once

#include <source_location>
#include <string_view>

#include "engine/core/core_fwd.h"
#include "engine/result/result.h"

namespace qor::entities {

class SystemPassGuard {
 public:
  // Held while a pass runs; leaving it ends the pass.
  class [[nodiscard]] Pass {
   public:
    Pass(Pass&& other) noexcept : guard_(other.guard_) { other.guard_ = nullptr; }
    Pass& operator=(Pass&&) = delete;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass();

   private:
    friend class SystemPassGuard;
    explicit Pass(SystemPassGuard& guard) : guard_(&guard) {}
    SystemPassGuard* guard_;
  };

  // Starts the pass `what` names ("the frame", "bringing the scene up to
  // date", ...); refused while one runs.
  Result<Pass> enter(std::string_view what, std::source_location location = std::source_location::current());
  // Nothing while no pass runs; the refusal of enter otherwise.
  Result<void> outside(std::string_view what, std::source_location location = std::source_location::current()) const;
  bool running() const { return running_; }

 private:
  friend class SystemPassDoor;
  bool running_ = false;
};

// Pauses the running pass, if any, for the life of the door: the work done
// meanwhile stands outside it. Without a system service there is no pass to
// pause.
class SystemPassDoor {
 public:
  explicit SystemPassDoor(core::ServiceRegistry& services);
  ~SystemPassDoor();
  SystemPassDoor(const SystemPassDoor&) = delete;
  SystemPassDoor& operator=(const SystemPassDoor&) = delete;

 private:
  SystemPassGuard* guard_;
  bool paused_;
};

}  // namespace qor::entities
