/*
 * Pins down the order in which a lifetime releases what it holds, and what a connection handle
 * does to its signal. Recording writes dispose and destroy as separate log entries, so the two
 * steps can be told apart. The connection tests contrast plain listeners, which stay connected
 * when the handle is merely destroyed, with owned callables, which go with their handle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/signal.h"
#include "engine/entities/connection_disposable.h"
#include "engine/utils/lifetime.h"

namespace qor::entities {
namespace {

struct Recording final : utils::IDisposable {
  Recording(std::vector<std::string>* log, std::string name, utils::LifeTime* addOnDispose = nullptr)
      : log(log), name(std::move(name)), addOnDispose(addOnDispose) {}
  ~Recording() override { log->push_back("destroy " + name); }
  void dispose() override {
    log->push_back("dispose " + name);
    // The late object gets no lifetime of its own to add to, so the chain ends after one extra
    // entry.
    if (addOnDispose) addOnDispose->add(std::make_unique<Recording>(log, name + "-late"));
  }
  std::vector<std::string>* log;
  std::string name;
  utils::LifeTime* addOnDispose;
};

TEST(LifeTime, DisposesAndDestroysNewestFirstAndIsReusable) {
  std::vector<std::string> log;
  utils::LifeTime lifeTime;
  for (const char* name : {"D1", "D2", "D3"}) lifeTime.add(std::make_unique<Recording>(&log, name));
  // A null entry is tolerated and leaves no trace in the log.
  lifeTime.add(nullptr);
  lifeTime.dispose();
  // Each object is destroyed before the next one is disposed; it is not one pass of disposing
  // followed by one of destroying.
  EXPECT_EQ(log, (std::vector<std::string>{"dispose D3", "destroy D3", "dispose D2", "destroy D2", "dispose D1",
                                           "destroy D1"}));
  EXPECT_TRUE(lifeTime.disposables.empty());
  log.clear();
  {
    utils::LifeTime scoped;
    scoped.add(std::make_unique<Recording>(&log, "E1"));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"dispose E1", "destroy E1"}));
}

TEST(LifeTime, DisposableAddingToItsLifeTimeWhileDisposedIsHandledToo) {
  std::vector<std::string> log;
  utils::LifeTime lifeTime;
  lifeTime.add(std::make_unique<Recording>(&log, "D1"));
  lifeTime.add(std::make_unique<Recording>(&log, "D2", &lifeTime));
  lifeTime.dispose();
  // D2-late is added while D2 is being disposed, which makes it newer than D1, so it goes first.
  // The lifetime therefore has to look at its list anew after each dispose.
  EXPECT_EQ(log, (std::vector<std::string>{"dispose D2", "destroy D2", "dispose D2-late", "destroy D2-late",
                                           "dispose D1", "destroy D1"}));
}

struct Counter {
  int calls = 0;
  void onValue(int) { ++calls; }
};

TEST(ConnectionDisposable, DisposeReleasesOnceAndDestructionKeepsPlainListeners) {
  ecs::Signal<void(int)> signal;
  ecs::Sink sink{signal};
  Counter a, b;
  {
    ConnectionDisposable kept(sink.connect<&Counter::onValue>(a));
  }
  EXPECT_EQ(signal.size(), 1u);  // destroyed without dispose: still connected

  ConnectionDisposable disposable(std::vector<ecs::Connection>{sink.connect<&Counter::onValue>(b)});
  disposable.dispose();
  EXPECT_TRUE(disposable.connections.empty());
  // Reconnecting b elsewhere is not undone by a second dispose.
  sink.connect<&Counter::onValue>(b);
  disposable.dispose();
  signal.publish(1);
  EXPECT_EQ(a.calls, 1);
  // This would be 0 if the second dispose still remembered the old connection and removed b again.
  EXPECT_EQ(b.calls, 1);
}

TEST(ConnectionDisposable, OwnedListenerGoesWithItsLastHandle) {
  ecs::Signal<void(int)> signal;
  ecs::Sink sink{signal};
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  int calls = 0;
  // Takes token by reference and copies it into the listener only when called, so it has to run
  // before token.reset().
  auto subscribe = [&] {
    return ConnectionDisposable(sink.connectCallable([token, &calls](int) { ++calls; }));
  };
  {
    ConnectionDisposable outer;
    {
      ConnectionDisposable inner = subscribe();
      // Ownership moves to the outer handle; the listener must survive the end of the inner scope
      // for the publish below to reach it.
      outer = std::move(inner);  // moved-from handle releases nothing
    }
    token.reset();
    signal.publish(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(signal.empty());
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace qor::entities
