#include "engine/ecs/kept_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::ecs {
namespace {

struct KeptName {
  std::string value;
  bool operator==(const KeptName&) const = default;
};
struct KeptPosition {
  float x = 0.0f;
  bool operator==(const KeptPosition&) const = default;
};
struct KeptTag {};
struct KeptLater {
  int value = 0;
  bool operator==(const KeptLater&) const = default;
};
// Values that cannot be compared.
struct KeptOpaque {
  std::string value;
};
// Values whose == leaves a member out.
struct KeptLoose {
  int compared = 0;
  int left = 0;
  friend bool operator==(const KeptLoose& a, const KeptLoose& b) { return a.compared == b.compared; }
};
struct KeptMoveOnly {
  std::unique_ptr<int> value;
};

// What a registry holds, as the storages' packed order gives it.
struct Contents {
  std::vector<Entity> entities;
  std::vector<std::pair<Entity, std::string>> names;
  std::vector<std::pair<Entity, float>> positions;
  std::vector<Entity> tags;
  std::vector<std::pair<Entity, int>> later;
  bool operator==(const Contents&) const = default;
};

Contents contentsOf(const Registry& registry) {
  Contents c;
  c.entities.assign(registry.entities().begin(), registry.entities().end());
  if (const auto* s = registry.findStorage<KeptName>()) {
    for (const Entity e : s->packed()) c.names.emplace_back(e, s->get(e).value);
  }
  if (const auto* s = registry.findStorage<KeptPosition>()) {
    for (const Entity e : s->packed()) c.positions.emplace_back(e, s->get(e).x);
  }
  if (const auto* s = registry.findStorage<KeptTag>()) c.tags.assign(s->packed().begin(), s->packed().end());
  if (const auto* s = registry.findStorage<KeptLater>()) {
    for (const Entity e : s->packed()) c.later.emplace_back(e, s->get(e).value);
  }
  return c;
}

Contents keptContents(Registry& registry, const KeptState& state) {
  Contents c;
  EXPECT_TRUE(registry.withKeptState(state, [&] { c = contentsOf(registry); }));
  return c;
}

Entity block(Registry& registry, const std::string& name, float x) {
  const Entity e = registry.create();
  registry.emplace<KeptName>(e, KeptName{name});
  registry.emplace<KeptPosition>(e, KeptPosition{x});
  return e;
}

TEST(KeptStateTest, BringsBackEachStateThroughLaterChanges) {
  Registry registry;
  const Entity a = block(registry, "a", 1.0f);
  const Entity b = block(registry, "b", 2.0f);
  const Contents first = contentsOf(registry);
  auto one = registry.keepState();
  EXPECT_EQ(registry.keptBytes(), 0u);

  registry.patch<KeptPosition>(a, [](KeptPosition& p) { p.x = 10.0f; });
  registry.emplace<KeptTag>(b);
  const Contents second = contentsOf(registry);
  auto two = registry.keepState();

  // A value written through get() counts as a change too.
  registry.get<KeptName>(b).value = "renamed";
  registry.destroy(a);
  const Entity c = block(registry, "c", 3.0f);
  registry.emplace<KeptLater>(c, KeptLater{7});
  const Contents third = contentsOf(registry);
  auto three = registry.keepState();
  registry.clear();

  EXPECT_EQ(keptContents(registry, *one), first);
  EXPECT_EQ(keptContents(registry, *two), second);
  EXPECT_EQ(keptContents(registry, *three), third);
  // Reading a state puts the registry back as it was.
  EXPECT_EQ(contentsOf(registry), Contents{});
  EXPECT_EQ(registry.keptStates(), 3u);
}

// More blocks than a value page holds, so that values cross pages.
TEST(KeptStateTest, AReversedOrderKeepsEachValueWithItsEntityAndTheStateBeforeIt) {
  Registry registry;
  std::vector<Entity> made;
  for (int i = 0; i < 601; ++i) {
    const Entity e = block(registry, "b" + std::to_string(i), static_cast<float>(i));
    if (i % 3 == 0) registry.emplace<KeptTag>(e);
    made.push_back(e);
  }
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();

  registry.reverseOrder();
  Contents reversed = first;
  std::reverse(reversed.entities.begin(), reversed.entities.end());
  std::reverse(reversed.names.begin(), reversed.names.end());
  std::reverse(reversed.positions.begin(), reversed.positions.end());
  std::reverse(reversed.tags.begin(), reversed.tags.end());
  EXPECT_EQ(contentsOf(registry), reversed);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(registry.get<KeptName>(made[i]).value, "b" + std::to_string(i));
    EXPECT_EQ(registry.get<KeptPosition>(made[i]).x, static_cast<float>(i));
  }

  // The index follows: a removal moves the last packed entity into the hole.
  registry.destroy(made[5]);
  EXPECT_FALSE(registry.valid(made[5]));
  EXPECT_EQ(registry.get<KeptName>(made[0]).value, "b0");
  EXPECT_EQ(registry.storage<KeptName>().packed()[made.size() - 1 - 5], made[0]);
  const Entity added = block(registry, "new", -1.0f);
  EXPECT_EQ(registry.storage<KeptName>().packed().back(), added);

  EXPECT_EQ(keptContents(registry, *state), first);

  // Values that can only be moved go along as well (no state is kept: they
  // cannot be copied for one).
  Registry moved;
  std::vector<Entity> owners;
  for (int i = 0; i < 300; ++i) {
    owners.push_back(moved.create());
    moved.emplace<KeptMoveOnly>(owners.back(), KeptMoveOnly{std::make_unique<int>(i)});
  }
  moved.reverseOrder();
  ASSERT_EQ(moved.storage<KeptMoveOnly>().packed().front(), owners.back());
  for (std::size_t i = 0; i < owners.size(); ++i) EXPECT_EQ(*moved.get<KeptMoveOnly>(owners[i]).value, static_cast<int>(i));
}

