/*
 * Checks entity listeners on a dispatcher service that has two speeds: the immediate dispatcher
 * calls listeners inside trigger, while the queued one holds events until update. Adding a
 * listener returns a handle that owns the subscription, and disposing or destroying that handle
 * ends it. Events are built by hand from plain entity numbers, so no registry takes part.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/entities/entity_events.h"
#include "engine/entities/event_dispatcher_service.h"

namespace qor::events {
namespace {

using entities::ComponentAddedEvent;
using entities::ComponentRemovedEvent;
using entities::Entity;

struct Tag {};

// An entity listener hears the entity of its event type only, at the speed
// of the dispatcher it was added to, while its subscription lives.
TEST(EntityListener, HearsTheEntityOfItsEventAtItsSpeed) {
  EventDispatcherService d;
  std::vector<std::string> heard;
  auto record = [&heard](const char* where) {
    return [&heard, where](Entity e) { heard.push_back(where + std::to_string(static_cast<std::uint32_t>(e))); };
  };
  // The handles have to be kept in variables, because a discarded one would end its subscription
  // at once.
  entities::ConnectionDisposable now = d.addImmediateEntityListener<ComponentAddedEvent<Tag>>(record("now:"));
  entities::ConnectionDisposable later = d.addDeferredEntityListener<ComponentAddedEvent<Tag>>(record("later:"));
  entities::ConnectionDisposable other = d.addImmediateEntityListener<ComponentRemovedEvent<Tag>>(record("removed:"));

  d.immediateDispatcher.trigger(ComponentAddedEvent<Tag>{Entity{3}});
  d.queuedDispatcher.enqueue(ComponentAddedEvent<Tag>{Entity{4}});
  EXPECT_EQ(heard, (std::vector<std::string>{"now:3"}));
  d.queuedDispatcher.update();
  EXPECT_EQ(heard, (std::vector<std::string>{"now:3", "later:4"}));

  // After this, entity 5 reaches nobody: the later listener sits on the queued dispatcher and the
  // remaining immediate one hears a different event type.
  now.dispose();
  d.immediateDispatcher.trigger(ComponentAddedEvent<Tag>{Entity{5}});
  d.immediateDispatcher.trigger(ComponentRemovedEvent<Tag>{Entity{6}});
  EXPECT_EQ(heard, (std::vector<std::string>{"now:3", "later:4", "removed:6"}));
}

TEST(EntityListener, SubscriptionOwnsTheListenerAndAnEmptyOneConnectsNothing) {
  EventDispatcherService d;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  {
    entities::ConnectionDisposable held =
        d.addImmediateEntityListener<ComponentAddedEvent<Tag>>([token](Entity) { ++*token; });
    // Leaves the copy inside the listener as the only owner, so watch expires exactly when the
    // listener itself is destroyed.
    token.reset();
    d.immediateDispatcher.trigger(ComponentAddedEvent<Tag>{Entity{1}});
    // An assertion that stops the test, because the next line dereferences the locked pointer.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(*watch.lock(), 1);
  }
  EXPECT_TRUE(watch.expired());
  // An empty listener is accepted, but it yields a handle without connections and leaves the sink
  // empty, so update has nothing empty to call.
  entities::ConnectionDisposable none = d.addDeferredEntityListener<ComponentAddedEvent<Tag>>(EntityListener());
  EXPECT_TRUE(none.connections.empty());
  EXPECT_TRUE(d.queuedDispatcher.sink<ComponentAddedEvent<Tag>>().empty());
}

}  // namespace
}  // namespace qor::events
