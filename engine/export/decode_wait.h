// An export that waits for its pictures: while every block it waits on
// waits for a picture that is still decoding on a thread of its own, another
// attempt (a pass over the scene, the pictures looked up again) would find
// the same, so the export waits on without one.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

// Whether the blocks of `block`'s hierarchy that are pending all wait on
// a URI whose background decode still runs (and at least one does). False
// for anything else that keeps a block pending, and once a decode has ended.
bool waitsOnlyOnRunningDecodes(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::exports
