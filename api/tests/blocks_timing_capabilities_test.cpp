// Which timing properties a block reports: the component tests and their
// answers for dead and generated ids.
#include <gtest/gtest.h>

#include <string>

#include "api/tests/blocks_test_support.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/timing_components.h"

namespace qor::testing {
namespace {

// A table pairs each timing question of the facade with the component that makes its answer true.
// The tests walk that table, first on a live block before and after the component is added, then
// on a destroyed block, where an error is expected instead of false. A new capability needs one
// more row, and its own wording in the second test if its error text differs.
struct Capability {
  const char* name;
  QORResult<bool> (*ask)(QOR&, Block);
  void (*add)(ecs::Registry&, ecs::Entity);
};

// Gives the component types one common signature, so that an instance can be stored as a plain
// function pointer in the table.
template <typename Component>
void addComponent(ecs::Registry& registry, ecs::Entity entity) {
  registry.emplaceOrReplace<Component>(entity);
}

// The lambdas capture nothing and so convert to function pointers. Four questions are static and
// take the scene's entity service, while playback control is asked on the instance, which is why
// ask receives the QOR object.
const Capability kCapabilities[] = {
    {"duration",
     [](QOR& q, Block b) { return QOR::supportsDuration(servicesOf(q).get<entities::SceneEntitiesService>(), b); },
     &addComponent<designblocks::Duration>},
    {"time offset",
     [](QOR& q, Block b) { return QOR::supportsTimeOffset(servicesOf(q).get<entities::SceneEntitiesService>(), b); },
     &addComponent<designblocks::TimeOffset>},
    {"trim", [](QOR& q, Block b) { return QOR::supportsTrim(servicesOf(q).get<entities::SceneEntitiesService>(), b); },
     &addComponent<designblocks::Trim>},
    {"playback time",
     [](QOR& q, Block b) { return QOR::supportsPlaybackTime(servicesOf(q).get<entities::SceneEntitiesService>(), b); },
     &addComponent<designblocks::PlaybackTime>},
    {"playback control", [](QOR& q, Block b) { return q.supportsPlaybackControl(b); },
     &addComponent<designblocks::PlaybackControl>},
};

TEST_F(BlocksTest, TimingCapabilitiesFollowTheBlocksComponents) {
  for (const Capability& capability : kCapabilities) {
    // A colour fill block has none of them.
    const Block block = qor().createFill("color").value();
    // The fallback is the opposite of the expected answer here and two lines below, so an error
    // fails the test instead of passing as false or true.
    EXPECT_FALSE(capability.ask(qor(), block).valueOr(true)) << capability.name;
    capability.add(scene().registry, toEntity(block));
    EXPECT_TRUE(capability.ask(qor(), block).valueOr(false)) << capability.name;
  }
}

TEST_F(BlocksTest, TimingCapabilitiesRefuseDeadBlocks) {
  const Block block = newBlock();
  ASSERT_TRUE(qor().destroy(block).hasValue());
  for (const Capability& capability : kCapabilities) {
    const auto answer = capability.ask(qor(), block);
    ASSERT_FALSE(answer.hasValue()) << capability.name;
    // Playback control answers with a fixed sentence, while the other four name the block's id.
    const std::string expected = std::string(capability.name) == "playback control"
                                     ? "Block is not valid."
                                     : "Block " + std::to_string(block) + " is unknown.";
    EXPECT_EQ(errorText(answer.error()), expected) << capability.name;
  }
}

}  // namespace
}  // namespace qor::testing