// The listed entities take the places they hold between them, in the order
// listed; the others, those listed again and those not held stay put. Over
// more blocks than a value page holds; the state kept before keeps its order.
TEST(KeptStateTest, AnArrangedStorageListsTheGivenEntitiesInTheirOrderAtTheirPlaces) {
  Registry registry;
  std::vector<Entity> made;
  for (int i = 0; i < 600; ++i) made.push_back(block(registry, "b" + std::to_string(i), static_cast<float>(i)));
  const Entity stranger = registry.create();
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();

  // Entities of the last page and the first, listed backwards, one twice,
  // with one the storage does not hold.
  const std::vector<Entity> order = {made[599], made[3], stranger, made[0], made[599], made[300]};
  registry.storage<KeptName>().arrange(order);
  std::vector<Entity> expected = made;
  expected[0] = made[599];
  expected[3] = made[3];
  expected[300] = made[0];
  expected[599] = made[300];
  const Storage<KeptName>& names = registry.storage<KeptName>();
  EXPECT_EQ(std::vector<Entity>(names.packed().begin(), names.packed().end()), expected);
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(names.index(made[i]), std::find(expected.begin(), expected.end(), made[i]) - expected.begin());
    EXPECT_EQ(registry.get<KeptName>(made[i]).value, "b" + std::to_string(i));
  }
  // Another storage of the same entities is left alone.
  EXPECT_EQ(contentsOf(registry).positions, first.positions);
  EXPECT_EQ(keptContents(registry, *state), first);
}

TEST(KeptStateTest, ALetGoStateLeavesWhatEarlierStatesNeed) {
  Registry registry;
  const Entity a = block(registry, "a", 1.0f);
  const Contents first = contentsOf(registry);
  auto one = registry.keepState();
  auto two = registry.keepState();
  // Changed only after the second state: the copy lies with it, and the
  // first state finds it there.
  registry.patch<KeptPosition>(a, [](KeptPosition& p) { p.x = 5.0f; });
  registry.destroy(a);
  EXPECT_GT(registry.keptBytes(), 0u);
  two.reset();
  EXPECT_EQ(registry.keptStates(), 1u);
  EXPECT_EQ(keptContents(registry, *one), first);
  one.reset();
  EXPECT_EQ(registry.keptStates(), 0u);
  EXPECT_EQ(registry.keptBytes(), 0u);
}

TEST(KeptStateTest, ConstReadsCopyNothing) {
  Registry registry;
  const Entity a = block(registry, "a", 1.0f);
  auto state = registry.keepState();
  const Registry& reader = registry;
  EXPECT_EQ(reader.get<KeptName>(a).value, "a");
  EXPECT_NE(reader.tryGet<KeptPosition>(a), nullptr);
  EXPECT_TRUE(reader.allOf<KeptName>(a));
  EXPECT_NE(reader.findStorage<KeptName>(), nullptr);
  EXPECT_EQ(registry.keptBytes(), 0u);
  (void)registry.get<KeptName>(a);
  EXPECT_GT(registry.keptBytes(), 0u);
}

TEST(KeptStateTest, AnUnkeptReadCopiesNothingAndCopiesGoOnAfterIt) {
  Registry registry;
  const Entity a = block(registry, "a", 1.0f);
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  registry.readUnkept([&] { EXPECT_EQ(registry.get<KeptPosition>(a).x, 1.0f); });
  EXPECT_EQ(registry.keptBytes(), 0u);
  EXPECT_THROW(registry.readUnkept([] { throw std::runtime_error("read"); }), std::runtime_error);
  registry.get<KeptPosition>(a).x = 2.0f;
  EXPECT_GT(registry.keptBytes(), 0u);
  EXPECT_EQ(keptContents(registry, *state), first);
}

TEST(KeptStateTest, ReadingThrowsAndStillPutsTheContentsBack) {
  Registry registry;
  const Entity a = block(registry, "a", 1.0f);
  auto state = registry.keepState();
  registry.patch<KeptPosition>(a, [](KeptPosition& p) { p.x = 2.0f; });
  const Contents now = contentsOf(registry);
  EXPECT_THROW(registry.withKeptState(*state, [] { throw std::runtime_error("read"); }), std::runtime_error);
  EXPECT_EQ(contentsOf(registry), now);
  // Copies go on after a read: a change after it is kept too.
  registry.patch<KeptName>(a, [](KeptName& n) { n.value = "b"; });
  EXPECT_EQ(keptContents(registry, *state).names, (std::vector<std::pair<Entity, std::string>>{{a, "a"}}));
}

TEST(KeptStateTest, AStorageThatCannotBeCopiedAsksForTheStatesFirst) {
  Registry registry;
  const Entity a = registry.create();
  registry.emplace<KeptMoveOnly>(a, KeptMoveOnly{std::make_unique<int>(1)});
  registry.emplace<KeptName>(a, KeptName{"a"});
  std::shared_ptr<KeptState> state = registry.keepState();
  std::string readBeforeChange;
  registry.onUncopyableKeptStorage([&] {
    EXPECT_TRUE(registry.withKeptState(*state, [&] { readBeforeChange = registry.get<KeptName>(a).value; }));
    state.reset();
  });
  registry.patch<KeptName>(a, [](KeptName& n) { n.value = "b"; });
  registry.get<KeptMoveOnly>(a).value = std::make_unique<int>(2);
  EXPECT_EQ(readBeforeChange, "a");
  EXPECT_EQ(state, nullptr);
  EXPECT_EQ(registry.keptStates(), 0u);

  // Without a handler that lets go, the states are spoiled.
  auto spoiled = registry.keepState();
  registry.onUncopyableKeptStorage({});
  (void)registry.get<KeptMoveOnly>(a);
  EXPECT_FALSE(spoiled->usable());
  EXPECT_FALSE(registry.withKeptState(*spoiled, [] {}));
}

TEST(KeptStateTest, AStateOutlivesItsRegistryAsAnEmptyHandle) {
  std::shared_ptr<KeptState> state;
  {
    Registry registry;
    block(registry, "a", 1.0f);
    state = registry.keepState();
    registry.clear();
  }
  EXPECT_FALSE(state->usable());
  state.reset();
}

TEST(KeptStateTest, ExchangedContentsAreKept) {
  Registry registry;
  Registry aside;
  block(registry, "a", 1.0f);
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  registry.swapContents(aside);
  block(registry, "new", 4.0f);
  EXPECT_EQ(keptContents(registry, *state), first);
}

