// The registries' change counts and the systems' wake count at one moment.
// Equal counts at two moments mean that nothing changed through either
// entity registry in between and no system was woken: what the systems
// computed from them then still holds, unless work waits outside the
// registries (see ScenePasses::readWorkWaits).
#pragma once

#include <cstdint>

#include "engine/entities/entities_fwd.h"

namespace qor::entities {

struct ChangeCounts {
  std::uint64_t scene = 0;
  std::uint64_t main = 0;
  std::uint64_t wakes = 0;
  friend bool operator==(const ChangeCounts&, const ChangeCounts&) = default;
};

ChangeCounts changeCountsNow(const SceneEntitiesService& scene, const MainEntitiesService& main);

}  // namespace qor::entities
