// A count of changes, and for each page the count at which the page last
// did its work: a page is up to date while no change came after that.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::designblocks {

class PageChangeStamps {
 public:
  void changed() { ++changes_; }
  // Forgets every page.
  void clear() {
    stamps_.clear();
    ++changes_;
  }
  bool upToDate(ecs::Entity page) const {
    const std::uint32_t index = ecs::entityIndex(page);
    return index < stamps_.size() && stamps_[index].page == page && stamps_[index].changes == changes_;
  }
  void stamp(ecs::Entity page) {
    const std::uint32_t index = ecs::entityIndex(page);
    if (index >= stamps_.size()) stamps_.resize(std::max<std::size_t>(index + 1, stamps_.size() * 2));
    stamps_[index] = Stamp{page, changes_};
  }

 private:
  struct Stamp {
    ecs::Entity page = ecs::nullEntity;
    std::uint64_t changes = 0;
  };
  // Starts at 1, so that no page counts as up to date before its first stamp.
  std::uint64_t changes_ = 1;
  std::vector<Stamp> stamps_;
};

}  // namespace qor::designblocks