TEST(KeptStateTest, AStorageEmptyInTheStateStaysEmptyThroughAnExchange) {
  Registry registry;
  const Entity a = block(registry, "a", 1.0f);
  registry.emplace<KeptTag>(a);
  registry.remove<KeptTag>(a);
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  // The exchanged-in registry holds tags where the state's storage of them
  // is empty.
  Registry aside;
  const Entity b = aside.create();
  aside.emplace<KeptTag>(b);
  registry.swapContents(aside);
  EXPECT_EQ(keptContents(registry, *state), first);
}

// Enough blocks for several value pages in each storage.
std::vector<Entity> manyBlocks(Registry& registry, std::size_t count) {
  std::vector<Entity> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    blocks.push_back(block(registry, "n" + std::to_string(i), static_cast<float>(i)));
  }
  return blocks;
}

TEST(KeptStateTest, StatesOfManyPagesComeBackThroughEveryKindOfChange) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, 3 * kPage - 100);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a value through get()", [&] { registry.get<KeptPosition>(blocks[5]).x = -1.0f; }},
      {"a value on the last page", [&] { registry.get<KeptName>(blocks[2 * kPage + 3]).value = "late"; }},
      {"an entity destroyed (the last moves into the first page)", [&] { registry.destroy(blocks[10]); }},
      {"an entity added", [&] { block(registry, "added", 9.0f); }},
      {"a patch and a tag", [&] {
         registry.patch<KeptPosition>(blocks[kPage + 1], [](KeptPosition& p) { p.x = 42.0f; });
         registry.emplace<KeptTag>(blocks[kPage + 1]);
       }},
      {"a walk that writes every value",
       [&] { registry.view<KeptPosition>().each([](KeptPosition& p) { p.x += 0.5f; }); }},
      {"entities destroyed across pages", [&] {
         for (std::size_t i = kPage - 2; i < kPage + 2; ++i) registry.destroy(blocks[i]);
       }},
      {"everything cleared", [&] { registry.clear(); }},
  };
  std::vector<Contents> expected;
  std::vector<std::shared_ptr<KeptState>> states;
  for (const auto& [what, change] : changes) {
    expected.push_back(contentsOf(registry));
    states.push_back(registry.keepState());
    change();
  }
  for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(keptContents(registry, *states[i]), expected[i]) << changes[i].first;
  // Letting go of every other state leaves the others whole, the oldest
  // finding what it needs in the copies the let-go ones held.
  for (std::size_t i = 1; i < states.size(); i += 2) states[i].reset();
  for (std::size_t i = 0; i < states.size(); i += 2) EXPECT_EQ(keptContents(registry, *states[i]), expected[i]) << changes[i].first;
  EXPECT_EQ(contentsOf(registry), Contents{});
  states.clear();
  EXPECT_EQ(registry.keptBytes(), 0u);
}

TEST(KeptStateTest, AChangedValueCopiesItsPageNotItsStorage) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, 4 * kPage);
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  registry.get<KeptPosition>(blocks[kPage + 7]).x = 5.0f;
  const std::size_t onePage = kPage * sizeof(KeptPosition);
  EXPECT_EQ(registry.keptBytes(), onePage);
  // A second value on the same page is kept already.
  registry.patch<KeptPosition>(blocks[kPage + 8], [](KeptPosition& p) { p.x = 6.0f; });
  EXPECT_EQ(registry.keptBytes(), onePage);
  // A writable get() of another storage copies that page alone.
  (void)registry.get<KeptName>(blocks[2 * kPage]).value;
  EXPECT_EQ(registry.keptBytes(), onePage + kPage * sizeof(KeptName));
  registry.destroy(blocks[0]);
  EXPECT_EQ(keptContents(registry, *state), first);
}

// A value stored past the last changes none the state holds: it copies no
// page, and a value of that page reached later still does.
TEST(KeptStateTest, AStoredValueCopiesNoPageTillOneOfItsValuesIsReached) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, kPage + 10);
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  const Entity added = block(registry, "added", 3.0f);
  EXPECT_LE(registry.keptBytes(), 64u);
  registry.get<KeptPosition>(blocks[kPage + 2]).x = -2.0f;
  EXPECT_GE(registry.keptBytes(), 10 * sizeof(KeptPosition));
  EXPECT_EQ(keptContents(registry, *state), first);
  const std::vector<Entity> changed = {blocks[kPage + 2], added};
  EXPECT_EQ(registry.changedSince(*state), std::optional(changed));
}

// A value stored after the state is none of the state's: writing it, or
// others stored after it, copies no page, also once the state is the newest
// again; a value of the state moved or written later still is copied.
TEST(KeptStateTest, WritesToValuesStoredSinceTheStateCopyNoPage) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, kPage + 10);
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  const Entity added = block(registry, "added", 3.0f);
  const Entity other = block(registry, "other", 4.0f);
  const std::size_t stored = registry.keptBytes();
  registry.get<KeptPosition>(added).x = 5.0f;
  registry.get<KeptName>(other).value = "renamed";
  registry.patch<KeptPosition>(other, [](KeptPosition& p) { p.x = 6.0f; });
  EXPECT_EQ(registry.keptBytes(), stored);
  EXPECT_EQ(keptContents(registry, *state), first);
  // The last value of the state moves into an erased one's place: both
  // places are the state's.
  registry.destroy(blocks[kPage + 1]);
  EXPECT_GT(registry.keptBytes(), stored);
  registry.get<KeptPosition>(blocks[kPage + 9]).x = -1.0f;
  EXPECT_EQ(keptContents(registry, *state), first);
  auto later = registry.keepState();
  const Contents second = contentsOf(registry);
  registry.get<KeptPosition>(added).x = 7.0f;
  registry.destroy(blocks[3]);
  const Entity third = block(registry, "third", 8.0f);
  registry.get<KeptPosition>(third).x = 9.0f;
  EXPECT_EQ(keptContents(registry, *later), second);
  EXPECT_EQ(keptContents(registry, *state), first);
  later.reset();
  // The first state is the newest again.
  const Contents now = contentsOf(registry);
  registry.get<KeptPosition>(third).x = 10.0f;
  registry.get<KeptPosition>(added).x = 11.0f;
  EXPECT_EQ(keptContents(registry, *state), first);
  EXPECT_NE(contentsOf(registry), now);
}

