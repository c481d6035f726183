// Listening to every change of one component type: the construct, update
// and destroy signals of its storage, each connected to the same listener.
#pragma once

#include <vector>

#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {

// Connects `Candidate` of `instance` to the construct, update and destroy
// signals of T's storage in `registry` (made when missing) and appends the
// three connections to `out`, in that order.
template <typename T, auto Candidate, typename Instance>
void listenToChanges(Registry& registry, Instance& instance, std::vector<ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<Candidate>(instance));
  out.emplace_back(registry.onUpdate<T>().template connect<Candidate>(instance));
  out.emplace_back(registry.onDestroy<T>().template connect<Candidate>(instance));
}

}  // namespace qor::ecs
