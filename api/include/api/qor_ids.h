// The ids the facade exchanges with its host.
#pragma once

#include <cstdint>

namespace qor {

// A design block as the host sees it: the id of its entity in the scene
// registry.
using Block = std::uint32_t;
// The id of an event subscription.
using Subscription = std::uint32_t;
// A history buffer as the host sees it: the id of its entity in the
// engine-global registry.
using History = std::uint32_t;

}  // namespace qor