TEST(KeptStateTest, APageCopyServesEveryStateBeforeItAndOutlivesTheOneThatMadeIt) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, 2 * kPage);
  const Contents before = contentsOf(registry);
  auto one = registry.keepState();
  auto two = registry.keepState();
  auto three = registry.keepState();
  // Copied once, for the newest state; the two before it share the copy.
  registry.get<KeptPosition>(blocks[3]).x = -3.0f;
  const std::size_t onePage = kPage * sizeof(KeptPosition);
  EXPECT_EQ(registry.keptBytes(), onePage);
  const Contents after = contentsOf(registry);
  auto four = registry.keepState();
  registry.get<KeptPosition>(blocks[4]).x = -4.0f;
  EXPECT_EQ(registry.keptBytes(), 2 * onePage);

  three.reset();
  EXPECT_EQ(registry.keptBytes(), 2 * onePage);
  EXPECT_EQ(keptContents(registry, *one), before);
  EXPECT_EQ(keptContents(registry, *two), before);
  EXPECT_EQ(keptContents(registry, *four), after);
  one.reset();
  EXPECT_EQ(keptContents(registry, *two), before);
  two.reset();
  EXPECT_EQ(registry.keptBytes(), onePage);
  EXPECT_EQ(keptContents(registry, *four), after);
  four.reset();
  EXPECT_EQ(registry.keptBytes(), 0u);
}

// A pass that reaches every value writably and changes none, or changes
// values back, leaves the state before it nothing to hold once the next
// state is kept: a history keeps per step what the step changed.
TEST(KeptStateTest, CopiesOfWhatIsTheSameAgainGoWhenTheNextStateIsKept) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, 3 * kPage);
  const Contents first = contentsOf(registry);
  auto one = registry.keepState();
  registry.view<KeptPosition>().each([](KeptPosition& p) { (void)p; });
  registry.get<KeptPosition>(blocks[kPage]).x = -1.0f;
  registry.get<KeptPosition>(blocks[kPage]).x = static_cast<float>(kPage);
  // A tag put on and taken off.
  registry.emplace<KeptTag>(blocks[2]);
  registry.remove<KeptTag>(blocks[2]);
  EXPECT_GE(registry.keptBytes(), 3 * kPage * sizeof(KeptPosition));
  auto two = registry.keepState();
  EXPECT_EQ(registry.keptBytes(), 0u);
  // Values compared by an == (which may call 0 and -0 the same) stay.
  registry.get<KeptName>(blocks[kPage]).value = "changed";
  registry.get<KeptName>(blocks[kPage]).value = "n" + std::to_string(kPage);
  auto between = registry.keepState();
  EXPECT_EQ(registry.keptBytes(), kPage * sizeof(KeptName));
  between.reset();
  // A real change stays with the state before it.
  registry.get<KeptPosition>(blocks[kPage + 5]).x = -5.0f;
  const Contents second = contentsOf(registry);
  auto three = registry.keepState();
  EXPECT_GE(registry.keptBytes(), kPage * sizeof(KeptPosition));
  registry.clear();
  EXPECT_EQ(keptContents(registry, *one), first);
  EXPECT_EQ(keptContents(registry, *two), first);
  EXPECT_EQ(keptContents(registry, *three), second);
}

// Seeded walks of changes, reverted changes and writable reads, a state
// kept after each step and some let go: every state still comes back as it
// was, however much of it its copies left to later states. Over three
// pages and over many, so that the states' copies of a storage lie on
// pages far apart, each state's on others, copied in any order; and with
// one change a step, so that a state let go hands a storage to one that
// held nothing of it.
TEST(KeptStateTest, SeededWalksBringBackEveryStateAsItWas) {
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  struct Walk {
    unsigned seed;
    std::size_t pages;
    int changes;
  };
  for (const Walk& walk : {Walk{1, 3, 6}, {2, 3, 6}, {3, 3, 6}, {4, 3, 6}, {5, 3, 6}, {6, 3, 6}, {7, 3, 6}, {8, 3, 6},
                           {9, 12, 6}, {10, 12, 6}, {11, 12, 6}, {12, 12, 6}, {13, 3, 1}, {14, 3, 1}, {15, 12, 1},
                           {16, 12, 1}}) {
    const unsigned seed = walk.seed;
    std::mt19937 random(seed);
    Registry registry;
    std::vector<Entity> blocks = manyBlocks(registry, (walk.pages - 1) * kPage + 30);
    const auto any = [&] { return blocks[random() % blocks.size()]; };
    std::vector<std::pair<std::shared_ptr<KeptState>, Contents>> states;
    for (int step = 0; step < 40; ++step) {
      for (int change = 0; change < walk.changes; ++change) {
        const Entity e = any();
        switch (random() % 9) {
          case 0: registry.get<KeptPosition>(e).x = static_cast<float>(random() % 4); break;
          case 1: registry.view<KeptPosition>().each([](KeptPosition&) {}); break;
          case 2: (void)registry.get<KeptName>(e); break;
          case 3: {
            const std::string was = registry.get<KeptName>(e).value;
            registry.get<KeptName>(e).value = "other";
            registry.get<KeptName>(e).value = was;
            break;
          }
          case 4:
            if (blocks.size() > kPage) {
              registry.destroy(e);
              blocks.erase(std::find(blocks.begin(), blocks.end(), e));
            }
            break;
          case 5: blocks.push_back(block(registry, "s" + std::to_string(step), 1.0f)); break;
          case 6:
            if (registry.allOf<KeptTag>(e)) {
              registry.remove<KeptTag>(e);
            } else {
              registry.emplace<KeptTag>(e);
            }
            break;
          case 7: registry.emplaceOrReplace<KeptLater>(e, KeptLater{static_cast<int>(random() % 3)}); break;
          default: registry.remove<KeptLater>(e);
        }
      }
      states.emplace_back(registry.keepState(), contentsOf(registry));
      if (random() % 4 == 0 && states.size() > 2) states.erase(states.begin() + 1 + random() % (states.size() - 2));
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
      EXPECT_EQ(keptContents(registry, *states[i].first), states[i].second) << "seed " << seed << ", state " << i;
    }
    states.clear();
    EXPECT_EQ(registry.keptBytes(), 0u) << "seed " << seed;
  }
}

