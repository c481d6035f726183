// Runs of notices: a storage that clears or announces everything tells a
// listener with a run form once, with the whole run, and the others once
// per entity; each listener hears what it heard one by one, in the same
// order, and the storages end the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::ecs {
namespace {

struct RunAmount {
  int value = 0;
};
struct RunLabel {
  std::string text;
};
struct RunFlag {};

// Records every notice as "<what>:<entity index>[=<value>]"; the value is
// read from the storage while the notice is told. `runs` counts the runs
// its run form took.
struct NoticeRecorder {
  std::string what;
  std::vector<std::string> lines;
  int runs = 0;

  void told(Registry& r, Entity e) {
    std::string line = what + ":" + std::to_string(entityIndex(e));
    if (const RunAmount* a = r.tryGet<RunAmount>(e); a && what.starts_with("amount")) line += "=" + std::to_string(a->value);
    if (const RunLabel* l = r.tryGet<RunLabel>(e); l && what.starts_with("label")) line += "=" + l->text;
    lines.push_back(std::move(line));
  }
  void toldRun(Registry& r, std::span<const Entity> run) {
    ++runs;
    for (const Entity e : run) told(r, e);
  }
};

// Two listeners per storage and signal kind: the first connected with a
// run form where `runForms` says so, the second always one by one.
struct NoticeListeners {
  std::vector<NoticeRecorder> recorders;

  template <typename T>
  void listen(Registry& r, const char* name, bool destroy, bool runForms) {
    NoticeRecorder& first = recorders.emplace_back(NoticeRecorder{std::string(name) + "/first", {}, 0});
    NoticeRecorder& second = recorders.emplace_back(NoticeRecorder{std::string(name) + "/second", {}, 0});
    auto sink = destroy ? r.onDestroy<T>() : r.onConstruct<T>();
    if (runForms) {
      sink.template connectWithRun<&NoticeRecorder::told, &NoticeRecorder::toldRun>(first);
    } else {
      sink.template connect<&NoticeRecorder::told>(first);
    }
    sink.template connect<&NoticeRecorder::told>(second);
  }
  void listenAll(Registry& r, bool destroy, bool runForms) {
    recorders.reserve(6);
    listen<RunAmount>(r, "amount", destroy, runForms);
    listen<RunLabel>(r, "label", destroy, runForms);
    listen<RunFlag>(r, "flag", destroy, runForms);
  }
  int runs() const {
    int total = 0;
    for (const NoticeRecorder& r : recorders) total += r.runs;
    return total;
  }
};

// A registry of `count` entities with random components, some taken away
// again so that the packed orders differ from the order of making.
void fillRunRegistry(Registry& r, std::uint32_t seed, std::size_t count) {
  std::mt19937 random(seed);
  std::vector<Entity> made;
  for (std::size_t i = 0; i < count; ++i) {
    const Entity e = r.create();
    made.push_back(e);
    if (random() % 3 != 0) r.emplace<RunAmount>(e, RunAmount{static_cast<int>(random() % 1000)});
    if (random() % 2 == 0) r.emplace<RunLabel>(e, RunLabel{"label " + std::to_string(random() % 100)});
    if (random() % 4 == 0) r.emplace<RunFlag>(e);
  }
  for (const Entity e : made) {
    if (random() % 5 == 0) r.remove<RunAmount>(e);
    if (random() % 7 == 0) r.remove<RunLabel>(e);
  }
}

std::vector<std::vector<std::string>> runLogsOf(const NoticeListeners& l) {
  std::vector<std::vector<std::string>> logs;
  for (const NoticeRecorder& r : l.recorders) logs.push_back(r.lines);
  return logs;
}

TEST(RunNoticeTest, AClearTellsEachListenerWhatItHeardOneByOne) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const std::size_t count = seed % 8 == 0 ? 0 : (seed * 37) % 700;
    Registry byRuns, oneByOne;
    fillRunRegistry(byRuns, seed, count);
    fillRunRegistry(oneByOne, seed, count);
    NoticeListeners runListeners, plainListeners;
    runListeners.listenAll(byRuns, true, true);
    plainListeners.listenAll(oneByOne, true, false);
    byRuns.clear();
    oneByOne.clear();
    EXPECT_EQ(runLogsOf(runListeners), runLogsOf(plainListeners)) << "seed " << seed;
    // Each storage that held something told its run form once.
    int nonEmpty = 0;
    for (const NoticeRecorder& r : plainListeners.recorders) nonEmpty += r.what.ends_with("/first") && !r.lines.empty();
    EXPECT_EQ(runListeners.runs(), nonEmpty) << "seed " << seed;
    for (Registry* r : {&byRuns, &oneByOne}) {
      EXPECT_EQ(r->alive(), 0u) << "seed " << seed;
      EXPECT_TRUE(r->storage<RunAmount>().empty() && r->storage<RunLabel>().empty() && r->storage<RunFlag>().empty());
    }
    // Both stay usable: new components are stored and told as before.
    const Entity again = byRuns.create();
    byRuns.emplace<RunAmount>(again, RunAmount{5});
    EXPECT_EQ(byRuns.get<RunAmount>(again).value, 5);
    byRuns.remove<RunAmount>(again);
    EXPECT_EQ(runListeners.recorders[0].lines.back(), "amount/first:" + std::to_string(entityIndex(again)) + "=5");
  }
}

