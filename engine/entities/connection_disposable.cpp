#include "engine/entities/connection_disposable.h"

#include <utility>

namespace qor::entities {

ConnectionDisposable::ConnectionDisposable(ecs::Connection connection) { connections.push_back(std::move(connection)); }

ConnectionDisposable::ConnectionDisposable(std::vector<ecs::Connection> list) : connections(std::move(list)) {}

ConnectionDisposable::ConnectionDisposable(ConnectionDisposable&& other) noexcept
    : connections(std::exchange(other.connections, {})) {}

ConnectionDisposable& ConnectionDisposable::operator=(ConnectionDisposable&& other) noexcept {
  if (this != &other) {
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

}  // namespace qor::entities
