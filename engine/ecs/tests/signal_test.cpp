/*
 * Drives a Signal through a Sink and compares what the listeners record with what should have been
 * told. The small fixtures append to logs owned by the running test, so both the order and the
 * number of calls can be checked. The first tests pin down ordering, connection lifetime, copies
 * and disconnecting during a publication. The last one repeats random operations on the signal and
 * on a plain list, and compares the two at every step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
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

// A free function has no instance to carry its log, so a test must point this at its own vector
// before it publishes to freeListener, which dereferences it unchecked.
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
  // Connected as a, b, free, the order of telling was free, b, a; connecting a again makes it the
  // newest, so it now comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "free2", "b2"}));
}

TEST(Signal, ConnectionReleaseIsIdempotentAndDestructionKeepsListener) {
  std::vector<std::string> log;
  Signal<void(int)> signal;
  Sink sink{signal};
  Listener a{&log, "a"}, b{&log, "b"};
  Connection ca = sink.connect<&Listener::onValue>(a);
  { [[maybe_unused]] Connection cb = sink.connect<&Listener::onValue>(b); }
  // The plain Connection to b has already been destroyed here, yet b still counts.
  EXPECT_EQ(signal.size(), 2u);
  ca.release();
  ca.release();
  EXPECT_EQ(signal.size(), 1u);
  EXPECT_FALSE(ca);
  {
    ScopedConnection scoped = sink.connect<&Listener::onValue>(a);
    EXPECT_EQ(signal.size(), 2u);
  }
  // Leaving the block destroyed the ScopedConnection, which took a out again; only b is left.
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
  // The original was not changed by its copy's release, so this copy still names a, which is no
  // longer connected; b must survive the release.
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
  // The callable heard 3 only: ownedCopy removed it before 4 was published, and releasing owned
  // afterwards found nothing to remove.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"b3", "b4"}));
}

struct SelfRemover {
  Signal<void(int)>* signal;
  int calls = 0;
  void onValue(int) {
    ++calls;
    // Runs inside publish, so the signal loses the listener it is calling at that moment.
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
  // The second listener is told first and removes itself; that must neither skip the first nor
  // tell it twice.
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_TRUE(signal.empty());
}


// A listener that disconnects one connected before it, while the signal
// publishes, is told once, and the one it disconnected is not told.
TEST(Signal, DisconnectingAnOlderListenerWhilePublishingTellsEachOnce) {
  std::vector<std::string> log;
  Signal<void(int)> signal;
  Sink sink{signal};
  Listener a{&log, "a"}, b{&log, "b"};
  struct Remover {
    std::vector<std::string>* log;
    Connection* target;
    void onValue(int v) {
      log->push_back("r" + std::to_string(v));
      // On the second publication the target is already released, so this call does nothing.
      target->release();
    }
  };
  Connection first = sink.connect<&Listener::onValue>(a);
  sink.connect<&Listener::onValue>(b);
  Remover remover{&log, &first};
  sink.connect<&Remover::onValue>(remover);
  signal.publish(1);
  // Undisturbed, the order would be r1, b1, a1; a is the oldest, so it is gone before its turn
  // comes.
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "b1"}));
  EXPECT_EQ(signal.size(), 2u);
  log.clear();
  signal.publish(2);
  EXPECT_EQ(log, (std::vector<std::string>{"r2", "b2"}));
}

// The listeners a signal tells, and in what order, against a plain list of
// the connected ones kept beside it, over seeded random connects, releases
// (also of copies, of connections already released and of connections made
// before a listener connected again), disconnects by listener or instance
// and publications, with many listeners at once.
struct Tally {
  std::vector<int>* told;
  std::vector<int>* runs;
  int id;
  // Logs once per entity, while run logs once per span whatever its length; the separate logs show
  // which form was called.
  void one(int, Entity) { told->push_back(id); }
  void run(int, std::span<const Entity>) { runs->push_back(id); }
};

TEST(Signal, RandomConnectsAndReleasesTellWhatAPlainListDoes) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    std::vector<int> told, runs;
    std::vector<Tally> tallies;
    // Gives 8, 48, 88, 128 or 168 listeners; seed 1 gives 48 and seed 5 gives 8.
    const int kinds = 8 + static_cast<int>(seed % 5) * 40;
    // Every tally is in place before the first connect, because growing the vector later would
    // move the instances.
    for (int id = 0; id < kinds; ++id) tallies.push_back(Tally{&told, &runs, id});
    Signal<void(int, Entity)> signal;
    Sink sink{signal};
    struct Held {
      Connection connection;
      int id;
    };
    std::vector<Held> held;
    // The connected listeners, oldest first, and whether each has a run form.
    std::vector<std::pair<int, bool>> plain;
    const auto dropPlain = [&plain](int id) {
      std::erase_if(plain, [id](const std::pair<int, bool>& p) { return p.first == id; });
    };
    for (int step = 0; step < 1500; ++step) {
      const int id = static_cast<int>(random() % static_cast<unsigned>(kinds));
      switch (random() % 8) {
        case 0:
        case 1:
        case 2:
          // A listener appears at most once in the list, so connecting it again drops the old
          // entry, whichever form it had, and appends a new one as the newest.
          dropPlain(id);
          if (random() % 2 == 0) {
            held.push_back({sink.connect<&Tally::one>(tallies[id]), id});
            plain.emplace_back(id, false);
          } else {
            held.push_back({sink.connectWithRun<&Tally::one, &Tally::run>(tallies[id]), id});
            plain.emplace_back(id, true);
          }
          break;
        case 3:
        case 4:
          if (!held.empty()) {
            const std::size_t at = random() % held.size();
            Connection copy = held[at].connection;
            // The held connection may predate a later connect of the same listener; releasing it
            // still removes that listener, so the list drops the id in either case.
            dropPlain(held[at].id);
            copy.release();
            // Entries kept here stay in held after their release, so later steps can pick and
            // release them again.
            if (random() % 2 == 0) held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
          }
          break;
        case 5:
          dropPlain(id);
          if (random() % 2 == 0) {
            sink.disconnect<&Tally::one>(tallies[id]);
          } else {
            sink.disconnect(tallies[id]);
          }
          break;
        default: {
          told.clear();
          runs.clear();
          const Entity entities[] = {Entity{1}, Entity{2}};
          const std::span<const Entity> run(entities);
          std::vector<int> expectTold, expectRuns;
          const bool anyRun = std::any_of(plain.begin(), plain.end(), [](const auto& p) { return p.second; });
          // Without any run form the step always uses publish, since the other branch expects
          // publishRun to return true.
          if (random() % 2 == 0 || !anyRun) {
            signal.publish(0, entities[0]);
            for (auto it = plain.rbegin(); it != plain.rend(); ++it) expectTold.push_back(it->first);
            EXPECT_EQ(signal.hasRunForms(), anyRun) << "seed " << seed << " step " << step;
          } else {
            int lead = 0;
            EXPECT_TRUE(signal.publishRun(run, [](std::span<const Entity> r) { return r; }, lead));
            for (auto it = plain.rbegin(); it != plain.rend(); ++it) {
              if (it->second) {
                expectRuns.push_back(it->first);
              } else {
                // A listener without a run form is told once per entity: with 3 plain and 5 having
                // a run form, told gets 3, 3 and runs gets 5.
                expectTold.insert(expectTold.end(), run.size(), it->first);
              }
            }
          }
          ASSERT_EQ(told, expectTold) << "seed " << seed << " step " << step;
          ASSERT_EQ(runs, expectRuns) << "seed " << seed << " step " << step;
        }
      }
      ASSERT_EQ(signal.size(), plain.size()) << "seed " << seed << " step " << step;
    }
    // Released first to last, as a lifetime's connections are, the
    // listeners leave the signal empty.
    for (Held& h : held) h.connection.release();
    // An entry leaves held only after its listener was released, so the loop above has already
    // removed everyone listed here; disconnecting them again must be harmless.
    for (const auto& p : plain) sink.disconnect(tallies[p.first]);
    EXPECT_TRUE(signal.empty());
    EXPECT_FALSE(signal.hasRunForms());
  }
}

}  // namespace
}  // namespace qor::ecs
