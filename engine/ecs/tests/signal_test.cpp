#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/signal.h"

namespace qor::ecs {
namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void onValue(int v) { log->push_back(name + std::to_string(v)); }
};

std::vector<std::string>* freeLog = nullptr;
void freeListener(int v) { freeLog->push_back("free" + std::to_string(v)); }

TEST(Signal, NewestListenerFirstAndReconnectMovesToNewest) {
  std::vector<std::string> log;
  freeLog = &log;
  Signal<void(int)> signal;
  Sink sink{signal};
  Listener a{&log, "a"}, b{&log, "b"};
  sink.connect<&Listener::onValue>(a);
  sink.connect<&Listener::onValue>(b);
  sink.connect<&freeListener>();
  signal.publish(1);
  EXPECT_EQ(log, (std::vector<std::string>{"free1", "b1", "a1"}));
  log.clear();
  sink.connect<&Listener::onValue>(a);  // equal delegate: moved, not doubled
  EXPECT_EQ(signal.size(), 3u);
  signal.publish(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "free2", "b2"}));
}

TEST(Signal, ConnectionReleaseIsIdempotentAndDestructionKeepsListener) {
  std::vector<std::string> log;
  Signal<void(int)> signal;
  Sink sink{signal};
  Listener a{&log, "a"}, b{&log, "b"};
  Connection ca = sink.connect<&Listener::onValue>(a);
  { [[maybe_unused]] Connection cb = sink.connect<&Listener::onValue>(b); }
  EXPECT_EQ(signal.size(), 2u);
  ca.release();
  ca.release();
  EXPECT_EQ(signal.size(), 1u);
  EXPECT_FALSE(ca);
  {
    ScopedConnection scoped = sink.connect<&Listener::onValue>(a);
    EXPECT_EQ(signal.size(), 2u);
  }
  EXPECT_EQ(signal.size(), 1u);
  sink.disconnect(b);
  EXPECT_TRUE(signal.empty());
}

// A connection keeps its listener by value: a copy disconnects the same
// listener, once, and neither touches the others.
TEST(Signal, ACopiedConnectionReleasesTheSameListenerOnce) {
  std::vector<std::string> log;
  Signal<void(int)> signal;
  Sink sink{signal};
  Listener a{&log, "a"}, b{&log, "b"};
  const Connection original = sink.connect<&Listener::onValue>(a);
  sink.connect<&Listener::onValue>(b);
  Connection copy = original;
  copy.release();
  EXPECT_EQ(signal.size(), 1u);
  Connection again = original;
  again.release();  // already gone: nothing else goes
  EXPECT_EQ(signal.size(), 1u);
  int calls = 0;
  Connection owned = sink.connectCallable([&calls](int) { ++calls; });
  Connection ownedCopy = owned;
  signal.publish(3);
  ownedCopy.release();
  owned.release();
  signal.publish(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"b3", "b4"}));
}

struct SelfRemover {
  Signal<void(int)>* signal;
  int calls = 0;
  void onValue(int) {
    ++calls;
    Sink{*signal}.disconnect<&SelfRemover::onValue>(*this);
  }
};

TEST(Signal, ListenerMayDisconnectWhilePublishing) {
  Signal<void(int)> signal;
  SelfRemover first{&signal}, second{&signal};
  Sink sink{signal};
  sink.connect<&SelfRemover::onValue>(first);
  sink.connect<&SelfRemover::onValue>(second);
  signal.publish(0);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_TRUE(signal.empty());
}

}  // namespace
}  // namespace qor::ecs
