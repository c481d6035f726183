#include "engine/serialize/aside_reading.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qor::editor {
namespace {

using ecs::Entity;
using ecs::Registry;

struct Value {
  int n = 0;
};
struct Label {
  std::string text;
};

// Every construct, update and destroy of Value, as "+index", "~index" and
// "-index".
struct Heard {
  std::vector<std::string> lines;
  void constructed(Registry&, Entity e) { lines.push_back("+" + std::to_string(ecs::entityIndex(e))); }
  void destroyed(Registry&, Entity e) { lines.push_back("-" + std::to_string(ecs::entityIndex(e))); }
  void updated(Registry&, Entity e) { lines.push_back("~" + std::to_string(ecs::entityIndex(e))); }
  void listen(Registry& r) {
    r.onConstruct<Value>().connect<&Heard::constructed>(*this);
    r.onUpdate<Value>().connect<&Heard::updated>(*this);
    r.onDestroy<Value>().connect<&Heard::destroyed>(*this);
  }
};

struct AsideReadingTest : ::testing::Test {
  AsideReadingTest() {
    heard.listen(registry);
    oldA = registry.create();
    oldB = registry.create();
    registry.emplace<Value>(oldA, 1);
    registry.emplace<Value>(oldB, 2);
    heard.lines.clear();
  }
  Registry registry;
  Heard heard;
  Entity oldA{}, oldB{};
};

TEST_F(AsideReadingTest, AFailedReadingLeavesTheRegistryAsItWasAndTellsNothing) {
  {
    AsideReading reading(registry);
    // The reading sees an empty registry and may take the old ids.
    EXPECT_EQ(registry.alive(), 0u);
    EXPECT_EQ(registry.create(oldA), oldA);
    registry.emplace<Value>(oldA, 10);
    registry.patch<Value>(oldA, [](Value& v) { ++v.n; });
    registry.emplace<Label>(oldA, Label{"read"});
    reading.end();
    EXPECT_EQ(registry.get<Value>(oldA).n, 1);
  }
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_EQ(registry.alive(), 2u);
  EXPECT_EQ(registry.get<Value>(oldB).n, 2);
  EXPECT_FALSE(registry.allOf<Label>(oldA));
  // Listeners hear the registry again.
  registry.patch<Value>(oldB, [](Value& v) { v.n = 3; });
  registry.remove<Value>(oldB);
  const std::string b = std::to_string(ecs::entityIndex(oldB));
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"~" + b, "-" + b}));
}

TEST_F(AsideReadingTest, AnEndedReadingMovesInUnderItsIdsOnceTheOldContentsAreGone) {
  AsideReading reading(registry);
  const Entity doc0 = registry.create(Entity{0});
  const Entity doc5 = registry.create(Entity{5});
  const Entity extra = registry.create();  // made by a reader, not named by the document
  registry.emplace<Value>(doc5, 49);
  registry.emplace<Value>(doc0, 0);
  registry.patch<Value>(doc5, [](Value& v) { ++v.n; });
  registry.emplace<Value>(extra, 7);
  registry.patch<Value>(extra, [](Value& v) { ++v.n; });
  registry.remove<Value>(extra);  // an update of a component that is gone by the end
  registry.emplace<Label>(extra, Label{"extra"});
  registry.patch<Value>(doc0, [](Value& v) { v.n = 0; });
  reading.end();
  registry.clear();
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"-" + std::to_string(ecs::entityIndex(oldB)),
                                                   "-" + std::to_string(ecs::entityIndex(oldA))}));
  heard.lines.clear();

  const std::vector<Entity> order{doc0, doc5};
  ASSERT_TRUE(reading.moveIn(order));
  EXPECT_TRUE(registry.valid(doc0) && registry.valid(doc5) && registry.valid(extra));
  EXPECT_EQ(registry.get<Value>(doc5).n, 50);
  EXPECT_EQ(registry.get<Label>(extra).text, "extra");
  // Told in the order they were stored, then the updates in the order they
  // were made.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"+5", "+0", "~5", "~0"}));
  // The document's entities were made first, in its order, as reading them
  // into the emptied registry would have.
  EXPECT_EQ(registry.entities()[0], doc0);
  EXPECT_EQ(registry.entities()[1], doc5);
}

TEST_F(AsideReadingTest, AnIdTakenBeforeTheMoveRefusesItAndUndoesWhatItMade) {
  AsideReading reading(registry);
  const Entity doc3 = registry.create(Entity{3});
  const Entity doc4 = registry.create(Entity{4});
  registry.emplace<Value>(doc3, 3);
  registry.emplace<Value>(doc4, 4);
  registry.patch<Value>(doc3, [](Value& v) { ++v.n; });
  reading.end();
  registry.clear();
  const Entity taken = registry.create(Entity{4});
  ASSERT_EQ(taken, doc4);
  heard.lines.clear();
  const std::vector<Entity> order{doc3, doc4};
  EXPECT_FALSE(reading.moveIn(order));
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_FALSE(registry.valid(doc3));
  EXPECT_EQ(registry.alive(), 1u);
  EXPECT_FALSE(registry.allOf<Value>(taken));
}

}  // namespace
}  // namespace qor::editor
