// The asynchronous URI resolutions that the host's resolver has not answered
// yet. At the engine's end each is dropped, so that what waits on it (a
// getAbsoluteURI promise, a fill's load) is answered with the dispose error
// at once instead of waiting for an answer that may never come. JavaScript
// thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/types.h"

namespace dravik_native {

class UnansweredResolutions {
 public:
  using Resolved = std::function<void(qor::QORResult<std::string>)>;

  // Holds `done` in the slot it gives, until the host's answer takes it out
  // or dropAll() drops it.
  std::shared_ptr<Resolved> hold(Resolved done) {
    auto slot = std::make_shared<Resolved>(std::move(done));
    // Answered ones are forgotten whenever the list has doubled.
    if (held_.size() >= 2 * kept_) {
      std::erase_if(held_, [](const std::weak_ptr<Resolved>& held) {
        const auto live = held.lock();
        return live == nullptr || !*live;
      });
      kept_ = std::max<std::size_t>(held_.size(), 8);
    }
    held_.push_back(slot);
    return slot;
  }

  // Drops every resolution not answered yet: its completion is destroyed
  // without a result, which answers what waits on it as the engine's end.
  void dropAll() {
    std::vector<std::weak_ptr<Resolved>> held = std::move(held_);
    held_.clear();
    for (const auto& entry : held) {
      const auto slot = entry.lock();
      if (slot == nullptr) continue;
      Resolved dropped = std::move(*slot);
      *slot = nullptr;
    }
  }

 private:
  std::vector<std::weak_ptr<Resolved>> held_;
  std::size_t kept_ = 8;
};

}  // namespace dravik_native
