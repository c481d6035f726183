// A named group of systems that is itself a system: its update applies the
// run rule to each member, first added first.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/entities/system.h"

namespace qor::entities {

class SystemGroup : public ISystem {
 public:
  explicit SystemGroup(std::string groupName);
  // Destroys the members, first added first.
  ~SystemGroup() override;

  // Tells the system onAdded, then appends it.
  void addSystem(std::unique_ptr<ISystem> system);

  // Runs the members by the run rule; the group's own condition and flags
  // were consulted by whoever ran the group.
  void update(core::ServiceRegistry& registry) const override;

  std::deque<std::unique_ptr<ISystem>> systems;
};

}  // namespace qor::entities
