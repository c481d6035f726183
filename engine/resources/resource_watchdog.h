// Keeps the memory of loaded resources within a budget that follows the
// machine's free RAM: once per frame the watchdog system drops the resources
// no block uses any more, measures the rest, evicts the least recently used
// ones when they exceed the budget and sets the next budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/core/service.h"
#include "engine/entities/system.h"

namespace qor::resource {

class ResourceRegistry;

inline constexpr std::uint64_t kDefaultResourceBudget = 4294967296ull;   // 4 GiB
inline constexpr std::uint64_t kFallbackResourceBudget = 2147483648ull;  // 2 GiB

class ResourceWatchdog : public core::Service<ResourceWatchdog> {
 public:
  // Measures the finished resources, evicts down to `budget` when they
  // exceed it, then sets the next budget: that usage plus the free memory
  // the platform reports, or kFallbackResourceBudget when it reports none.
  // The free memory is asked for (a read of the kernel's figures, costly
  // beside a pass that changes one block) only when the usage changed or
  // kBudgetRenewal has passed since the last time: an unchanged usage stays
  // within the budget set with it.
  void enforceBudget(core::ServiceRegistry& services, ResourceRegistry& registry);

  static constexpr std::chrono::milliseconds kBudgetRenewal{1000};
  std::uint64_t budget = kDefaultResourceBudget;

 private:
  // The usage the budget was last set for, and when.
  std::optional<std::uint64_t> renewedFor_;
  std::chrono::steady_clock::time_point renewedAt_;
};

class ResourceWatchdogSystem final : public entities::System<ResourceWatchdogSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::resource
