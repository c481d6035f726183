#include "engine/serialize/block_references.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/serialize/tests/serializer_fixture.h"

namespace qor::editor::testing {
namespace {

// Notes the block and the type object its fix-up ran on.
struct FixUpLog {
  std::vector<std::pair<Entity, const db::IDesignBlock*>> calls;
};

class LoggingBlock final : public db::DesignBlock<LoggingBlock, TestPageProps> {
 public:
  explicit LoggingBlock(FixUpLog& log) : log_(log) {}
  void postDeserialize(core::ServiceRegistry&, Entity e) const override { log_.calls.emplace_back(e, this); }

 private:
  FixUpLog& log_;
};

struct PostDeserializeTest : SerializerFixture {
  FixUpLog log;
  std::vector<std::string> keys;

  PostDeserializeTest() {
    // More types than a run of look-ups could keep at hand, with keys of one
    // length and one prefix.
    for (int i = 0; i < 7; ++i) {
      keys.push_back("//velmar.qor/test/kind" + std::to_string(i));
      types->add(keys.back(), std::make_unique<LoggingBlock>(log));
    }
  }
};

// The fix-ups run once per block, in the order given, each with the type
// object registered under the block's own key: the same calls as looking
// every key up in the registry. The orders mix runs of one type with
// alternations of up to all seven.
TEST_F(PostDeserializeTest, EveryBlockGetsTheFixUpOfItsOwnType) {
  for (const std::uint32_t seed : {1u, 2u, 3u, 17u, 2024u, 90210u}) {
    std::mt19937 random(seed);
    const std::size_t kinds = 1 + random() % keys.size();
    std::vector<Entity> order;
    std::vector<std::pair<Entity, const db::IDesignBlock*>> expected;
    while (order.size() < 300) {
      const std::string& key = keys[random() % kinds];
      const std::size_t run = 1 + random() % 4;
      for (std::size_t i = 0; i < run; ++i) {
        const Entity e = create(key);
        order.push_back(e);
        expected.emplace_back(e, types->tryGet(key));
      }
    }
    // A block already gone is passed over.
    const Entity gone = create(keys[0]);
    reg().destroy(gone);
    order.insert(order.begin() + 5, gone);
    log.calls.clear();
    sceneio::runPostDeserialize(services, order);
    EXPECT_EQ(log.calls, expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace qor::editor::testing
