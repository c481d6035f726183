// The ids a creation hands to the host: one after another, from 1 up to the
// last one the id's type holds, each once. An id is never handed out again,
// also once what it named is gone, so that an id a host kept never names
// what a later creation made; once the last is out, a creation that needs
// one fails ("UTILS.IDS_USED_UP") and the counter stays at its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/result/result.h"

namespace qor::types {

template <typename Id>
class IdCounter {
  static_assert(std::numeric_limits<Id>::is_integer, "ids are whole numbers");

 public:
  // `taken`: the ids 1 to `taken` count as handed out already (a test
  // starts a counter near its end this way).
  explicit constexpr IdCounter(Id last = std::numeric_limits<Id>::max(), Id taken = 0) : last_(last), taken_(taken) {}

  // The next id; nothing once `last` was handed out. Safe to call from
  // several threads: no two calls get one id.
  std::optional<Id> take() {
    Id taken = taken_.load(std::memory_order_relaxed);
    do {
      if (taken >= last_) return std::nullopt;
    } while (!taken_.compare_exchange_weak(taken, Id(taken + 1), std::memory_order_relaxed));
    return Id(taken + 1);
  }

  // Counts the ids 1 to `taken` as handed out (when fewer were), so that
  // the next is above ids that came from elsewhere (a restored state).
  void takeUpTo(Id taken) {
    Id current = taken_.load(std::memory_order_relaxed);
    while (current < taken && !taken_.compare_exchange_weak(current, taken, std::memory_order_relaxed)) {
    }
  }

  Id last() const { return last_; }

 private:
  Id last_;
  std::atomic<Id> taken_;
};

// The refusal of a creation of `what` (a subscription, a buffer) for want of
// an id: "No <what> id is left: all <last> have been handed out."
Error idsUsedUp(std::string_view what, std::uint64_t last);

// Thrown, carrying idsUsedUp's message, by a creation that hands out its id
// alone and so has no result to fail with; the Node.js module throws it to
// the host as an Error of that message.
class IdsUsedUpError : public std::runtime_error {
 public:
  explicit IdsUsedUpError(const Error& error);
};

// The next id of `counter`, or IdsUsedUpError naming `what`.
template <typename Id>
Id takeIdOrThrow(IdCounter<Id>& counter, std::string_view what) {
  if (auto id = counter.take()) return *id;
  throw IdsUsedUpError(idsUsedUp(what, std::uint64_t(counter.last())));
}

}  // namespace qor::types
