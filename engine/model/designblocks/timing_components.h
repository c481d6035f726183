// The timing of timed blocks: trim, time offset and duration.
#pragma once

#include "engine/ecs/storage.h"

namespace qor::designblocks {

// Fractions of the medium's duration: a new block plays all of it.
struct Trim {
  double offset = 0.0;
  double length = 1.0;
  bool operator==(const Trim&) const = default;
};

struct TimeOffset {
  double value = 0.0;
  bool operator==(const TimeOffset&) const = default;
};

struct Duration {
  double value = 0.0;
  bool operator==(const Duration&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::Trim>;
extern template class qor::ecs::Storage<qor::designblocks::TimeOffset>;
extern template class qor::ecs::Storage<qor::designblocks::Duration>;
