/*
 * Exercises the registry from entity ids up to whole-registry exchanges: storages and their packed
 * order, signals, views, context variables, holds, swaps and adoption. Tests build their own
 * registry, so an entity's index usually equals its creation order, and many expectations rely on
 * that. Listeners append text or ids to a list, which is then compared with the exact expected
 * order. Two layout rules explain most of those orders: a removal moves the last packed element
 * into the hole, and storages are walked from last to first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::ecs {
namespace {

struct Position {
  float x = 0;
  float y = 0;
};
struct Velocity {
  float dx = 0;
  float dy = 0;
};
struct Name {
  std::string text;
};
struct Tag {};
struct Other {};

// Records storage signals as "<kind>:<what>:<entity index>".
struct SignalLog {
  std::vector<std::string> lines;
  // One label for the whole log: watching a second type with the same log would relabel the lines
  // of the first as well.
  std::string what;
  void onConstruct(Registry&, Entity e) { lines.push_back("construct:" + what + ":" + std::to_string(entityIndex(e))); }
  void onUpdate(Registry&, Entity e) { lines.push_back("update:" + what + ":" + std::to_string(entityIndex(e))); }
  // Adds ":invalid" when the entity was released before its listeners ran, so a wrong order in
  // destroy shows up as a differing line.
  void onDestroy(Registry& r, Entity e) {
    // Destroy listeners run while the component still exists.
    lines.push_back("destroy:" + what + ":" + std::to_string(entityIndex(e)) + (r.valid(e) ? "" : ":invalid"));
  }
};

// Connects one log to all three signals of T. Asking for the sinks also makes the storage of T, so
// the order of watch calls can decide the order of storages. The log is written to through the
// connection and must stay alive while T changes.
template <typename T>
void watch(Registry& r, SignalLog& log, std::string what) {
  log.what = std::move(what);
  // The word template is needed because the sink's type depends on T; without it the compiler
  // would read the < as a comparison.
  r.onConstruct<T>().template connect<&SignalLog::onConstruct>(log);
  r.onUpdate<T>().template connect<&SignalLog::onUpdate>(log);
  r.onDestroy<T>().template connect<&SignalLog::onDestroy>(log);
}

TEST(Entity, IndexAndVersionSplitAndRecycledIdsDiffer) {
  // The index fills the low 20 bits and the version the 12 above them: 0x123 shifted left by 20,
  // joined with 0xABCDE, gives 0x123ABCDE.
  const Entity e = makeEntity(0xABCDE, 0x123);
  EXPECT_EQ(toIntegral(e), 0x123ABCDEu);
  EXPECT_EQ(entityIndex(e), 0xABCDEu);
  EXPECT_EQ(entityVersion(e), 0x123u);

  Registry r;
  const Entity a = r.create();
  const Entity b = r.create();
  EXPECT_NE(a, b);
  r.destroy(a);
  EXPECT_FALSE(r.valid(a));
  EXPECT_TRUE(r.valid(b));
  const Entity c = r.create();
  // The released index is used again before a new one is opened, with the version one higher. That
  // difference is what makes the old id a invalid.
  EXPECT_EQ(entityIndex(c), entityIndex(a));
  EXPECT_EQ(entityVersion(c), entityVersion(a) + 1);
  EXPECT_NE(c, a);
  EXPECT_TRUE(r.valid(c));
  EXPECT_FALSE(r.valid(nullEntity));
  // An index beyond anything created must be answered with false, not read out of range.
  EXPECT_FALSE(r.valid(makeEntity(1000, 0)));
}

TEST(Entity, VersionWrapsWithinTwelveBits) {
  Registry r;
  Entity e = r.create();
  // The first id has version 0 and each round adds one, so 4095 rounds reach the largest value
  // that 12 bits hold.
  for (int i = 0; i < 4095; ++i) {
    r.destroy(e);
    e = r.create();
  }
  EXPECT_EQ(entityVersion(e), 4095u);
  // One more release takes the version from 4095 back to 0, and the carry must not spill into the
  // index bits. The wrapped id therefore equals the very first one handed out.
  r.destroy(e);
  const Entity wrapped = r.create();
  EXPECT_EQ(entityIndex(wrapped), 0u);
  EXPECT_EQ(entityVersion(wrapped), 0u);
  EXPECT_FALSE(r.valid(e));
}

TEST(Registry, LookupsNeverMakeStoragesButSinksAndViewsDo) {
  Registry r;
  const Entity e = r.create();
  // Questions about a type never stored are answered as "not held". Making a storage here would
  // change the storage order, which decides the order of destroy signals.
  EXPECT_FALSE(r.allOf<Position>(e));
  EXPECT_FALSE((r.anyOf<Position, Tag>(e)));
  EXPECT_EQ(r.tryGet<Position>(e), nullptr);
  EXPECT_EQ(r.remove<Position>(e), 0u);
  r.clear<Position>();
  EXPECT_EQ(r.findStorage<Position>(), nullptr);
  EXPECT_EQ(r.storage(typeId<Position>()), nullptr);
  EXPECT_EQ(r.storageCount(), 0u);

  // Asking for the sink is enough to make the storage, even though nothing is connected to it.
  r.onUpdate<Position>();
  EXPECT_NE(r.findStorage<Position>(), nullptr);
  EXPECT_EQ(r.storage(typeId<Position>()), r.findStorage<Position>());
  (void)r.view<Velocity>(exclude<Tag>);
  // Position came from the sink, Velocity and the excluded Tag from the view: an excluded type
  // gets a storage too.
  EXPECT_EQ(r.storageCount(), 3u);
  // Storages are numbered in the order they were made, so Velocity stands right after Position.
  EXPECT_EQ(r.storageAt(1).type(), typeId<Velocity>());
}

TEST(Registry, ComponentOperationsTellTheRightSignals) {
  Registry r;
  SignalLog log;
  watch<Position>(r, log, "pos");
  const Entity e = r.create();

  Position& p = r.emplace<Position>(e, 1.f, 2.f);
  EXPECT_EQ(p.x, 1.f);
  // The new value is built from the arguments, and this counts as an update, not as a destroy
  // followed by a construct.
  r.replace<Position>(e, 3.f, 4.f);
  EXPECT_EQ(r.get<Position>(e).x, 3.f);
  r.patch<Position>(e, [](Position&) {});  // nothing changed: still an update
  // Several functions run on the same value but give one update between them: y becomes 9 and x
  // goes from 3 to 4.
  r.patch<Position>(e, [](Position& v) { v.y = 9; }, [](Position& v) { v.x += 1; });
  EXPECT_EQ(r.get<Position>(e).x, 4.f);
  EXPECT_EQ(r.get<Position>(e).y, 9.f);
  // The entity holds a Position here, so this is told as an update. The same call after the
  // removal below is told as a construct.
  r.emplaceOrReplace<Position>(e, 7.f, 7.f);
  EXPECT_EQ(r.remove<Position>(e), 1u);
  // Nothing is left to remove: the result is 0 and no destroy is told.
  EXPECT_EQ(r.remove<Position>(e), 0u);
  r.emplaceOrReplace<Position>(e);
  r.erase<Position>(e);

  // The four updates are replace, the two patches and the first emplaceOrReplace. The last pair
  // comes from storing again and erasing.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"construct:pos:0", "update:pos:0", "update:pos:0", "update:pos:0",
                                                 "update:pos:0", "destroy:pos:0", "construct:pos:0",
                                                 "destroy:pos:0"}));
  EXPECT_FALSE(r.allOf<Position>(e));
}

TEST(Registry, GetOrEmplaceStoresOnlyWhenMissing) {
  Registry r;
  SignalLog positions;
  watch<Position>(r, positions, "pos");
  const Entity e = r.create();

  Position& added = r.getOrEmplace<Position>(e, 1.f, 2.f);
  EXPECT_EQ(added.x, 1.f);
  // Written through the returned reference, so the stored value differs from the arguments of both
  // calls and an overwrite by the second would show.
  added.y = 5.f;
  // Present: the stored value comes back unchanged and nothing is told.
  Position& kept = r.getOrEmplace<Position>(e, 8.f, 8.f);
  // The same address proves that the value was neither rebuilt nor moved.
  EXPECT_EQ(&kept, &added);
  EXPECT_EQ(kept.x, 1.f);
  EXPECT_EQ(kept.y, 5.f);
  EXPECT_EQ(positions.lines, std::vector<std::string>{"construct:pos:0"});

  SignalLog tags;
  watch<Tag>(r, tags, "tag");
  // For a tag there is no value to compare, so the single construct line is what shows that the
  // second call stored nothing.
  r.getOrEmplace<Tag>(e);
  r.getOrEmplace<Tag>(e);
  EXPECT_TRUE(r.allOf<Tag>(e));
  EXPECT_EQ(tags.lines, std::vector<std::string>{"construct:tag:0"});
}

TEST(RegistryDeathTest, GetOrEmplaceOnAnInvalidEntityEndsTheProcess) {
  Registry r;
  const Entity e = r.create();
  r.destroy(e);
  // The statement runs in a child process, and the text is matched against what that child writes
  // to its error output.
  EXPECT_DEATH(r.getOrEmplace<Position>(e), "getOrEmplace on an entity that is not valid");
}

TEST(Registry, TagTypesStoreNoValue) {
  Registry r;
  SignalLog log;
  watch<Tag>(r, log, "tag");
  const Entity e = r.create();
  r.emplace<Tag>(e);
  int calls = 0;
  // A tag has no value to hand over, so the function takes no argument. It still runs once, and
  // the update is still told.
  r.patch<Tag>(e, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(r.allOf<Tag>(e));
  StorageBase* s = r.storage(typeId<Tag>());
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->storesValues());
  EXPECT_TRUE(s->contains(e));
  // Null although the entity holds the tag: for types without values, ask contains(), because
  // value() cannot tell "held" from "not held".
  EXPECT_EQ(s->value(e), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"construct:tag:0", "update:tag:0"}));
}

TEST(Registry, GetTryGetAllOfAnyOfRespectVersions) {
  Registry r;
  const Entity a = r.create();
  const Entity b = r.create();
  r.emplace<Position>(a, 1.f, 1.f);
  r.emplace<Velocity>(a, 2.f, 2.f);
  r.emplace<Position>(b, 5.f, 5.f);

  auto [pos, vel] = r.get<Position, Velocity>(a);
  EXPECT_EQ(pos.x, 1.f);
  EXPECT_EQ(vel.dx, 2.f);
  EXPECT_TRUE((r.allOf<Position, Velocity>(a)));
  EXPECT_FALSE((r.allOf<Position, Velocity>(b)));
  EXPECT_TRUE((r.anyOf<Velocity, Tag>(a)));
  // b holds a Position, but neither of the two types asked for.
  EXPECT_FALSE((r.anyOf<Velocity, Tag>(b)));
  ASSERT_NE(r.tryGet<Position>(b), nullptr);
  EXPECT_EQ(r.tryGet<Position>(b)->x, 5.f);
  EXPECT_EQ(r.tryGet<Velocity>(b), nullptr);

  // A stale id whose index was reused sees nothing of the new entity.
  r.destroy(a);
  const Entity reused = r.create();
  // The checks below mean something only if the index really was reused, so the test stops here if
  // it was not.
  ASSERT_EQ(entityIndex(reused), entityIndex(a));
  r.emplace<Position>(reused, 8.f, 8.f);
  EXPECT_FALSE(r.allOf<Position>(a));
  EXPECT_EQ(r.tryGet<Position>(a), nullptr);
  EXPECT_TRUE(r.allOf<Position>(reused));
  const Registry& cr = r;
  EXPECT_EQ(cr.get<Position>(reused).x, 8.f);
}

TEST(Registry, ValuesKeepTheirAddressWhileOthersAreAdded) {
  Registry r;
  const Entity first = r.create();
  Name& name = r.emplace<Name>(first, std::string("first"));
  // Enough values to need several pages. A storage that moved its values when growing would leave
  // the reference taken above dangling.
  for (int i = 0; i < 5000; ++i) r.emplace<Name>(r.create(), std::to_string(i));
  EXPECT_EQ(&name, &r.get<Name>(first));
  EXPECT_EQ(name.text, "first");
}

TEST(Registry, RemovalSwapsTheLastElementIntoTheHole) {
  Registry r;
  std::vector<Entity> es;
  for (int i = 0; i < 4; ++i) {
    es.push_back(r.create());
    r.emplace<Name>(es.back(), "n" + std::to_string(i));
  }
  // The packed order is 0, 1, 2, 3. Removing 1 moves 3 into its place, which gives 0, 3, 2. The
  // values must move along with their entities, as the texts below check.
  r.remove<Name>(es[1]);
  const Storage<Name>& s = *r.findStorage<Name>();
  EXPECT_EQ(std::vector<Entity>(s.packed().begin(), s.packed().end()), (std::vector<Entity>{es[0], es[3], es[2]}));
  EXPECT_EQ(r.get<Name>(es[3]).text, "n3");
  EXPECT_EQ(r.get<Name>(es[2]).text, "n2");
  EXPECT_EQ(r.get<Name>(es[0]).text, "n0");
  // Walking a storage goes from the last packed element to the first.
  EXPECT_EQ(std::vector<Entity>(s.begin(), s.end()), (std::vector<Entity>{es[2], es[3], es[0]}));
}

TEST(Registry, DestroyRemovesFromEveryStorageNewestFirstThenReleases) {
  Registry r;
  SignalLog log;
  // Making the storages up front fixes their order as Position, Velocity, Tag. The entity later
  // receives them in another order, to show that the storages' order decides and not the entity's.
  r.storage<Position>();
  r.storage<Velocity>();
  r.storage<Tag>();
  r.onDestroy<Position>().connect<&SignalLog::onDestroy>(log);
  log.what = "";
  // Notes whether Position is still there when another component goes. A listener may rely on
  // components whose storages were made earlier.
  struct Named {
    SignalLog* log;
    std::string what;
    void onDestroy(Registry& reg, Entity e) {
      log->lines.push_back(what + (reg.allOf<Position>(e) ? "+pos" : "-pos"));
    }
  } vel{&log, "vel"}, tag{&log, "tag"};
  r.onDestroy<Velocity>().connect<&Named::onDestroy>(vel);
  r.onDestroy<Tag>().connect<&Named::onDestroy>(tag);

  const Entity e = r.create();
  r.emplace<Position>(e);
  r.emplace<Tag>(e);
  r.emplace<Velocity>(e);
  r.destroy(e);
  // Tag's storage was made last and goes first, and Position goes last, so both other listeners
  // still see it. The empty label accounts for the double colon.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"tag+pos", "vel+pos", "destroy::0"}));
  EXPECT_FALSE(r.valid(e));
  EXPECT_EQ(r.alive(), 0u);

  // Destroying an entity that is no longer valid does nothing.
  log.lines.clear();
  r.destroy(e);
  r.destroy(nullEntity);
  EXPECT_TRUE(log.lines.empty());
  const Entity next = r.create();
  // Version 1 comes from the one real destroy. Had the two calls without effect counted as well,
  // the version would be higher or the free slot damaged.
  EXPECT_EQ(entityVersion(next), 1u);
}

TEST(Registry, DestroyingARangeSignalsEveryStorageBeforeReleasingAny) {
  Registry r;
  std::vector<std::string> lines;
  // Counts at each signal how many entities of the batch are still valid. Its batch is a copy, so
  // it is not disturbed by what the test does to the original vector.
  struct Probe {
    std::vector<std::string>* lines;
    std::string what;
    std::vector<Entity> batch;
    void onDestroy(Registry& reg, Entity e) {
      int alive = 0;
      for (Entity b : batch) alive += reg.valid(b) ? 1 : 0;
      lines->push_back(what + std::to_string(entityIndex(e)) + "/alive" + std::to_string(alive));
    }
  };
  std::vector<Entity> es;
  for (int i = 0; i < 3; ++i) es.push_back(r.create());
  const Entity keep = r.create();
  Probe pos{&lines, "pos", es}, tag{&lines, "tag", es};
  r.onDestroy<Position>().connect<&Probe::onDestroy>(pos);
  r.onDestroy<Tag>().connect<&Probe::onDestroy>(tag);
  for (Entity e : es) {
    r.emplace<Position>(e);
    r.emplace<Tag>(e);
  }
  r.emplace<Tag>(keep);
  r.emplace<Position>(keep);

  // The range is the tag storage itself, emptied by the destruction.
  const StorageBase& tags = r.storage<Tag>();
  std::vector<Entity> batch;
  // Walking from the last element gives the batch as 2, 1, 0, with keep skipped at the front. The
  // signals below follow this batch order.
  for (Entity e : tags) {
    if (e != keep) batch.push_back(e);
  }
  r.destroy(batch.begin(), batch.end());
  // All lines say alive3: no entity is released until the last storage has told its destroys.
  // Within one storage the order is that of the batch.
  EXPECT_EQ(lines, (std::vector<std::string>{"tag2/alive3", "tag1/alive3", "tag0/alive3", "pos2/alive3",
                                             "pos1/alive3", "pos0/alive3"}));
  for (Entity e : es) EXPECT_FALSE(r.valid(e));
  EXPECT_TRUE(r.valid(keep));
  EXPECT_TRUE((r.allOf<Position, Tag>(keep)));

  // The storage walked by the destroy is a valid range too.
  r.emplace<Tag>(r.create());
  r.emplace<Tag>(r.create());
  lines.clear();
  // The range shrinks while its own entities are destroyed, so destroy cannot simply keep stepping
  // these iterators as it removes. The three entities are keep and the two just created.
  r.destroy(tags.begin(), tags.end());
  EXPECT_EQ(tags.size(), 0u);
  EXPECT_FALSE(r.valid(keep));
  EXPECT_EQ(r.alive(), 0u);
  EXPECT_EQ(lines.size(), 4u);  // three tags and one position
}

// In a large batch, a storage smaller than the batch is gone through by its
// own entities, but its components still go in batch order; a stale id of a
// batch entity's index, and a listener that gives a batch entity the
// component meanwhile, leave no component behind. An empty batch is nothing
// to do.
TEST(Registry, LargeBatchDestroyOfFewComponentsKeepsTheBatchOrder) {
  constexpr int kLarge = 300;
  Registry r;
  // Creates all entities before giving out components, so in the fresh registry the first batch
  // has the indices 0 to 299 in order.
  const auto make = [&r](int count) {
    std::vector<Entity> made;
    for (int i = 0; i < count; ++i) made.push_back(r.create());
    for (const Entity e : made) r.emplace<Position>(e);
    return made;
  };
  std::vector<Entity> batch = make(kLarge);
  const Entity keep = r.create();
  std::vector<std::string> lines;
  struct OrderProbe {
    std::vector<std::string>* lines;
    void onDestroy(Registry&, Entity e) { lines->push_back(std::to_string(entityIndex(e))); }
  } probe{&lines};
  r.onDestroy<Name>().connect<&OrderProbe::onDestroy>(probe);
  // Stored out of order on purpose. The packed order is 4, 1, 3 and a backward walk would give 3,
  // 1, 4, so neither can be mistaken for the batch order.
  for (const int i : {4, 1, 3}) r.emplace<Name>(batch[i]);
  r.emplace<Name>(keep);
  std::reverse(batch.begin(), batch.end());
  r.destroy(batch.begin(), batch.end());
  // The batch was reversed to run from 299 down to 0, hence 4, 3, 1.
  EXPECT_EQ(lines, (std::vector<std::string>{"4", "3", "1"}));
  EXPECT_TRUE(r.allOf<Name>(keep));
  EXPECT_EQ(r.storage<Name>().size(), 1u);
  EXPECT_EQ(r.storage<Position>().size(), 0u);

  // A stale id before the live one of the same index.
  const Entity stale = r.create();
  r.destroy(stale);
  const Entity reused = r.create();
  ASSERT_EQ(entityIndex(reused), entityIndex(stale));
  r.emplace<Name>(reused);
  std::vector<Entity> mixed = make(kLarge);
  // The stale id comes first: looking up by index alone would match it with the component of
  // reused. The live id behind it must still be destroyed in full.
  mixed.insert(mixed.begin(), {stale, reused});
  r.destroy(mixed.begin(), mixed.end());
  EXPECT_FALSE(r.valid(reused));
  EXPECT_EQ(r.storage<Name>().size(), 1u) << "only the kept one";
  EXPECT_EQ(r.storage<Position>().size(), 0u);

  // A listener that gives the next batch entity the component.
  const std::vector<Entity> chained = make(kLarge);
  r.emplace<Tag>(chained[0]);
  struct Giver {
    Entity next;
    void onDestroy(Registry& reg, Entity) {
      // The validity check keeps the listener from storing on a released entity. When the tag of
      // next itself goes, allOf is still true, because listeners run before the removal, so it is
      // not given a second time.
      if (reg.valid(next) && !reg.allOf<Tag>(next)) reg.emplace<Tag>(next);
    }
  } giver{chained[2]};
  r.onDestroy<Tag>().connect<&Giver::onDestroy>(giver);
  r.destroy(chained.begin(), chained.end());
  // chained[2] held no Tag when the destroy began. A list of holders gathered once at the start
  // would miss it and leave its tag behind on a released entity.
  EXPECT_EQ(r.storage<Tag>().size(), 0u);
  for (const Entity e : chained) EXPECT_FALSE(r.valid(e));

  const std::vector<Entity> none;
  // An empty range must leave everything as it was; begin equals end and no element may be read.
  r.destroy(none.begin(), none.end());
  EXPECT_TRUE(r.valid(keep));
}

TEST(Registry, ClearEmptiesStoragesNewestFirstFromTheirLastElement) {
  Registry r;
  SignalLog posLog, tagLog;
  std::vector<std::string> order;
  struct OrderProbe {
    std::vector<std::string>* order;
    std::string what;
    void onDestroy(Registry&, Entity e) { order->push_back(what + std::to_string(entityIndex(e))); }
  } pos{&order, "pos"}, tag{&order, "tag"};
  // Asking for this sink first makes Position's storage the older one, so clear() reaches it after
  // Tag.
  r.onDestroy<Position>().connect<&OrderProbe::onDestroy>(pos);
  r.onDestroy<Tag>().connect<&OrderProbe::onDestroy>(tag);
  std::vector<Entity> es;
  for (int i = 0; i < 3; ++i) {
    es.push_back(r.create());
    r.emplace<Position>(es.back());
  }
  r.emplace<Tag>(es[0]);
  r.emplace<Tag>(es[2]);
  r.clear();
  // Tag was filled 0, 2 and is emptied from its last element: 2, then 0. Position follows the same
  // way with 2, 1, 0.
  EXPECT_EQ(order, (std::vector<std::string>{"tag2", "tag0", "pos2", "pos1", "pos0"}));
  EXPECT_EQ(r.alive(), 0u);
  for (Entity e : es) EXPECT_FALSE(r.valid(e));
  // Usable again, with listeners kept.
  const Entity again = r.create();
  // Clearing releases the slots but keeps their versions. Starting again at 0 would make ids from
  // before the clear valid once more.
  EXPECT_EQ(entityVersion(again), 1u);
  r.emplace<Tag>(again);
  r.clear<Tag>();
  EXPECT_EQ(order.back(), "tag" + std::to_string(entityIndex(again)));
}

TEST(Registry, CreationSignalAndEntityOrder) {
  Registry r;
  std::vector<Entity> seen;
  struct Creations {
    std::vector<Entity>* seen;
    void onCreate(Registry& reg, Entity e) {
      // The entity is already valid when its creation is told, so a listener may give it
      // components straight away.
      EXPECT_TRUE(reg.valid(e));
      seen->push_back(e);
    }
  } probe{&seen};
  r.onCreate().connect<&Creations::onCreate>(probe);
  const Entity a = r.create();
  const Entity b = r.create();
  const Entity c = r.create();
  EXPECT_EQ(seen, (std::vector<Entity>{a, b, c}));
  r.destroy(a);
  const auto alive = r.entities();
  // Only living entities are listed, and c comes before b: callers cannot count on creation order.
  EXPECT_EQ(std::vector<Entity>(alive.begin(), alive.end()), (std::vector<Entity>{c, b}));
}

// Counts living objects through a shared int. Copying and moving both add one, since a moved-from
// object is still destroyed later. Assignment leaves the number of objects alone and so does not
// count.
struct Counter {
  explicit Counter(int* live) : live(live) { ++*live; }
  Counter(const Counter& o) : live(o.live) { ++*live; }
  Counter(Counter&& o) noexcept : live(o.live) { ++*live; }
  Counter& operator=(const Counter&) = default;
  Counter& operator=(Counter&&) = default;
  ~Counter() { --*live; }
  int* live;
};

TEST(Registry, ValuesAreDestroyedExactlyOnce) {
  // Declared outside the block because the destructors still write to it while the registry goes
  // away.
  int live = 0;
  {
    Registry r;
    std::vector<Entity> es;
    for (int i = 0; i < 10; ++i) {
      es.push_back(r.create());
      r.emplace<Counter>(es.back(), &live);
    }
    EXPECT_EQ(live, 10);
    r.remove<Counter>(es[3]);
    r.destroy(es[0]);
    EXPECT_EQ(live, 8);
    // Replacing may build a temporary, but whatever it builds it must also destroy, so the count
    // stays at 8.
    r.replace<Counter>(es[5], &live);
    EXPECT_EQ(live, 8);
  }
  // The eight values still stored are destroyed with the registry: a leak would leave a positive
  // count, a double destruction a negative one.
  EXPECT_EQ(live, 0);
}

TEST(View, WalksTheSmallestStorageFromLastToFirstAndSkipsOthers) {
  Registry r;
  std::vector<Entity> es;
  for (int i = 0; i < 6; ++i) es.push_back(r.create());
  for (int i = 0; i < 6; ++i) r.emplace<Position>(es[i], float(i), 0.f);
  // Velocity has four entities against six for Position, so it leads the walk. It is packed as 5,
  // 1, 3, 4 and is therefore visited as 4, 3, 1, 5.
  for (int i : {5, 1, 3, 4}) r.emplace<Velocity>(es[i], float(i), 0.f);
  r.emplace<Tag>(es[3]);

  // begin and end come from two separate views of the same storage, and must still compare as ends
  // of one range.
  std::vector<Entity> single(r.view<Velocity>().begin(), r.view<Velocity>().end());
  EXPECT_EQ(single, (std::vector<Entity>{es[4], es[3], es[1], es[5]}));

  std::vector<Entity> both;
  r.view<Position, Velocity>().each([&](Entity e, Position& p, Velocity& v) {
    EXPECT_EQ(p.x, v.dx);
    both.push_back(e);
  });
  EXPECT_EQ(both, (std::vector<Entity>{es[4], es[3], es[1], es[5]}));

  std::vector<Entity> excluded;
  for (Entity e : r.view<Position, Velocity>(exclude<Tag>)) excluded.push_back(e);
  EXPECT_EQ(excluded, (std::vector<Entity>{es[4], es[1], es[5]}));

  // Tag types give no value to each().
  int tagged = 0;
  // Tag has a single entity and leads, but only Position reaches the function. The one visit is
  // entity 3, whose x is 3.
  r.view<Tag, Position>().each([&](Position& p) {
    EXPECT_EQ(p.x, 3.f);
    ++tagged;
  });
  EXPECT_EQ(tagged, 1);
  auto view = r.view<Position, Velocity>(exclude<Tag>);
  EXPECT_TRUE(view.contains(es[1]));
  EXPECT_FALSE(view.contains(es[3]));
  EXPECT_FALSE(view.contains(es[0]));
  EXPECT_EQ(view.get<Velocity>(es[4]).dx, 4.f);
  // The hint is the size of the smallest storage, here 4. It is an upper bound: this view yields
  // three entities, since the excluded one is not taken off.
  EXPECT_EQ(view.sizeHint(), 4u);
}

TEST(View, EachOverStoragesInStepKeepsTheOrderFromTheLastElementToTheFirst) {
  // Pages of 1,024 values, and an odd count in the last one.
  for (const int count : {1, 2, 3, 1025, 2501}) {
    SCOPED_TRACE(count);
    Registry r;
    // Both storages are filled in the same order and x is the creation number, so the expected
    // result is a plain countdown. With 1025 values the second page holds just one, with 2501 the
    // third holds 453.
    for (int i = 0; i < count; ++i) {
      const Entity e = r.create();
      r.emplace<Position>(e, float(i), 0.f);
      r.emplace<Velocity>(e, float(i), 0.f);
    }
    std::vector<float> xs;
    r.view<Position, Velocity>().each([&](Position& p, Velocity& v) {
      EXPECT_EQ(p.x, v.dx);
      xs.push_back(p.x);
    });
    std::vector<float> ys;
    r.view<Position>().each([&](Position& p) { ys.push_back(p.x); });
    std::vector<float> want;
    for (int i = count - 1; i >= 0; --i) want.push_back(float(i));
    EXPECT_EQ(xs, want);
    EXPECT_EQ(ys, want);
  }
}

TEST(View, EachCrossesValuePagesFromTheLastElementToTheFirst) {
  Registry r;
  std::vector<Entity> es;
  // 2500 values fill two pages and 452 places of a third. Velocity goes to multiples of 3 and Tag
  // to multiples of 5, so the filters skip entities on all three pages.
  for (int i = 0; i < 2500; ++i) {
    es.push_back(r.create());
    r.emplace<Position>(es.back(), float(i), 0.f);
    if (i % 3 == 0) r.emplace<Velocity>(es.back());
    if (i % 5 == 0) r.emplace<Tag>(es.back());
  }
  struct Case {
    const char* name;
    std::function<void(std::vector<Entity>&, std::vector<float>&)> walk;
    // Tells from the creation number alone whether the walk should visit the entity, so the
    // expected list is built without asking the registry.
    std::function<bool(int)> expected;
  };
  const std::vector<Case> cases = {
      {"one type, values only",
       [&](std::vector<Entity>&, std::vector<float>& xs) { r.view<Position>().each([&](Position& p) { xs.push_back(p.x); }); },
       [](int) { return true; }},
      {"one type with entity",
       [&](std::vector<Entity>& seen, std::vector<float>& xs) {
         r.view<Position>().each([&](Entity e, Position& p) {
           seen.push_back(e);
           xs.push_back(p.x);
         });
       },
       [](int) { return true; }},
      {"one type excluding another",
       [&](std::vector<Entity>& seen, std::vector<float>& xs) {
         r.view<Position>(exclude<Tag>).each([&](Entity e, Position& p) {
           seen.push_back(e);
           xs.push_back(p.x);
         });
       },
       [](int i) { return i % 5 != 0; }},
      {"two types excluding a third",
       [&](std::vector<Entity>& seen, std::vector<float>& xs) {
         r.view<Position, Velocity>(exclude<Tag>).each([&](Entity e, Position& p, Velocity&) {
           seen.push_back(e);
           xs.push_back(p.x);
         });
       },
       [](int i) { return i % 3 == 0 && i % 5 != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entity> seen;
    std::vector<float> xs;
    c.walk(seen, xs);
    std::vector<Entity> wantEntities;
    std::vector<float> wantXs;
    // Counts down because walks go from last to first. That also fits the two-type case, where the
    // smaller Velocity leads: it was filled in the same rising order.
    for (int i = 2499; i >= 0; --i) {
      if (!c.expected(i)) continue;
      wantEntities.push_back(es[i]);
      wantXs.push_back(float(i));
    }
    EXPECT_EQ(xs, wantXs);
    if (!seen.empty()) {  // the values-only walk sees no entities
      EXPECT_EQ(seen, wantEntities);
    }
  }
}

// Two storages in step on some pages (filled together) and out of step on
// others (filled in other orders, holes from removals): each() pairs every
// entity with its own values whichever way a page is walked.
TEST(View, TwoTypeEachPairsEachEntityWithItsOwnValuesInAndOutOfStep) {
  Registry r;
  std::vector<Entity> es;
  for (int i = 0; i < 3000; ++i) es.push_back(r.create());
  // The first 2100 entities go into both storages together. After that Position is filled upwards
  // and Velocity downwards with multiples of 7 left out, so their later positions no longer match.
  for (int i = 0; i < 2100; ++i) {
    r.emplace<Position>(es[i], float(i), 0.f);
    r.emplace<Velocity>(es[i], float(i), 0.f);
  }
  for (int i = 2100; i < 3000; ++i) r.emplace<Position>(es[i], float(i), 0.f);
  for (int i = 2999; i >= 2100; --i) {
    if (i % 7 != 0) r.emplace<Velocity>(es[i], float(i), 0.f);
  }
  // Holes in the second page of one storage only.
  for (int i = 1200; i < 1300; i += 9) r.remove<Velocity>(es[i]);
  // Works out the answer with allOf, apart from any view. It is sorted because the walk order
  // depends on the packing; the walked lists are sorted before the comparison too.
  auto expected = [&] {
    std::vector<Entity> want;
    for (Entity e : es) {
      if (r.allOf<Position, Velocity>(e)) want.push_back(e);
    }
    std::sort(want.begin(), want.end());
    return want;
  };

  std::vector<Entity> seen;
  r.view<Position, Velocity>().each([&](Entity e, Position& p, Velocity& v) {
    seen.push_back(e);
    // The stored number equals the entity's index, so a value taken from a wrong position is
    // caught at once.
    EXPECT_EQ(p.x, float(entityIndex(e)));
    EXPECT_EQ(v.dx, float(entityIndex(e)));
  });
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected());

  int pairs = 0;
  r.view<Velocity, Position>().each([&](Velocity& v, Position& p) {
    ++pairs;
    EXPECT_EQ(v.dx, p.x);
  });
  EXPECT_EQ(pairs, int(expected().size()));

  // Removing the visited entity's component while walking.
  const std::vector<Entity> before = expected();
  std::vector<Entity> removed;
  r.view<Position, Velocity>().each([&](Entity e, Position&, Velocity&) {
    removed.push_back(e);
    // Allowed for the entity being visited: the hole is filled by the last element, which a
    // backward walk has already passed.
    r.remove<Position>(e);
  });
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, before);
  EXPECT_TRUE(expected().empty());
}

// The kept answer of inStepWith follows every change of either storage's
// packed entities: same entities in the same order, or not.
TEST(Storage, InStepAnswerFollowsInsertionsAndRemovals) {
  Registry r;
  std::vector<Entity> es;
  for (int i = 0; i < 6; ++i) es.push_back(r.create());
  auto& a = r.storage<Position>();
  auto& b = r.storage<Velocity>();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool inStep;
  };
  // The steps build on one another, so their order matters: each starts from what the one before
  // left behind. After "added to the other", both storages are packed as 0, 3, 2, 1.
  const std::vector<Step> steps = {
      {"both empty", [] {}, true},
      {"filled together",
       [&] {
         for (int i = 0; i < 4; ++i) {
           a.emplace(es[i]);
           b.emplace(es[i]);
         }
       },
       true},
      {"asked again", [] {}, true},
      {"removed from one", [&] { b.remove(es[1]); }, false},
      {"removed from the other: the same swap", [&] { a.remove(es[1]); }, true},
      {"added to one", [&] { b.emplace(es[1]); }, false},
      {"added to the other", [&] { a.emplace(es[1]); }, true},
      {"same entities, other order",
       [&] {
         a.emplace(es[4]);
         a.emplace(es[5]);
         b.emplace(es[5]);
         b.emplace(es[4]);
       },
       false},
      {"the differing pair removed from both", [&] {
         // Before this the storages end in 4, 5 and 5, 4. Taking 4 and then 5 out of both leaves
         // 0, 3, 2, 1 in each, so they are in step again without being refilled.
         for (auto* s : {static_cast<StorageBase*>(&a), static_cast<StorageBase*>(&b)}) {
           s->remove(es[4]);
           s->remove(es[5]);
         }
       },
       true},
      {"emptied", [&] { r.clear(); }, true},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(a.inStepWith(b), step.inStep) << step.what;
    EXPECT_EQ(b.inStepWith(a), step.inStep) << step.what;
    // Asked a third time with no change in between, so an answer remembered from the first call is
    // tested as well as a freshly computed one.
    EXPECT_EQ(a.inStepWith(b), step.inStep) << step.what << " (kept)";
  }
}

// Storages in step as a whole are walked without comparing pages; a change
// during the walk (the visited entity's component removed from the storage
// not walked) and a change between walks (the same entities reordered) must
// still pair every entity with its own values.
TEST(View, TwoTypeEachStaysPairedWhenStoragesLeaveStep) {
  Registry r;
  std::vector<Entity> es;
  for (int i = 0; i < 3000; ++i) {
    es.push_back(r.create());
    r.emplace<Position>(es.back(), float(i), 0.f);
    r.emplace<Velocity>(es.back(), float(i), 0.f);
  }
  // The rest tests leaving step, so it has to begin in step; otherwise the walk might take another
  // path from the start.
  ASSERT_TRUE(r.storage<Position>().inStepWith(r.storage<Velocity>()));
  int visited = 0;
  r.view<Position, Velocity>().each([&](Entity e, Position& p, Velocity& v) {
    ++visited;
    EXPECT_EQ(p.x, float(entityIndex(e)));
    EXPECT_EQ(v.dx, float(entityIndex(e)));
    // The first removal is entity 2997, whose place is taken by 2999, already visited. Positions
    // still ahead keep matching, while those behind no longer do.
    if (entityIndex(e) % 3 == 0) r.remove<Velocity>(e);
  });
  EXPECT_EQ(visited, 3000);

  // Back in the same entities, Velocity in another order.
  for (int i = 0; i < 3000; i += 3) r.emplace<Velocity>(es[i], float(i), 0.f);
  EXPECT_FALSE(r.storage<Position>().inStepWith(r.storage<Velocity>()));
  visited = 0;
  r.view<Position, Velocity>().each([&](Entity e, Position& p, Velocity& v) {
    ++visited;
    EXPECT_EQ(p.x, float(entityIndex(e)));
    EXPECT_EQ(v.dx, float(entityIndex(e)));
  });
  EXPECT_EQ(visited, 3000);
}

TEST(View, RemovingTheVisitedEntityWhileWalkingVisitsEveryOtherOnce) {
  Registry r;
  std::vector<Entity> es;
  for (int i = 0; i < 5; ++i) {
    es.push_back(r.create());
    r.emplace<Position>(es.back(), float(i), 0.f);
    r.emplace<Tag>(es.back());
  }
  std::vector<Entity> visited;
  for (Entity e : r.view<Tag, Position>()) {
    visited.push_back(e);
    r.remove<Tag>(e);
  }
  // Only completeness matters here, not order: sorted, the list must equal es, with no entity
  // missing or seen twice.
  std::sort(visited.begin(), visited.end());
  EXPECT_EQ(visited, es);
  EXPECT_TRUE(r.findStorage<Tag>()->empty());

  int seen = 0;
  r.view<Position>().each([&](Entity e, Position&) {
    ++seen;
    // Goes further than removing a component: the entity itself is released in the middle of the
    // walk, and the other four must still be visited.
    r.destroy(e);
  });
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(r.alive(), 0u);
}

TEST(Registry, TypeErasedStorageAccess) {
  Registry r;
  const Entity e = r.create();
  r.emplace<Position>(e, 1.f, 2.f);
  std::vector<std::string> lines;
  SignalLog log;
  // Connected after the emplace, so the log below begins with the update and has no construct
  // line.
  watch<Position>(r, log, "pos");

  StorageBase* s = r.storage(typeId<Position>());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->storesValues());
  EXPECT_TRUE(s->contains(e));
  auto* value = static_cast<Position*>(s->value(e));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->y, 2.f);
  s->patch(e, [](void* v) { static_cast<Position*>(v)->x = 10.f; });
  EXPECT_EQ(r.get<Position>(e).x, 10.f);
  // Calling an empty std::function throws. The log below holds a single update, so the failed
  // patch told nothing.
  EXPECT_THROW(s->patch(e, std::function<void(void*)>{}), std::bad_function_call);
  EXPECT_TRUE(s->remove(e));
  EXPECT_FALSE(s->remove(e));
  EXPECT_EQ(s->value(e), nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"update:pos:0", "destroy:pos:0"}));
}

TEST(Context, VariablesByTypeDestroyedNewestFirst) {
  std::vector<std::string> destroyed;
  struct Noisy {
    std::vector<std::string>* log;
    std::string name;
    Noisy(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    // Without copies the context has to build the variable in place; a copy would also log its
    // name a second time when destroyed.
    Noisy(const Noisy&) = delete;
    ~Noisy() { log->push_back(name); }
  };
  // A type of its own with the same behaviour: variables are found by type, so a second Noisy
  // would not be a second variable.
  struct Other : Noisy {
    using Noisy::Noisy;
  };
  struct Plain {
    int value = 0;
  };
  {
    Registry r;
    Context& ctx = r.ctx();
    EXPECT_EQ(ctx.find<Plain>(), nullptr);
    ctx.emplace<Noisy>(&destroyed, "first");
    ctx.emplace<Other>(&destroyed, "second");
    Plain& plain = ctx.emplace<Plain>(5);
    EXPECT_EQ(ctx.emplace<Plain>(9).value, 5);  // an existing variable is kept
    EXPECT_EQ(&ctx.get<Plain>(), &plain);
    ctx.insertOrAssign<Plain>(7);
    // Seen through the older reference, so the value was assigned to the existing object instead
    // of being stored anew.
    EXPECT_EQ(plain.value, 7);
    EXPECT_TRUE(ctx.erase<Plain>());
    EXPECT_FALSE(ctx.erase<Plain>());
    EXPECT_FALSE(ctx.contains<Plain>());
    EXPECT_EQ(ctx.get<Noisy>().name, "first");
    EXPECT_EQ(ctx.size(), 2u);
  }
  // Checked after the block, when the registry and its context are gone. Later variables go first,
  // so they may still use earlier ones while being destroyed.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first"}));
}

TEST(TypeId, StablePerTypeIgnoringQualifiers) {
  // Const and reference are dropped before the id is made, so a qualified type finds the same
  // storage.
  EXPECT_EQ(typeId<Position>(), typeId<const Position&>());
  EXPECT_NE(typeId<Position>(), typeId<Velocity>());
  EXPECT_EQ(typeId<Velocity>(), typeId<Velocity>());
}

TEST(Registry, HeldSignalsTellNothingAndHoldsNest) {
  Registry r;
  SignalLog log;
  watch<Position>(r, log, "pos");
  int created = 0;
  struct Counter {
    int* count;
    void on(Registry&, Entity) { ++*count; }
  } counter{&created};
  r.onCreate().connect<&Counter::on>(counter);
  const Entity kept = r.create();
  {
    SignalHold outer(r);
    {
      SignalHold inner(r);
      const Entity e = r.create();
      r.emplace<Position>(e);
      r.patch<Position>(e, [](Position& p) { p.x = 1; });
    }
    // The inner hold has ended, but the outer one still silences: signals come back when the last
    // hold goes.
    EXPECT_TRUE(r.signalsHeld());
    r.emplace<Position>(kept);
    r.remove<Position>(kept);
  }
  EXPECT_FALSE(r.signalsHeld());
  EXPECT_TRUE(log.lines.empty());
  // Only kept, created before the holds, was told. Creation is silenced like the component
  // signals.
  EXPECT_EQ(created, 1);
  r.emplace<Position>(kept);
  // What happened under the holds is not told afterwards; the list holds just the construct made
  // after them.
  EXPECT_EQ(log.lines, std::vector<std::string>{"construct:pos:" + std::to_string(entityIndex(kept))});
}

TEST(Registry, AHoldGivenAListKeepsTheUpdatesItSilencesInOrder) {
  Registry r;
  const Entity a = r.create();
  const Entity b = r.create();
  r.emplace<Position>(a);
  r.emplace<Tag>(b);
  std::vector<Registry::HeldUpdate> kept;
  {
    // The hold writes through this pointer, so the list is declared outside the block and outlives
    // it.
    SignalHold hold(r, &kept);
    r.patch<Position>(a, [](Position& p) { p.x = 1; });
    {
      SignalHold inner(r);  // keeps into the outer list
      r.patch<Tag>(b);
    }
    r.replace<Position>(a, 2.f, 2.f);
    r.emplace<Velocity>(b);  // constructs and removals are not kept
    r.remove<Velocity>(b);
  }
  r.patch<Position>(a, [](Position& p) { p.x = 3; });  // told, not kept
  // Three entries in the order of the calls. Position of a appears twice: repeated updates of one
  // component are not merged.
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].type, typeId<Position>());
  EXPECT_EQ(kept[0].entity, a);
  EXPECT_EQ(kept[1].type, typeId<Tag>());
  EXPECT_EQ(kept[1].entity, b);
  EXPECT_EQ(kept[2].type, typeId<Position>());
  {
    // A hold without a list, with no outer list to fall back on, silences the update and keeps no
    // record. The earlier list must not be written to any more.
    SignalHold plain(r);
    r.patch<Position>(a, [](Position& p) { p.x = 4; });
  }
  EXPECT_EQ(kept.size(), 3u);
}

// A held update replayed by the position it was held at: told when the
// entity still holds the component, wherever it stands now, and never for an
// entity that let it go (another entity may stand at the old position).
TEST(Registry, HeldUpdatesReplayedByTheirPositionReachTheEntitiesStillHoldingThem) {
  struct Case {
    const char* what;
    std::function<void(Registry&, Entity, Entity, Entity)> after;
    bool told;
  };
  const std::vector<Case> cases{
      {"unchanged", [](Registry&, Entity, Entity, Entity) {}, true},
      {"moved by removals", [](Registry& r, Entity a, Entity, Entity d) {
         // Packed as a, b, d. Removing a moves d to the front, and removing d then moves b there,
         // so b goes from position 1 to 0.
         r.remove<Position>(a);
         r.remove<Position>(d);
       }, true},
      {"removed, another in its place", [](Registry& r, Entity, Entity b, Entity) { r.remove<Position>(b); }, false},
      {"removed and stored again", [](Registry& r, Entity, Entity b, Entity) {
         // Removing b gives a, d, and storing it again puts it at position 2. It holds the
         // component once more, so the update is told.
         r.remove<Position>(b);
         r.emplace<Position>(b);
       }, true},
      {"entity destroyed", [](Registry& r, Entity, Entity b, Entity) { r.destroy(b); }, false},
      {"storage cleared", [](Registry& r, Entity, Entity, Entity) { r.clear<Position>(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry r;
    const Entity a = r.create();
    const Entity b = r.create();
    const Entity d = r.create();
    for (const Entity e : {a, b, d}) r.emplace<Position>(e);
    std::vector<Registry::HeldUpdate> kept;
    {
      SignalHold hold(r, &kept);
      r.patch<Position>(b, [](Position& p) { p.x = 1; });
    }
    ASSERT_EQ(kept.size(), 1u);
    // Positions count from 0, and b was the second of the three to be stored.
    EXPECT_EQ(kept[0].at, 1u);
    c.after(r, a, b, d);
    SignalLog log;
    // Connected after the changes were made, so the only line the log can get is the one from the
    // replay.
    watch<Position>(r, log, "p");
    const bool told = r.storage<Position>().notifyUpdateIfStored(kept[0].entity, kept[0].at);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(log.lines, c.told ? std::vector<std::string>{"update:p:" + std::to_string(entityIndex(b))}
                                : std::vector<std::string>{});
  }
}

TEST(Registry, SwappedContentsCarryEntitiesAndValuesButNotListeners) {
  Registry live;
  SignalLog log;
  watch<Position>(live, log, "pos");
  const Entity a = live.create();
  const Entity b = live.create();
  live.emplace<Position>(a, 1.f, 2.f);
  live.emplace<Tag>(b);
  // Index 2 is released with its version raised to 1. The check after the second swap uses this to
  // see that free slots travel along too.
  live.destroy(live.create());  // a released slot with a grown version
  log.lines.clear();

  Registry aside;
  aside.emplace<Name>(aside.create(Entity{7}), Name{"aside"});
  live.swapContents(aside);
  // The exchange itself is silent: nothing is told as constructed or destroyed, though all
  // entities and components change.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(live.alive(), 1u);
  EXPECT_TRUE(live.valid(Entity{7}));
  EXPECT_FALSE(live.valid(a));
  EXPECT_EQ(live.get<Name>(Entity{7}).text, "aside");
  // The storage itself stays in place, now empty, and the listeners connected to it stay with it.
  EXPECT_EQ(live.findStorage<Position>()->size(), 0u);
  EXPECT_TRUE(aside.valid(a) && aside.valid(b));
  EXPECT_EQ(aside.get<Position>(a).y, 2.f);
  EXPECT_TRUE(aside.allOf<Tag>(b));

  // Back again: the live registry's listeners hear its changes, the other's
  // storages have none.
  live.swapContents(aside);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(live.get<Position>(a).x, 1.f);
  EXPECT_FALSE(live.valid(Entity{7}));
  EXPECT_EQ(aside.get<Name>(Entity{7}).text, "aside");
  const Entity c = live.create();
  // The free slot came back with the contents: the new entity takes index 2 with version 1, and
  // does not open a new index.
  EXPECT_EQ(entityIndex(c), 2u);
  EXPECT_EQ(entityVersion(c), 1u);  // the released slot kept its version
  live.patch<Position>(a, [](Position& p) { p.x = 5; });
  EXPECT_EQ(log.lines, std::vector<std::string>{"update:pos:" + std::to_string(entityIndex(a))});
}

TEST(Registry, ViewsSeeSwappedContents) {
  Registry r;
  const Entity a = r.create();
  r.emplace<Position>(a);
  r.emplace<Velocity>(a);
  // Made before the swap and used again after it, so it must not hold on to anything the swap
  // moves elsewhere.
  auto view = r.view<Position, Velocity>();
  int seen = 0;
  for (Entity e : view) seen += e == a;
  EXPECT_EQ(seen, 1);
  Registry other;
  const Entity x = other.create(Entity{3});
  const Entity y = other.create(Entity{4});
  other.emplace<Position>(x);
  other.emplace<Position>(y);
  // Filled in the opposite order to Position, so the walked entities are sorted before the
  // comparison.
  other.emplace<Velocity>(y);
  other.emplace<Velocity>(x);
  r.swapContents(other);
  std::vector<Entity> walked;
  for (Entity e : view) walked.push_back(e);
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (std::vector<Entity>{x, y}));
}

TEST(Registry, ViewsOverStoragesInStepPairValuesRightAfterASwap) {
  Registry r;
  for (std::uint32_t i = 0; i < 2; ++i) {
    const Entity e = r.create();
    // Both values repeat the entity's index, so a pair put together from two different entities is
    // noticed.
    r.emplace<Position>(e, static_cast<float>(entityIndex(e)), 0.f);
    r.emplace<Velocity>(e, static_cast<float>(entityIndex(e)), 0.f);
  }
  auto view = r.view<Position, Velocity>();
  auto expectPaired = [&] {
    int walked = 0;
    view.each([&](Entity e, Position& p, Velocity& v) {
      EXPECT_EQ(p.x, static_cast<float>(entityIndex(e)));
      EXPECT_EQ(v.dx, static_cast<float>(entityIndex(e)));
      ++walked;
    });
    EXPECT_EQ(walked, 2);
  };
  expectPaired();  // the storages are in step, and the view keeps that answer
  // Storages of the same sizes and change counts, filled in other orders.
  Registry other;
  const Entity x = other.create(Entity{5});
  const Entity y = other.create(Entity{6});
  other.emplace<Position>(x, 5.f, 0.f);
  other.emplace<Position>(y, 6.f, 0.f);
  // Position holds 5, 6 and Velocity 6, 5. If the view trusted its earlier answer, entity 6 would
  // receive its own Position with the Velocity of 5.
  other.emplace<Velocity>(y, 6.f, 0.f);
  other.emplace<Velocity>(x, 5.f, 0.f);
  r.swapContents(other);
  expectPaired();
}

TEST(Registry, AdoptedComponentsAreToldOnceEverythingIsInPlace) {
  Registry live;
  std::vector<std::string> told;
  struct Observer {
    std::vector<std::string>* told;
    std::string what;
    void on(Registry& r, Entity e) {
      // Every adopted component is there when the first is told.
      told->push_back(what + ":" + std::to_string(entityIndex(e)) + (r.allOf<Position, Velocity>(e) ? ":both" : ""));
    }
  };
  Observer onPosition{&told, "pos"};
  Observer onVelocity{&told, "vel"};
  // Connecting Velocity first makes its storage the first one in live, which decides the order of
  // the signals checked below.
  live.onConstruct<Velocity>().connect<&Observer::on>(onVelocity);
  live.onConstruct<Position>().connect<&Observer::on>(onPosition);

  Registry read;
  const Entity a = read.create(Entity{4});
  const Entity b = read.create(Entity{9});
  // b is stored before a here, while Velocity gets a first. The two orders let the expected lines
  // show that each storage keeps its own.
  read.emplace<Position>(b, 9.f, 9.f);
  read.emplace<Position>(a, 4.f, 4.f);
  read.emplace<Velocity>(a);
  read.emplace<Velocity>(b);
  read.emplace<Name>(a, Name{"a"});

  // Not all of its entities exist here: nothing moves.
  EXPECT_EQ(live.create(a), a);
  EXPECT_FALSE(live.adoptComponents(read));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(read.get<Position>(b).x, 9.f);

  EXPECT_EQ(live.create(b), b);
  EXPECT_TRUE(live.adoptComponents(read));
  // Velocity's storage was made first here, so it is told first; each
  // storage in its stored order.
  EXPECT_EQ(told, (std::vector<std::string>{"vel:4:both", "vel:9:both", "pos:9:both", "pos:4:both"}));
  EXPECT_EQ(live.get<Position>(a).x, 4.f);
  // live had no storage for Name until now; the adoption brings the type in, listener or not.
  EXPECT_EQ(live.get<Name>(a).text, "a");
  EXPECT_EQ(read.findStorage<Position>()->size(), 0u);

  // A type that already holds components here refuses the adoption.
  Registry more;
  const Entity c = more.create(Entity{12});
  more.emplace<Position>(c);
  EXPECT_EQ(live.create(c), c);
  // c itself holds nothing in live, but the Position storage there is not empty. Refusal goes by
  // type, not by entity.
  EXPECT_FALSE(live.adoptComponents(more));
  EXPECT_FALSE(live.allOf<Position>(c));
}

using RegistryDeathTest = ::testing::Test;

TEST(RegistryDeathTest, ProgrammingFaultsEndTheProcessWithAMessage) {
  // In this style the child process runs the test from its beginning instead of continuing from a
  // bare fork, which matters when other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Registry r;
  const Entity e = r.create();
  r.emplace<Position>(e);
  // Each death statement runs in a child, so the registry here is unchanged by it and e still
  // holds its one Position for the lines that follow.
  EXPECT_DEATH(r.emplace<Position>(e), "already holds");
  EXPECT_DEATH(r.get<Velocity>(e), "never stored");
  EXPECT_DEATH(r.erase<Velocity>(e), "does not hold");
  // Done in the test's own process, so from here on e is stale and the next two calls meet an
  // entity that is gone.
  r.destroy(e);
  EXPECT_DEATH(r.emplace<Position>(e), "not valid");
  EXPECT_DEATH(r.replace<Position>(e, 1.f, 1.f), "does not hold");
}

}  // namespace
}  // namespace qor::ecs
