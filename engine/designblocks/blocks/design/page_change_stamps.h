// A count of changes, and for each page the count at which the page last
// did its work: a page is up to date while no change came after that. It
// also holds the connections through which a registry's signals count as
// changes; while not connected no page is up to date and none is stamped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class PageChangeStamps {
 public:
  // Starts listening to `registry`, forgetting every page: false when it
  // is the registry listened to already, so that nothing needs connecting.
  bool startConnecting(ecs::Registry& registry) {
    if (registry_ == &registry) return false;
    disconnect();
    registry_ = &registry;
    return true;
  }
  std::vector<ecs::ScopedConnection>& connections() { return connections_; }
  void disconnect() {
    connections_.clear();
    registry_ = nullptr;
    clear();
  }

  void changed() { ++changes_; }
  bool upToDate(ecs::Entity page) const {
    if (registry_ == nullptr) return false;
    const std::uint32_t index = ecs::entityIndex(page);
    return index < stamps_.size() && stamps_[index].page == page && stamps_[index].changes == changes_;
  }
  // Whether `page` was stamped at or after the count `since` (a value of
  // changes()).
  bool stampedSince(ecs::Entity page, std::uint64_t since) const {
    if (registry_ == nullptr) return false;
    const std::uint32_t index = ecs::entityIndex(page);
    return index < stamps_.size() && stamps_[index].page == page && stamps_[index].changes >= since;
  }
  std::uint64_t changes() const { return changes_; }
  void stamp(ecs::Entity page) {
    if (registry_ == nullptr) return;
    const std::uint32_t index = ecs::entityIndex(page);
    if (index >= stamps_.size()) stamps_.resize(std::max<std::size_t>(index + 1, stamps_.size() * 2));
    stamps_[index] = Stamp{page, changes_};
  }

 private:
  struct Stamp {
    ecs::Entity page = ecs::nullEntity;
    std::uint64_t changes = 0;
  };
  // Forgets every page.
  void clear() {
    stamps_.clear();
    ++changes_;
  }

  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  // Starts at 1, so that no page counts as up to date before its first stamp.
  std::uint64_t changes_ = 1;
  std::vector<Stamp> stamps_;
};

}  // namespace qor::designblocks
