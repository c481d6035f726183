// Listening to every change of one component type: the construct, update
// and destroy signals of its storage, each connected to the same listener,
// which takes a storage's whole run (a clear, an announcement of everything
// adopted) one entity after the other.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {

// Connects `Candidate` of `instance` to the construct, update and destroy
// signals of T's storage in `registry` (made when missing) and appends the
// three connections to `out`, in that order.
// The run form of such a listener: the listener with each entity of the
// run, in order.
template <auto Candidate, typename Instance>
void eachOfRun(Instance& instance, Registry& registry, std::span<const Entity> run) {
  for (const Entity e : run) std::invoke(Candidate, instance, registry, e);
}

template <typename T, auto Candidate, typename Instance>
void listenToChanges(Registry& registry, Instance& instance, std::vector<ScopedConnection>& out) {
  constexpr auto run = &eachOfRun<Candidate, Instance>;
  out.emplace_back(registry.onConstruct<T>().template connectWithRun<Candidate, run>(instance));
  out.emplace_back(registry.onUpdate<T>().template connectWithRun<Candidate, run>(instance));
  out.emplace_back(registry.onDestroy<T>().template connectWithRun<Candidate, run>(instance));
}

}  // namespace qor::ecs
