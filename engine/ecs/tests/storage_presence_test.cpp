// Presence look-ups (allOf, tryGet, find) held against a plain model of what
// every entity holds, through seeded random stores, removals, clears,
// destructions, exchanges with another registry and reads of kept states.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::ecs {
namespace {

struct Mass {
  float value = 0;
};
struct Marker {};

// What one registry holds, as the model sees it.
struct Model {
  std::set<Entity> masses;
  std::set<Entity> markers;
  std::set<Entity> alive;
};

// Whether a set holds each of a rising sequence of entities, asked in turn.
class InOrder {
 public:
  explicit InOrder(const std::set<Entity>& set) : at_(set.begin()), end_(set.end()) {}
  bool holds(Entity e) {
    while (at_ != end_ && std::less<Entity>()(*at_, e)) ++at_;
    return at_ != end_ && !std::less<Entity>()(e, *at_);
  }

 private:
  std::set<Entity>::const_iterator at_;
  std::set<Entity>::const_iterator end_;
};

class PresenceRun {
 public:
  explicit PresenceRun(std::uint32_t seed) : random_(seed) {}

  void step() {
    switch (pick(9)) {
      case 0:
      case 1:
        create();
        break;
      case 2:
      case 3:
        store();
        break;
      case 4:
        removeOne();
        break;
      case 5:
        destroyOne();
        break;
      case 6:
        if (pick(8) == 0) clearOne();
        break;
      case 7:
        exchange();
        break;
      default:
        readKept();
        break;
    }
    check(live_, liveModel_);
  }

  // Every entity either registry ever handed out, with every version seen.
  // The model's sets are walked beside them, all in entity order.
  void check(Registry& registry, const Model& model) {
    InOrder masses(model.masses);
    InOrder markers(model.markers);
    const auto* storage = registry.findStorage<Mass>();
    for (const Entity e : seen_) {
      const bool mass = masses.holds(e);
      ASSERT_EQ(registry.allOf<Mass>(e), mass) << "entity " << entityIndex(e);
      ASSERT_EQ(registry.allOf<Marker>(e), markers.holds(e)) << "entity " << entityIndex(e);
      ASSERT_EQ(registry.tryGet<Mass>(e) != nullptr, mass);
      if (storage) {
        ASSERT_EQ(storage->find(e) != StorageBase::npos, mass);
      }
    }
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  template <typename Set>
  Entity any(const Set& set) {
    auto it = set.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(pick(set.size())));
    return *it;
  }

  void create() {
    // Ids spread over several sparse pages, below and above the ones held.
    const auto hint = static_cast<std::uint32_t>(pick(3) == 0 ? pick(20000) : pick(300));
    const Entity e = live_.create(makeEntity(hint, 0));
    liveModel_.alive.insert(e);
    seen_.insert(e);
  }

  void store() {
    if (liveModel_.alive.empty()) return;
    const Entity e = any(liveModel_.alive);
    if (pick(2) == 0) {
      live_.getOrEmplace<Mass>(e, Mass{1});
      liveModel_.masses.insert(e);
    } else if (!live_.allOf<Marker>(e)) {
      live_.emplace<Marker>(e);
      liveModel_.markers.insert(e);
    }
  }

  void removeOne() {
    if (liveModel_.masses.empty()) return;
    const Entity e = any(liveModel_.masses);
    live_.remove<Mass>(e);
    liveModel_.masses.erase(e);
  }

  void destroyOne() {
    if (liveModel_.alive.empty()) return;
    const Entity e = any(liveModel_.alive);
    live_.destroy(e);
    liveModel_.alive.erase(e);
    liveModel_.masses.erase(e);
    liveModel_.markers.erase(e);
  }

  void clearOne() {
    live_.clear<Mass>();
    liveModel_.masses.clear();
  }

  void exchange() {
    live_.swapContents(other_);
    std::swap(liveModel_, otherModel_);
    check(other_, otherModel_);
  }

  // A kept state is taken, the registry changes, and a read of the state
  // sees what it held then; afterwards the registry answers as it is now.
  void readKept() {
    const Model then = liveModel_;
    auto state = live_.keepState();
    for (int i = 0; i < 4; ++i) {
      switch (pick(3)) {
        case 0:
          create();
          break;
        case 1:
          store();
          break;
        default:
          removeOne();
          break;
      }
    }
    if (pick(10) == 0) clearOne();
    EXPECT_TRUE(live_.withKeptState(*state, [&] { check(live_, then); }));
  }

  std::mt19937 random_;
  Registry live_;
  Registry other_;
  Model liveModel_;
  Model otherModel_;
  std::set<Entity> seen_;
};

TEST(StoragePresence, LookUpsMatchAPlainModelThroughEveryChange) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 17u, 101u, 4242u, 90001u}) {
    SCOPED_TRACE(seed);
    PresenceRun run(seed);
    for (int i = 0; i < 1500 && !::testing::Test::HasFatalFailure(); ++i) run.step();
  }
}

// Entities read in descending id order, as documents list them: each new
// entity lies below every one stored, and the last ones stored are found.
TEST(StoragePresence, EntitiesBelowAndAboveTheStoredOnesAreAbsent) {
  Registry registry;
  std::vector<Entity> made;
  for (std::uint32_t id = 9000; id-- > 8000;) {
    const Entity e = registry.create(makeEntity(id, 0));
    EXPECT_FALSE(registry.allOf<Mass>(e));
    registry.emplace<Mass>(e, Mass{static_cast<float>(id)});
    made.push_back(e);
  }
  for (const Entity e : made) EXPECT_EQ(registry.get<Mass>(e).value, static_cast<float>(entityIndex(e)));
  const Entity low = registry.create(makeEntity(3, 0));
  const Entity high = registry.create(makeEntity(12000, 0));
  EXPECT_FALSE(registry.allOf<Mass>(low));
  EXPECT_FALSE(registry.allOf<Mass>(high));
  // Emptied and refilled elsewhere: the old range holds nothing.
  registry.clear<Mass>();
  for (const Entity e : made) EXPECT_FALSE(registry.allOf<Mass>(e));
  registry.emplace<Mass>(low, Mass{3});
  EXPECT_TRUE(registry.allOf<Mass>(low));
  EXPECT_FALSE(registry.allOf<Mass>(made.front()));
}

}  // namespace
}  // namespace qor::ecs
