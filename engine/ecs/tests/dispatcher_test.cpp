#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/dispatcher.h"

namespace qor::ecs {
namespace {

struct Ping {
  int n = 0;
};
struct Pong {
  int n = 0;
};
struct Unheard {
  int n = 0;
};

struct Recorder {
  std::vector<std::string>* log;
  std::string name;
  Dispatcher* dispatcher = nullptr;
  void onPing(const Ping& p) {
    log->push_back(name + ":ping" + std::to_string(p.n));
    // A listener that queues more of the same type: delivered next time.
    if (dispatcher && p.n < 2) dispatcher->enqueue(Ping{p.n + 10});
  }
  void onPong(const Pong& p) { log->push_back(name + ":pong" + std::to_string(p.n)); }
};

TEST(Dispatcher, TriggerDeliversAtOnceNewestListenerFirst) {
  Dispatcher d;
  std::vector<std::string> log;
  Recorder a{&log, "a"}, b{&log, "b"};
  d.sink<Ping>().connect<&Recorder::onPing>(a);
  d.sink<Ping>().connect<&Recorder::onPing>(b);
  d.trigger(Ping{1});
  EXPECT_EQ(log, (std::vector<std::string>{"b:ping1", "a:ping1"}));
  EXPECT_EQ(d.size<Ping>(), 0u);
}

TEST(Dispatcher, UpdateWalksHandlersNewestFirstAndDefersEventsQueuedMeanwhile) {
  Dispatcher d;
  std::vector<std::string> log;
  Recorder r{&log, "r", &d};
  (void)d.sink<Pong>();  // the Pong handler is made first
  d.sink<Ping>().connect<&Recorder::onPing>(r);
  d.sink<Pong>().connect<&Recorder::onPong>(r);
  d.enqueue(Pong{1});
  d.enqueue(Ping{1});
  d.enqueue(Ping{2});
  d.enqueue(Pong{2});
  EXPECT_EQ(d.size(), 4u);
  d.update();
  EXPECT_EQ(log, (std::vector<std::string>{"r:ping1", "r:ping2", "r:pong1", "r:pong2"}));
  // The ping queued by a listener waits for the next update.
  EXPECT_EQ(d.size<Ping>(), 1u);
  log.clear();
  d.update();
  EXPECT_EQ(log, (std::vector<std::string>{"r:ping11"}));
  EXPECT_EQ(d.size(), 0u);
}

// A queue nobody reads stays empty however many events come before the
// next update (a scene load queues one for every component it touches), in
// the byte queues and the typed ones alike; a listener connected later
// hears what is queued after it, and one that goes leaves nothing queued.
struct UnheardName {
  std::string name;
};

TEST(Dispatcher, EventsNobodyListensToAreNotQueued) {
  Dispatcher d;
  for (int i = 0; i < 1000; ++i) {
    d.enqueue(Unheard{i});
    d.enqueue(UnheardName{std::string(64, 'u')});
  }
  EXPECT_EQ(d.size<Unheard>(), 0u);
  EXPECT_EQ(d.size<UnheardName>(), 0u);
  EXPECT_EQ(d.size(), 0u);
  EXPECT_EQ(d.handlerCount(), 2u);  // made on first use all the same

  std::vector<std::string> log;
  Recorder r{&log, "r"};
  d.enqueue(Pong{5});
  Connection c = d.sink<Pong>().connect<&Recorder::onPong>(r);
  d.enqueue(Pong{6});
  EXPECT_EQ(d.size(), 1u);
  d.update();
  EXPECT_EQ(log, (std::vector<std::string>{"r:pong6"}));
  std::vector<std::string> names;
  Connection named = d.sink<UnheardName>().connectCallable([&](const UnheardName& e) { names.push_back(e.name); });
  d.enqueue(UnheardName{"heard"});
  named.release();
  c.release();
  d.enqueue(Pong{7});
  d.enqueue(UnheardName{"gone"});
  EXPECT_EQ(d.size(), 1u);  // the one queued while its listener was there
  d.update();
  EXPECT_EQ(log, (std::vector<std::string>{"r:pong6"}));
  EXPECT_TRUE(names.empty());  // its listener went before the update
  EXPECT_EQ(d.size(), 0u);
}

// update() skips its walk when nothing is queued: what one type's delivery
// or clearing takes out must leave the other types' events counted.
TEST(Dispatcher, UpdateDeliversWhatStaysQueuedAfterOneTypeIsDeliveredOrCleared) {
  Dispatcher d;
  std::vector<std::string> log;
  Recorder r{&log, "r"};
  d.sink<Ping>().connect<&Recorder::onPing>(r);
  d.sink<Pong>().connect<&Recorder::onPong>(r);
  d.update();
  EXPECT_TRUE(log.empty());
  d.enqueue(Ping{3});
  d.enqueue(Pong{1});
  d.enqueue(Pong{2});
  d.clear<Pong>();
  d.update();
  EXPECT_EQ(log, (std::vector<std::string>{"r:ping3"}));
  log.clear();
  d.enqueue(Ping{4});
  d.enqueue(Pong{3});
  d.enqueue(Pong{4});
  d.update<Pong>();
  d.update();
  EXPECT_EQ(log, (std::vector<std::string>{"r:pong3", "r:pong4", "r:ping4"}));
  EXPECT_EQ(d.size(), 0u);
}

TEST(Dispatcher, OwnedCallableLivesAsLongAsItsSubscription) {
  Dispatcher d;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  std::vector<int> seen;
  Connection c = d.sink<Ping>().connectCallable([token, &seen](const Ping& p) { seen.push_back(p.n + *token); });
  Connection c2 = d.sink<Ping>().connectCallable([token, &seen](const Ping& p) { seen.push_back(-p.n); });
  EXPECT_TRUE(c.ownsListener());
  token.reset();
  d.trigger(Ping{3});
  EXPECT_EQ(seen, (std::vector<int>{-3, 3}));
  c.release();
  EXPECT_FALSE(watch.expired());  // the second callable still holds it
  c2.release();
  EXPECT_TRUE(watch.expired());
  d.trigger(Ping{4});
  EXPECT_EQ(seen.size(), 2u);
}

// Events whose queue is kept as bytes (trivially copyable) and events kept
// in a typed queue (a string member) queue, count, clear and deliver alike.
struct WideEvent {
  int a = 0;
  double b = 0;
  char c = 0;
};
struct NamedEvent {
  std::string name;
};

template <typename Event>
void checkQueuedDelivery(std::vector<Event> events, std::function<std::string(const Event&)> text) {
  Dispatcher d;
  std::vector<std::string> seen;
  [[maybe_unused]] Connection c = d.sink<Event>().connectCallable([&](const Event& e) { seen.push_back(text(e)); });
  for (const Event& e : events) d.enqueue(e);
  EXPECT_EQ(d.size<Event>(), events.size());
  d.update();
  std::vector<std::string> expected;
  for (const Event& e : events) expected.push_back(text(e));
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(d.size<Event>(), 0u);
  d.enqueue(events.front());
  d.clear<Event>();
  d.update<Event>();
  EXPECT_EQ(seen.size(), events.size());
}

TEST(Dispatcher, QueuedEventsKeepTheirValuesAndOrder) {
  checkQueuedDelivery<WideEvent>({{1, 0.5, 'x'}, {-7, 1e300, '\0'}, {2, -0.25, 'z'}}, [](const WideEvent& w) {
    return std::to_string(w.a) + "/" + std::to_string(w.b) + "/" + std::to_string(int(w.c));
  });
  checkQueuedDelivery<NamedEvent>({{"first"}, {std::string(100, 'l')}, {""}}, [](const NamedEvent& n) { return n.name; });
}

struct PingPongTally {
  int* count;
};
void tallyPing(const PingPongTally& c, const Ping& p) { *c.count += p.n; }
void tallyPong(const PingPongTally& c, const Pong& p) { *c.count -= p.n; }

TEST(Dispatcher, OwnedInstanceListensToAnySignalAndDiesWithItsConnection) {
  Dispatcher d;
  int count = 0;
  auto counter = std::make_shared<const PingPongTally>(PingPongTally{&count});
  std::weak_ptr<const PingPongTally> watch = counter;
  Connection ping = d.sink<Ping>().connectOwned<&tallyPing>(counter);
  Connection pong = d.sink<Pong>().connectOwned<&tallyPong>(std::move(counter));
  d.trigger(Ping{5});
  d.trigger(Pong{2});
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(ping.ownsListener());
  ping.release();
  EXPECT_FALSE(watch.expired());
  d.trigger(Ping{5});
  EXPECT_EQ(count, 3);
  pong.release();
  EXPECT_TRUE(watch.expired());
}

TEST(Signal, OwnedCallableMayDisconnectItselfWhileRunning) {
  Signal<void(int)> signal;
  Sink sink{signal};
  auto connection = std::make_shared<Connection>();
  auto alive = std::make_shared<std::string>("payload");
  std::string copied;
  *connection = sink.connectCallable([connection, alive, &copied](int) {
    connection->release();  // drops this very callable
    copied = *alive;        // still usable until publishing ends
  });
  std::weak_ptr<std::string> watch = alive;
  alive.reset();
  signal.publish(1);
  EXPECT_EQ(copied, "payload");
  EXPECT_TRUE(signal.empty());
  connection.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(Signal, DisconnectAllDestroysOwnedCallables) {
  Signal<void(int)> signal;
  Sink sink{signal};
  auto token = std::make_shared<int>(1);
  std::weak_ptr<int> watch = token;
  sink.connectCallable([token](int) {});
  token.reset();
  EXPECT_FALSE(watch.expired());
  sink.disconnectAll();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace qor::ecs