// What each entity holds, as text, by entity: whether it exists and each
// of its components.
std::map<Entity, std::string> byEntity(const Contents& c) {
  std::map<Entity, std::string> held;
  for (const Entity e : c.entities) held[e] += "alive;";
  for (const auto& [e, name] : c.names) held[e] += "name " + name + ";";
  for (const auto& [e, x] : c.positions) held[e] += "x " + std::to_string(x) + ";";
  for (const Entity e : c.tags) held[e] += "tag;";
  for (const auto& [e, value] : c.later) held[e] += "later " + std::to_string(value) + ";";
  return held;
}

// The entities that hold something else in one of the two.
std::vector<Entity> differing(const Contents& a, const Contents& b) {
  const std::map<Entity, std::string> one = byEntity(a);
  const std::map<Entity, std::string> two = byEntity(b);
  std::vector<Entity> out;
  for (const auto& [e, held] : one) {
    if (const auto it = two.find(e); it == two.end() || it->second != held) out.push_back(e);
  }
  for (const auto& [e, held] : two) {
    if (!one.contains(e)) out.push_back(e);
  }
  return out;
}

TEST(KeptStateTest, ChangedEntitiesAreExactlyThoseThatDiffer) {
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  constexpr std::size_t kCount = 3 * kPage - 100;
  using Change = std::function<void(Registry&, const std::vector<Entity>&)>;
  const std::vector<std::pair<const char*, Change>> cases = {
      {"nothing", [](Registry&, const std::vector<Entity>&) {}},
      {"a const read", [](Registry& r, const std::vector<Entity>& b) { (void)std::as_const(r).get<KeptName>(b[7]); }},
      {"a value written with what it held",
       [](Registry& r, const std::vector<Entity>& b) { r.get<KeptPosition>(b[5]).x = 5.0f; }},
      {"a value through get()", [](Registry& r, const std::vector<Entity>& b) { r.get<KeptPosition>(b[5]).x = -1.0f; }},
      {"a value on the last page",
       [](Registry& r, const std::vector<Entity>& b) { r.get<KeptName>(b[2 * kPage + 3]).value = "late"; }},
      {"a tag added and another removed",
       [](Registry& r, const std::vector<Entity>& b) {
         r.emplace<KeptTag>(b[kPage + 1]);
         r.remove<KeptTag>(b[4]);
       }},
      // The last entity's values move into the destroyed one's place.
      {"an entity destroyed", [](Registry& r, const std::vector<Entity>& b) { r.destroy(b[10]); }},
      {"an entity made", [](Registry& r, const std::vector<Entity>&) { block(r, "added", 9.0f); }},
      // Every storage of the two stands in another order, holding the same.
      {"components taken and given back",
       [](Registry& r, const std::vector<Entity>& b) {
         for (std::size_t i = 0; i < kPage + 9; ++i) {
           const KeptName name = r.get<KeptName>(b[i]);
           r.remove<KeptName, KeptPosition>(b[i]);
           r.emplace<KeptName>(b[i], name);
           r.emplace<KeptPosition>(b[i], KeptPosition{static_cast<float>(i)});
         }
       }},
      {"a storage made after the state",
       [](Registry& r, const std::vector<Entity>& b) { r.emplace<KeptLater>(b[kPage], KeptLater{3}); }},
      {"everything cleared", [](Registry& r, const std::vector<Entity>&) { r.clear(); }},
  };
  for (const auto& [what, change] : cases) {
    Registry registry;
    const std::vector<Entity> blocks = manyBlocks(registry, kCount);
    registry.emplace<KeptTag>(blocks[4]);
    const Contents before = contentsOf(registry);
    const auto state = registry.keepState();
    change(registry, blocks);
    std::vector<Entity> expected = differing(before, contentsOf(registry));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(registry.changedSince(*state), std::optional(expected)) << what;
  }
}

TEST(KeptStateTest, ValuesCompareByTheirBytesAndWithoutAnEqualityWhereTheyWereReached) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptOpaque>::kPageSize;
  std::vector<Entity> blocks;
  for (std::size_t i = 0; i < 2 * kPage; ++i) {
    blocks.push_back(registry.create());
    registry.emplace<KeptOpaque>(blocks.back(), KeptOpaque{"same"});
    registry.emplace<KeptLoose>(blocks.back());
  }
  const auto state = registry.keepState();
  EXPECT_EQ(registry.changedSince(*state), std::optional(std::vector<Entity>{}));
  // Reached writably, unchanged: every value of its page may differ.
  (void)registry.get<KeptOpaque>(blocks[kPage + 2]);
  EXPECT_EQ(registry.changedSince(*state).value(), std::vector<Entity>(blocks.begin() + kPage, blocks.end()));
  // A member that == leaves out counts.
  Registry loose;
  const Entity e = loose.create();
  loose.emplace<KeptLoose>(e);
  const auto before = loose.keepState();
  loose.get<KeptLoose>(e).left = 1;
  EXPECT_EQ(loose.changedSince(*before), std::optional(std::vector<Entity>{e}));
}

// Whether each entity of `all` holds each component as `c` says, asked of
// the registry's index (not of its packed entities).
std::string heldByIndex(const Registry& registry, const std::vector<Entity>& all, const Contents& c) {
  std::string wrong;
  const auto check = [&](const char* what, const auto* storage, auto in) {
    for (const Entity e : all) {
      const bool held = storage != nullptr && storage->contains(e);
      if (held != in(e)) wrong += std::string(what) + " " + std::to_string(toIntegral(e)) + ";";
    }
  };
  const auto holds = [](const auto& pairs) {
    return [&pairs](Entity e) { return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == e; }); };
  };
  check("name", registry.findStorage<KeptName>(), holds(c.names));
  check("position", registry.findStorage<KeptPosition>(), holds(c.positions));
  check("later", registry.findStorage<KeptLater>(), holds(c.later));
  check("tag", registry.findStorage<KeptTag>(),
        [&](Entity e) { return std::find(c.tags.begin(), c.tags.end(), e) != c.tags.end(); });
  return wrong;
}

