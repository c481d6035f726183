// A disposable that owns signal connections.
#pragma once

#include <vector>

#include "engine/ecs/signal.h"
#include "engine/utils/lifetime.h"

namespace qor::entities {

// Disposing releases every connection, first to last (a released one is
// skipped), and empties the list. Destroying it without disposing leaves
// plain listeners connected; a connection whose listener is a callable owned
// by its signal (Sink::connectCallable) is released on destruction, so that
// such a listener never outlives every handle to it. Move-only.
class ConnectionDisposable final : public utils::IDisposable {
 public:
  ConnectionDisposable() = default;
  explicit ConnectionDisposable(ecs::Connection connection);
  explicit ConnectionDisposable(std::vector<ecs::Connection> list);
  ConnectionDisposable(ConnectionDisposable&& other) noexcept;
  ConnectionDisposable& operator=(ConnectionDisposable&& other) noexcept;
  ConnectionDisposable(const ConnectionDisposable&) = delete;
  ConnectionDisposable& operator=(const ConnectionDisposable&) = delete;
  ~ConnectionDisposable() override;

  void dispose() override;

  std::vector<ecs::Connection> connections;

 private:
  void releaseOwning();
};

// The list of connections that `lifeTime` holds last: its newest disposable
// where that is one, else a new one appended. Connections that live as long
// as a lifetime join one list, where each disposable would be an allocation
// of its own; the lifetime releases them all at once, so which list holds a
// connection changes nothing.
ConnectionDisposable& newestConnections(utils::LifeTime& lifeTime);

}  // namespace qor::entities
