// The methods that make blocks stop where the scene's entity registry runs
// out of room, with an error instead of ending the process, and make
// nothing; once blocks are gone they make blocks again.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/tests/blocks_test_support.h"
#include "engine/serialize/block_budget.h"

namespace qor::testing {
namespace {

class BlocksCapacityTest : public BlocksTest {
 protected:
  // Bare entities until the registry has `room` left; the setting of the
  // blocks a scene may hold sets no limit, so the registry is the only one.
  void fillUntilRoomIs(std::size_t room) {
    settings().documents.maxBlocks = 0;
    ecs::Registry& registry = scene().registry;
    while (registry.room() > room) fillers_.push_back(registry.create());
    while (registry.room() < room && !fillers_.empty()) {
      registry.destroy(fillers_.back());
      fillers_.pop_back();
    }
    ASSERT_EQ(registry.room(), room);
  }

  std::optional<std::string> savedBlocks(const std::vector<Block>& blocks) {
    std::optional<std::string> text;
    qor().saveBlocksToString(
        blocks,
        [&](QORResult<std::string> saved) {
          if (saved.hasValue()) text = saved.value();
        },
        {}, {});
    return text;
  }

  std::vector<ecs::Entity> fillers_;
};

TEST_F(BlocksCapacityTest, MakingBlocksBeyondTheRoomIsRefusedAndMakesNothing) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block graphic = createBlockIn("//velmar.qor/graphic", page);
  const std::optional<std::string> pasted = savedBlocks({graphic});
  ASSERT_TRUE(pasted.has_value());
  const auto limit = static_cast<std::int64_t>(ecs::Registry::kCapacity - serialize::kEngineEntityReserve);

  // Every entity taken (before, making one more ended the process), and
  // only the reserve left: neither leaves room for a block.
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}, serialize::kEngineEntityReserve}) {
    fillUntilRoomIs(room);
    const struct {
      const char* what;
      std::function<QORResult<Block>()> make;
    } doors[] = {
        {"create", [&] { return qor().create("graphic"); }},
        {"create of a page", [&] { return qor().create("page"); }},
        {"createFill", [&] { return qor().createFill("color"); }},
        {"createShape", [&] { return qor().createShape("star"); }},
        {"duplicate", [&] { return qor().duplicate(graphic); }},
        {"group", [&] { return qor().group({graphic}); }},
    };
    for (const auto& door : doors) {
      const std::size_t alive = scene().registry.alive();
      const std::uint64_t changes = scene().registry.changeCount();
      auto made = door.make();
      ASSERT_FALSE(made.hasValue()) << door.what << " with room " << room;
      EXPECT_EQ(made.error().id(), "BLOCK.TOO_MANY_BLOCKS") << door.what;
      EXPECT_EQ(intParam(made.error(), "limit"), limit) << door.what;
      EXPECT_EQ(intParam(made.error(), "room"), 0) << door.what;
      EXPECT_NE(made.error().getMessage().find(std::to_string(limit)), std::string::npos) << made.error().getMessage();
      EXPECT_EQ(scene().registry.alive(), alive) << door.what;
      EXPECT_EQ(scene().registry.changeCount(), changes) << door.what << " changed the scene";
    }
    const std::size_t alive = scene().registry.alive();
    std::optional<QORResult<std::vector<Block>>> loaded;
    qor().loadBlocksFromString(*pasted, [&](QORResult<std::vector<Block>> blocks) { loaded = std::move(blocks); });
    ASSERT_TRUE(loaded.has_value());
    ASSERT_FALSE(loaded->hasValue()) << "paste with room " << room;
    EXPECT_EQ(loaded->error().id(), "BLOCK.TOO_MANY_BLOCKS");
    EXPECT_EQ(scene().registry.alive(), alive);
  }

  // With blocks' room again, each makes its blocks, the reserve kept.
  fillUntilRoomIs(serialize::kEngineEntityReserve + 8);
  auto made = qor().create("page");
  ASSERT_TRUE(made.hasValue()) << made.error().getMessage();
  auto copy = qor().duplicate(graphic);
  ASSERT_TRUE(copy.hasValue()) << copy.error().getMessage();
  EXPECT_GE(scene().registry.room(), serialize::kEngineEntityReserve);
}

}  // namespace
}  // namespace qor::testing