// The packed places of T's storage that hold other entities in the state
// than now and that placesChangedSince leaves out (all of them are left out
// where it names none).
template <typename T>
std::string placesLeftOut(Registry& registry, const KeptState& state) {
  const std::optional<std::vector<std::uint32_t>> places = registry.placesChangedSince(state, typeId<T>());
  if (!places) return "";
  if (!std::is_sorted(places->begin(), places->end()) ||
      std::adjacent_find(places->begin(), places->end()) != places->end()) {
    return "places not sorted once each";
  }
  const auto packed = [&] {
    const auto* storage = registry.findStorage<T>();
    return storage == nullptr ? std::vector<Entity>() : std::vector<Entity>(storage->packed().begin(), storage->packed().end());
  };
  std::vector<Entity> then;
  registry.withKeptState(state, [&] { then = packed(); });
  const std::vector<Entity> now = packed();
  std::string wrong;
  for (std::size_t pos = 0; pos < std::max(then.size(), now.size()); ++pos) {
    const bool same = pos < then.size() && pos < now.size() && then[pos] == now[pos];
    if (!same && !std::binary_search(places->begin(), places->end(), static_cast<std::uint32_t>(pos))) {
      wrong += std::to_string(pos) + ";";
    }
  }
  return wrong;
}

// Where samePackedSince misjudges T's storage, told against the state's
// packed entities and those now, each list whole.
template <typename T>
std::string samePackedMisjudged(Registry& registry, const KeptState& state) {
  const auto packed = [&] {
    const auto* storage = registry.findStorage<T>();
    return storage == nullptr ? std::vector<Entity>() : std::vector<Entity>(storage->packed().begin(), storage->packed().end());
  };
  std::vector<Entity> then;
  registry.withKeptState(state, [&] { then = packed(); });
  const bool same = then == packed();
  if (registry.samePackedSince(state, typeId<T>()) == std::optional(same)) return "";
  return same ? "told otherwise of the same entities" : "told the same of other entities";
}

// Seeded walks of stores, erasures (one at a time and in bursts), moves of
// whole storages, entities made bare or under their old ids, states kept
// and let go on the way (the newest among them): each state comes back as
// it was, its index holds exactly its entities, the entities changed since
// it are exactly those that differ, however the places that changed were
// noted (each with its entity, or a whole copy), the places told changed
// since it are all those whose entity differs, and each storage is told to
// hold its entities as then exactly where it does. Over two pages and over
// many, so that the copied pages a state reads lie far apart.
TEST(KeptStateTest, SeededWalksNameExactlyWhatDiffersFromEachState) {
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  for (const auto& [seed, pages] : {std::pair{11u, 2u}, {12u, 2u}, {13u, 2u}, {14u, 2u}, {15u, 2u}, {16u, 2u},
                                   {17u, 2u}, {18u, 2u}, {19u, 2u}, {20u, 2u}, {21u, 2u}, {22u, 2u}, {23u, 5u},
                                   {24u, 5u}}) {
    std::mt19937 random(seed);
    Registry registry;
    std::vector<Entity> blocks = manyBlocks(registry, (pages - 1) * kPage + 40);
    std::vector<Entity> all = blocks;
    std::vector<Entity> gone;
    const auto any = [&] { return blocks[random() % blocks.size()]; };
    std::vector<std::pair<std::shared_ptr<KeptState>, Contents>> states;
    const auto checkAll = [&](int step) {
      const Contents now = contentsOf(registry);
      for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string at = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", state " +
                               std::to_string(i);
        std::vector<Entity> expected = differing(states[i].second, now);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(registry.changedSince(*states[i].first), std::optional(expected)) << at;
        std::string wrong;
        EXPECT_TRUE(registry.withKeptState(*states[i].first, [&] {
          EXPECT_EQ(contentsOf(registry), states[i].second) << at;
          wrong = heldByIndex(registry, all, states[i].second);
        }));
        EXPECT_EQ(wrong, "") << at;
        EXPECT_EQ(placesLeftOut<KeptPosition>(registry, *states[i].first), "") << at;
        EXPECT_EQ(placesLeftOut<KeptTag>(registry, *states[i].first), "") << at;
        EXPECT_EQ(placesLeftOut<KeptLater>(registry, *states[i].first), "") << at;
        EXPECT_EQ(samePackedMisjudged<KeptName>(registry, *states[i].first), "") << at;
        EXPECT_EQ(samePackedMisjudged<KeptPosition>(registry, *states[i].first), "") << at;
        EXPECT_EQ(samePackedMisjudged<KeptTag>(registry, *states[i].first), "") << at;
        EXPECT_EQ(samePackedMisjudged<KeptLater>(registry, *states[i].first), "") << at;
      }
      EXPECT_EQ(contentsOf(registry), now);
      EXPECT_EQ(heldByIndex(registry, all, now), "");
    };
    for (int step = 0; step < 30; ++step) {
      for (int change = 0; change < 5; ++change) {
        const Entity e = any();
        switch (random() % 12) {
          case 0: registry.get<KeptPosition>(e).x = static_cast<float>(random() % 4); break;
          case 1:
            if (blocks.size() > kPage) {
              registry.destroy(e);
              blocks.erase(std::find(blocks.begin(), blocks.end(), e));
              gone.push_back(e);
            }
            break;
          case 2: {
            const Entity made = block(registry, "s" + std::to_string(step), 1.0f);
            blocks.push_back(made);
            all.push_back(made);
            break;
          }
          case 3:
            if (!gone.empty()) {
              const Entity again = registry.create(gone.back());
              gone.pop_back();
              registry.emplace<KeptName>(again, KeptName{"again"});
              registry.emplace<KeptPosition>(again, KeptPosition{2.0f});
              blocks.push_back(again);
              all.push_back(again);
            }
            break;
          case 4:
            if (registry.allOf<KeptTag>(e)) {
              registry.remove<KeptTag>(e);
            } else {
              registry.emplace<KeptTag>(e);
            }
            break;
          case 5: {
            const KeptName name = registry.get<KeptName>(e);
            registry.remove<KeptName>(e);
            registry.emplace<KeptName>(e, name);
            break;
          }
          case 6: {
            std::vector<Entity> order;
            for (int i = 0; i < 40; ++i) order.push_back(any());
            registry.storage<KeptPosition>().arrange(order);
            break;
          }
          case 7:
            // Seldom: every state before a reversal compares every entity.
            if (random() % 16 == 0) {
              registry.reverseOrder();
            } else {
              registry.clear<KeptTag>();
            }
            break;
          case 8: registry.emplaceOrReplace<KeptLater>(e, KeptLater{static_cast<int>(random() % 3)}); break;
          case 9:
            // A burst of stores and erasures: more notes than the packed
            // entities they stand for.
            for (int i = 0; i < 90; ++i) {
              const Entity other = any();
              if (registry.allOf<KeptLater>(other)) {
                registry.remove<KeptLater>(other);
              } else {
                registry.emplace<KeptLater>(other, KeptLater{i % 3});
              }
            }
            break;
          case 10: registry.remove<KeptLater>(e); break;
          default:
            // An entity without components, maybe in a slot released
            // before the newest state.
            all.push_back(registry.create());
        }
      }
      // Checked while the newest state has changes after it too.
      if (step % 5 == 4) checkAll(step);
      states.emplace_back(registry.keepState(), contentsOf(registry));
      if (random() % 3 == 0 && states.size() > 2) states.erase(states.begin() + 1 + random() % (states.size() - 2));
      // Seldom the newest let go (a step undone and then overwritten): the
      // one before it is the newest again.
      if (random() % 6 == 0 && states.size() > 1) states.pop_back();
    }
    states.clear();
    EXPECT_EQ(registry.keptBytes(), 0u) << "seed " << seed;
  }
}

