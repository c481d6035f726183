// An export that waits on work still under way: while every block it waits
// on waits for a picture that is still decoding on a thread of its own, or
// for a resource whose load is still running (a fetch, its retries'
// back-off, a file read), another attempt (a pass over the scene, the
// pictures and resources looked up again) would find the same, so the
// export waits on without one. The load's end wakes its blocks, and the
// next update attempts the export again.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

// Whether the blocks of `block`'s hierarchy that are pending all wait on
// a URI whose background decode or resource load still runs (and at least
// one does). False for anything else that keeps a block pending, and once
// the decode or the load has ended.
bool waitsOnlyOnRunningWork(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::exports
