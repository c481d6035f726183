// The registry's change count: every change of entities or components moves
// it, told or held; looking, and clearing what is empty, does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ecs/registry.h"

namespace qor::ecs {
namespace {

struct CountedValue {
  int value = 0;
};
struct CountedTag {};

// One row of the table: prepare brings the registry into the state that change needs, and name
// tells a failing row apart in the output.
struct ChangeCase {
  std::string name;
  // Prepares the registry (not counted), then makes the change.
  std::function<void(Registry&, Entity)> prepare;
  std::function<void(Registry&, Entity)> change;
};

TEST(RegistryChangeCount, EveryKindOfChangeMovesTheCount) {
  const auto nothing = [](Registry&, Entity) {};
  const auto withValue = [](Registry& r, Entity e) { r.emplace<CountedValue>(e); };
  const std::vector<ChangeCase> cases = {
      {"create", nothing, [](Registry& r, Entity) { r.create(); }},
      {"create with a hint", nothing, [](Registry& r, Entity) { r.create(makeEntity(40, 0)); }},
      {"destroy", nothing, [](Registry& r, Entity e) { r.destroy(e); }},
      {"destroy a batch", nothing, [](Registry& r, Entity e) { r.destroyBatch(std::vector<Entity>{e}); }},
      {"emplace", nothing, [](Registry& r, Entity e) { r.emplace<CountedValue>(e); }},
      {"emplace a tag", nothing, [](Registry& r, Entity e) { r.emplace<CountedTag>(e); }},
      {"replace", withValue, [](Registry& r, Entity e) { r.replace<CountedValue>(e, CountedValue{2}); }},
      {"emplace or replace", withValue, [](Registry& r, Entity e) { r.emplaceOrReplace<CountedValue>(e, CountedValue{3}); }},
      {"patch that changes nothing", withValue, [](Registry& r, Entity e) { r.patch<CountedValue>(e); }},
      {"remove", withValue, [](Registry& r, Entity e) { r.remove<CountedValue>(e); }},
      {"clear", withValue, [](Registry& r, Entity) { r.clear<CountedValue>(); }},
      {"clear everything", withValue, [](Registry& r, Entity) { r.clear(); }},
      {"patch while signals are held", withValue,
       [](Registry& r, Entity e) {
         // The hold lasts until the lambda returns, so the patch runs while signals are silenced.
         // The count has to move all the same.
         const SignalHold hold(r);
         r.patch<CountedValue>(e, [](CountedValue& v) { v.value = 5; });
       }},
      {"emplace while signals are held", nothing,
       [](Registry& r, Entity e) {
         const SignalHold hold(r);
         r.emplace<CountedTag>(e);
       }},
  };
  for (const ChangeCase& c : cases) {
    // A fresh registry for each row keeps one case from influencing the next. The entity and the
    // preparation come before the count is read, so what moves it afterwards is the change alone.
    Registry registry;
    const Entity entity = registry.create();
    c.prepare(registry, entity);
    const std::uint64_t before = registry.changeCount();
    c.change(registry, entity);
    // Greater, not one more: a single call such as clear() may count several steps, and the exact
    // number is left open.
    EXPECT_GT(registry.changeCount(), before) << c.name;
  }
}

TEST(RegistryChangeCount, LookingAndEmptyClearsLeaveTheCount) {
  Registry registry;
  const Entity entity = registry.create();
  registry.emplace<CountedValue>(entity, 1);
  const std::uint64_t before = registry.changeCount();
  EXPECT_EQ(registry.get<CountedValue>(entity).value, 1);
  EXPECT_TRUE(registry.allOf<CountedValue>(entity));
  EXPECT_FALSE(registry.anyOf<CountedTag>(entity));
  for (const Entity e : registry.view<CountedValue>()) EXPECT_EQ(e, entity);
  // No CountedTag was ever stored, so this clear and the remove after it have nothing to take
  // away.
  registry.clear<CountedTag>();
  EXPECT_EQ(registry.remove<CountedTag>(entity), 0u);
  // Index 77 was never created here, so the destroy finds no valid entity and must not count.
  registry.destroy(makeEntity(77, 0));
  EXPECT_EQ(registry.changeCount(), before);
}

TEST(RegistryChangeCount, ExchangingContentsMovesBothCounts) {
  Registry a;
  Registry b;
  a.emplace<CountedValue>(a.create(), 1);
  const std::uint64_t beforeA = a.changeCount();
  const std::uint64_t beforeB = b.changeCount();
  // b was empty and untouched until now. Its count has to move too, because its contents are
  // replaced just as those of a are.
  a.swapContents(b);
  EXPECT_GT(a.changeCount(), beforeA);
  EXPECT_GT(b.changeCount(), beforeB);

  Registry target;
  const Entity entity = target.create();
  Registry from;
  // Both registries are new and give out the same first id, so the entity made by target is also
  // valid in from. Adoption needs the entities to exist on both sides.
  from.create();
  from.emplace<CountedValue>(entity, 4);
  const std::uint64_t beforeAdopt = target.changeCount();
  ASSERT_TRUE(target.adoptComponents(from));
  EXPECT_GT(target.changeCount(), beforeAdopt);
}

}  // namespace
}  // namespace qor::ecs