// A storage is told to hold its entities as then from their count and every
// noted place: one that only lost its last entity, and one whose lowest
// noted place holds its entity again while higher ones do not.
TEST(KeptStateTest, SamePackedIsToldFromTheCountAndEveryNotedPlace) {
  const auto tagged = [](Registry& registry) {
    const std::vector<Entity> blocks = manyBlocks(registry, 8);
    for (std::size_t i = 0; i < 6; ++i) registry.emplace<KeptTag>(blocks[i]);
    return blocks;
  };
  const auto moveToEnd = [](Registry& registry, Entity e) {
    registry.remove<KeptTag>(e);
    registry.emplace<KeptTag>(e);
  };
  const std::vector<std::tuple<const char*, std::function<void(Registry&, const std::vector<Entity>&)>, bool>> cases = {
      {"the last erased", [](Registry& r, const std::vector<Entity>& b) { r.remove<KeptTag>(b[5]); }, false},
      {"the last erased and stored again", [&](Registry& r, const std::vector<Entity>& b) { moveToEnd(r, b[5]); },
       true},
      {"the first moved away and back",
       [&](Registry& r, const std::vector<Entity>& b) {
         moveToEnd(r, b[0]);
         moveToEnd(r, b[5]);
       },
       true},
      {"one moved, the first moved away and back",
       [&](Registry& r, const std::vector<Entity>& b) {
         moveToEnd(r, b[3]);
         moveToEnd(r, b[0]);
         moveToEnd(r, b[3]);
       },
       false},
  };
  for (const auto& [name, change, same] : cases) {
    Registry registry;
    const std::vector<Entity> blocks = tagged(registry);
    auto state = registry.keepState();
    change(registry, blocks);
    EXPECT_EQ(registry.samePackedSince(*state, typeId<KeptTag>()), std::optional(same)) << name;
    EXPECT_EQ(samePackedMisjudged<KeptTag>(registry, *state), "") << name;
  }
}

// A state keeps of a large storage whose entities change the entity at each
// place that changed and their count: an entity stored and another erased
// cost a few notes, not a copy of every packed entity; however many places
// change, it holds no more than that copy would take.
TEST(KeptStateTest, ChangedPlacesCostNoMoreThanACopyOfThePackedEntities) {
  Registry registry;
  constexpr std::size_t kMany = 20000;
  std::vector<Entity> all;
  for (std::size_t i = 0; i < kMany; ++i) all.push_back(registry.create());
  for (std::size_t i = 0; i + 10 < kMany; ++i) registry.emplace<KeptTag>(all[i]);
  const Contents first = contentsOf(registry);
  const std::size_t copyBytes = (kMany - 10) * sizeof(Entity);
  auto state = registry.keepState();
  registry.remove<KeptTag>(all[5]);
  registry.emplace<KeptTag>(all[kMany - 1]);
  EXPECT_LE(registry.keptBytes(), 64u);
  EXPECT_EQ(keptContents(registry, *state), first);
  std::size_t most = 0;
  for (std::size_t i = 0; i < kMany / 2; ++i) {
    registry.remove<KeptTag>(all[i * 2]);
    most = std::max(most, registry.keptBytes());
  }
  EXPECT_LE(most, copyBytes + 64);
  EXPECT_EQ(keptContents(registry, *state), first);
  state.reset();
  EXPECT_EQ(registry.keptBytes(), 0u);
}

// The same for the registry's entity list: entities made and released
// cost a few notes, and however many are, the state holds no more than the
// list (its entities and their positions) whole.
TEST(KeptStateTest, EntitiesMadeAndReleasedCostNoMoreThanACopyOfTheList) {
  Registry registry;
  constexpr std::size_t kMany = 20000;
  std::vector<Entity> all;
  for (std::size_t i = 0; i < kMany; ++i) all.push_back(registry.create());
  const Contents first = contentsOf(registry);
  auto state = registry.keepState();
  registry.destroy(all[5]);
  const Entity again = registry.create();
  const Entity added = registry.create();
  EXPECT_LE(registry.keptBytes(), 128u);
  EXPECT_EQ(keptContents(registry, *state), first);
  std::vector<Entity> changed = {all[5], again, added};
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(registry.changedSince(*state), std::optional(changed));
  std::size_t most = 0;
  for (std::size_t i = 0; i < kMany / 2; ++i) {
    registry.destroy(all[2 * i]);
    most = std::max(most, registry.keptBytes());
  }
  EXPECT_LE(most, (2 * (kMany + 2) + 20) * sizeof(std::uint32_t));
  EXPECT_EQ(keptContents(registry, *state), first);
  state.reset();
  EXPECT_EQ(registry.keptBytes(), 0u);
}

