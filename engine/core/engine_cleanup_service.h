// Clean-up functions that services register while the engine runs; they run
// once, newest first, when the engine is torn down. Dropping the handle that
// addCleanup returns withdraws a clean-up that has not run yet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"

namespace qor::core {
// The shared state behind a clean-up handle.
struct CleanupState {
  CleanupState() = default;
  CleanupState(const CleanupState&) = delete;
  CleanupState& operator=(const CleanupState&) = delete;
  // Withdraws the clean-up when it is still pending.
  ~CleanupState();

  bool done = false;
  std::int64_t id = 0;
  // Null once the service is gone.
  EngineCleanupService* service = nullptr;
};

class EngineCleanupService : public Service<EngineCleanupService> {
 public:
  EngineCleanupService();
  ~EngineCleanupService() override;
  EngineCleanupService(const EngineCleanupService&) = delete;
  EngineCleanupService& operator=(const EngineCleanupService&) = delete;

  // Registers `cleanup`; keep the handle for as long as it should stay
  // registered.
  [[nodiscard]] std::shared_ptr<CleanupState> addCleanup(std::function<void()> cleanup);

  // Runs every pending clean-up, newest first, and forgets them all.
  void runCleanups();

 private:
  friend struct CleanupState;
  struct CleanupEntry {
    std::int64_t id = 0;
    std::weak_ptr<CleanupState> state;
    std::function<void()> function;
  };
  void withdraw(std::int64_t id);

  std::unique_ptr<std::vector<CleanupEntry>> entries_;
};

}  // namespace qor::core