TEST(RunNoticeTest, AdoptedComponentsAreAnnouncedAsOneByOne) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    const std::size_t count = (seed * 53) % 500;
    Registry asideRuns, asidePlain, byRuns, oneByOne;
    fillRunRegistry(asideRuns, seed, count);
    fillRunRegistry(asidePlain, seed, count);
    for (Registry* target : {&byRuns, &oneByOne}) {
      for (const Entity e : asideRuns.entities()) target->create(e);
    }
    NoticeListeners runListeners, plainListeners;
    runListeners.listenAll(byRuns, false, true);
    plainListeners.listenAll(oneByOne, false, false);
    ASSERT_TRUE(byRuns.adoptComponents(asideRuns));
    ASSERT_TRUE(oneByOne.adoptComponents(asidePlain));
    EXPECT_EQ(runLogsOf(runListeners), runLogsOf(plainListeners)) << "seed " << seed;
    EXPECT_EQ(byRuns.storage<RunAmount>().size(), oneByOne.storage<RunAmount>().size());
    for (const Entity e : oneByOne.storage<RunLabel>().packed()) EXPECT_EQ(byRuns.get<RunLabel>(e).text, oneByOne.get<RunLabel>(e).text);
  }
}

// A listener that changes the storage while a run is told: the listeners
// after it hear only what is still stored (what it removes is told as it
// goes), and what it stores goes too, told one by one.
TEST(RunNoticeTest, ListenersThatChangeTheStorageDuringARun) {
  struct Case {
    const char* name;
    // Called by the run form with the registry and the entities of the run.
    std::function<void(Registry&, const std::vector<Entity>&)> act;
    std::size_t actingTold;  // notices the acting listener hears, in the run and one by one
    std::size_t laterTold;   // notices the listener after it hears
  };
  const std::vector<Case> cases = {
      {"hears only", [](Registry&, const std::vector<Entity>&) {}, 10, 10},
      {"removes two of the run",
       [](Registry& r, const std::vector<Entity>& made) {
         r.remove<RunAmount>(made[0]);
         r.remove<RunAmount>(made[7]);
       },
       12, 10},
      {"stores a new one",
       [](Registry& r, const std::vector<Entity>&) { r.emplace<RunAmount>(r.create(), RunAmount{99}); }, 11, 11},
  };
  for (const Case& c : cases) {
    Registry registry;
    std::vector<Entity> made;
    for (int i = 0; i < 10; ++i) {
      made.push_back(registry.create());
      registry.emplace<RunAmount>(made.back(), RunAmount{i});
    }
    struct Acting {
      const Case* c;
      const std::vector<Entity>* made;
      bool acted = false;
      std::vector<Entity> runTold;
      void one(Registry&, Entity e) { runTold.push_back(e); }
      void run(Registry& r, std::span<const Entity> entities) {
        runTold.insert(runTold.end(), entities.begin(), entities.end());
        if (!acted) {
          acted = true;
          c->act(r, *made);
        }
      }
    } acting{&c, &made};
    NoticeRecorder later{"amount", {}, 0};
    registry.onDestroy<RunAmount>().connect<&NoticeRecorder::told>(later);
    registry.onDestroy<RunAmount>().connectWithRun<&Acting::one, &Acting::run>(acting);
    registry.clear();
    EXPECT_TRUE(registry.storage<RunAmount>().empty()) << c.name;
    EXPECT_EQ(acting.runTold.size(), c.actingTold) << c.name;
    EXPECT_EQ(later.lines.size(), c.laterTold) << c.name;
    // Every entity made is told to the later listener exactly once.
    for (const Entity e : made) {
      const std::string line = "amount:" + std::to_string(entityIndex(e)) + "=";
      EXPECT_EQ(std::count_if(later.lines.begin(), later.lines.end(), [&](const std::string& l) { return l.starts_with(line); }), 1)
          << c.name;
    }
    EXPECT_EQ(acting.runTold.front(), made.back()) << c.name;  // the last packed first
  }
}

TEST(RunNoticeTest, RunFormsGoWithTheirListeners) {
  Signal<void(Registry&, Entity)> signal;
  Registry registry;
  NoticeRecorder a{"a", {}, 0}, b{"b", {}, 0};
  const std::vector<Entity> run = {registry.create(), registry.create(), registry.create()};
  const auto all = [](std::span<const Entity> r) { return r; };
  Sink sink{signal};
  sink.connect<&NoticeRecorder::told>(a);
  EXPECT_FALSE(signal.publishRun(run, all, registry));  // no run form: nothing told
  EXPECT_TRUE(a.lines.empty());
  sink.connectWithRun<&NoticeRecorder::told, &NoticeRecorder::toldRun>(b);
  EXPECT_TRUE(signal.publishRun(run, all, registry));
  EXPECT_EQ(b.runs, 1);
  EXPECT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(b.lines.size(), 3u);
  // Connected again without it, the listener loses its run form.
  sink.connect<&NoticeRecorder::told>(b);
  EXPECT_FALSE(signal.publishRun(run, all, registry));
  sink.connectWithRun<&NoticeRecorder::told, &NoticeRecorder::toldRun>(b);
  sink.disconnect(b);
  EXPECT_FALSE(signal.hasRunForms());
  sink.connectWithRun<&NoticeRecorder::told, &NoticeRecorder::toldRun>(b);
  sink.disconnectAll();
  EXPECT_FALSE(signal.hasRunForms());

  // A listener told one by one that goes during the run hears no more.
  struct Leaving {
    Signal<void(Registry&, Entity)>* signal;
    int told = 0;
    void one(Registry&, Entity) {
      ++told;
      Sink{*signal}.disconnect<&Leaving::one>(*this);
    }
  } leaving{&signal};
  NoticeRecorder c{"c", {}, 0};
  sink.connect<&Leaving::one>(leaving);
  sink.connectWithRun<&NoticeRecorder::told, &NoticeRecorder::toldRun>(c);
  EXPECT_TRUE(signal.publishRun(run, all, registry));
  EXPECT_EQ(leaving.told, 1);
  EXPECT_EQ(c.lines.size(), 3u);
}

}  // namespace
}  // namespace qor::ecs
