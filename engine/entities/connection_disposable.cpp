/*
 * Releases signal connections in two strengths: dispose() cuts every one and empties the list,
 * while destruction and move assignment cut just those that own their listener.
 */
#include "engine/entities/connection_disposable.h"

#include <memory>
#include <utility>

namespace qor::entities {

ConnectionDisposable::ConnectionDisposable(ecs::Connection connection) { connections.push_back(std::move(connection)); }

ConnectionDisposable::ConnectionDisposable(std::vector<ecs::Connection> list) : connections(std::move(list)) {}

ConnectionDisposable::ConnectionDisposable(ConnectionDisposable&& other) noexcept
    : connections(std::exchange(other.connections, {})) {}

ConnectionDisposable& ConnectionDisposable::operator=(ConnectionDisposable&& other) noexcept {
  if (this != &other) {
    // Must come before the old list is overwritten, or listeners owned by its connections would
    // stay connected with no handle.
    releaseOwning();
    connections = std::exchange(other.connections, {});
  }
  return *this;
}

ConnectionDisposable::~ConnectionDisposable() { releaseOwning(); }

void ConnectionDisposable::dispose() {
  for (ecs::Connection& connection : connections) connection.release();
  connections.clear();
}

void ConnectionDisposable::releaseOwning() {
  for (ecs::Connection& connection : connections) {
    if (connection.ownsListener()) connection.release();
  }
}

ConnectionDisposable& newestConnections(utils::LifeTime& lifeTime) {
  // Looks at the last disposable alone: with another kind added since, the cast gives null and a
  // new list starts.
  auto* held = lifeTime.disposables.empty() ? nullptr
                                            : dynamic_cast<ConnectionDisposable*>(lifeTime.disposables.back().get());
  if (held != nullptr) return *held;
  auto fresh = std::make_unique<ConnectionDisposable>();
  // Taken before the move, which leaves `fresh` null; the heap object itself stays put.
  ConnectionDisposable& list = *fresh;
  lifeTime.add(std::move(fresh));
  return list;
}

}  // namespace qor::entities