// A state let go while it was the newest leaves the one before it the
// newest again: what changes next is kept for that one, also where it had
// let go of its copies as the same as now.
TEST(KeptStateTest, ChangesAfterTheNewestStateIsLetGoAreKeptForTheOneBefore) {
  Registry registry;
  const std::vector<Entity> blocks = manyBlocks(registry, 40);
  registry.emplace<KeptTag>(blocks[0]);
  const Contents first = contentsOf(registry);
  auto one = registry.keepState();
  (void)registry.get<KeptPosition>(blocks[3]);
  registry.emplace<KeptTag>(blocks[4]);
  registry.remove<KeptTag>(blocks[4]);
  auto two = registry.keepState();
  two.reset();
  registry.get<KeptPosition>(blocks[3]).x = -3.0f;
  registry.emplace<KeptTag>(blocks[5]);
  registry.remove<KeptTag>(blocks[0]);
  EXPECT_EQ(keptContents(registry, *one), first);
  const std::vector<Entity> changed = {blocks[0], blocks[3], blocks[5]};
  EXPECT_EQ(registry.changedSince(*one), std::optional(changed));
}

TEST(KeptStateTest, ChangedEntitiesInSomeStoragesLookOnlyAtThose) {
  Registry registry;
  const std::vector<Entity> blocks = manyBlocks(registry, 8);
  const auto state = registry.keepState();
  registry.get<KeptName>(blocks[1]).value = "renamed";
  registry.emplaceOrReplace<KeptPosition>(blocks[2], KeptPosition{42.0f});
  registry.emplace<KeptTag>(blocks[3]);
  const Entity made = registry.create();
  registry.destroy(blocks[5]);
  const TypeId positions[] = {typeId<KeptPosition>()};
  const TypeId names[] = {typeId<KeptName>(), typeId<KeptTag>()};
  // Entities made or released count only where a looked-at storage held
  // them or holds them.
  EXPECT_EQ(registry.changedSinceIn(*state, positions), std::optional(std::vector<Entity>{blocks[2], blocks[5]}));
  EXPECT_EQ(registry.changedSinceIn(*state, names),
            std::optional(std::vector<Entity>{blocks[1], blocks[3], blocks[5]}));
  EXPECT_EQ(registry.changedSince(*state),
            std::optional(std::vector<Entity>{blocks[1], blocks[2], blocks[3], blocks[5], made}));
}

TEST(KeptStateTest, ChangedEntitiesOfAStateCountTheChangesAfterLaterStates) {
  Registry registry;
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  const std::vector<Entity> blocks = manyBlocks(registry, 3 * kPage);
  const auto one = registry.keepState();
  registry.get<KeptPosition>(blocks[3]).x = -3.0f;
  const auto two = registry.keepState();
  registry.get<KeptPosition>(blocks[2 * kPage + 1]).x = -4.0f;
  const auto has = [](const std::vector<Entity>& named, Entity e) {
    return std::binary_search(named.begin(), named.end(), e);
  };
  const std::vector<Entity> sinceOne = registry.changedSince(*one).value();
  const std::vector<Entity> sinceTwo = registry.changedSince(*two).value();
  EXPECT_TRUE(has(sinceOne, blocks[3]));
  EXPECT_TRUE(has(sinceOne, blocks[2 * kPage + 1]));
  EXPECT_FALSE(has(sinceTwo, blocks[3]));
  EXPECT_TRUE(has(sinceTwo, blocks[2 * kPage + 1]));
  EXPECT_FALSE(has(sinceTwo, blocks[kPage + 1]));

  // A spoiled state names nothing.
  registry.letGoOfKeptStates();
  EXPECT_FALSE(registry.changedSince(*one).has_value());
  Registry other;
  const auto foreign = other.keepState();
  EXPECT_FALSE(registry.changedSince(*foreign).has_value());
}

// A clear that listeners hear removes the components one by one, each told
// first; the listeners may change the storage meanwhile. The state kept
// before it comes back whole, and the storages are empty and usable.
TEST(KeptStateTest, AClearThatListenersHearKeepsTheStateBeforeIt) {
  constexpr std::size_t kPage = Storage<KeptPosition>::kPageSize;
  struct Listener {
    const char* what;
    // Called with the registry and the entity about to lose its position.
    std::function<void(Registry&, Entity, const std::vector<Entity>&)> act;
  };
  const std::vector<Listener> listeners = {
      {"a listener that only hears", [](Registry&, Entity, const std::vector<Entity>&) {}},
      {"a listener that removes the first block's position early",
       [](Registry& r, Entity e, const std::vector<Entity>& blocks) {
         if (e == blocks[kPage + 7]) r.remove<KeptPosition>(blocks[0]);
       }},
      {"a listener that removes the position told next",
       [](Registry& r, Entity e, const std::vector<Entity>& blocks) {
         if (e == blocks[kPage + 3]) r.remove<KeptPosition>(blocks[kPage + 2]);
       }},
  };
  for (const Listener& listener : listeners) {
    Registry registry;
    const std::vector<Entity> blocks = manyBlocks(registry, 2 * kPage + 20);
    std::vector<Entity> told;
    struct Hearing {
      const Listener* listener;
      const std::vector<Entity>* blocks;
      std::vector<Entity>* told;
      void onDestroy(Registry& r, Entity e) {
        told->push_back(e);
        listener->act(r, e, *blocks);
      }
    } hearing{&listener, &blocks, &told};
    registry.onDestroy<KeptPosition>().connect<&Hearing::onDestroy>(hearing);
    const Contents before = contentsOf(registry);
    const auto state = registry.keepState();
    registry.clear();
    EXPECT_EQ(contentsOf(registry), Contents{}) << listener.what;
    EXPECT_EQ(keptContents(registry, *state), before) << listener.what;
    // Told from the last to the first, each position once.
    EXPECT_EQ(told.size(), blocks.size()) << listener.what;
    EXPECT_EQ(told.front(), blocks.back()) << listener.what;
    const Entity again = block(registry, "again", 1.0f);
    EXPECT_EQ(registry.storage<KeptPosition>().size(), 1u) << listener.what;
    EXPECT_EQ(registry.get<KeptPosition>(again).x, 1.0f) << listener.what;
    for (const Entity e : blocks) EXPECT_FALSE(registry.storage<KeptPosition>().contains(e)) << listener.what;
  }
}

}  // namespace
}  // namespace qor::ecs
