// The playback times a restoration gives back: each block made while it
// runs takes the time of the block of its UUID that went (of its own
// entity first, else of another), and nothing else is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entities/entities_service.h"
#include "engine/history/heard_playback_times.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/playback_components.h"

namespace qor::editor {
namespace {

namespace db = designblocks;

ecs::Entity timedBlock(ecs::Registry& registry, const std::string& uuid, double time, ecs::Entity id = ecs::nullEntity) {
  const ecs::Entity block = id == ecs::nullEntity ? registry.create() : registry.create(id);
  registry.emplace<db::UUID>(block, db::UUID{uuid});
  registry.emplace<db::PlaybackTime>(block, db::PlaybackTime{time});
  return block;
}

struct Case {
  const char* name;
  // The UUID the block made again under the removed block's entity holds,
  // and the one a block made under a new entity holds ("" for none made).
  const char* sameEntity;
  const char* newEntity;
  double sameEntityTime;
  double newEntityTime;
  // The time the records give the blocks made.
  double readTime = 0.0;
};

TEST(HeardPlaybackTimes, BlocksMadeAgainTakeTheTimesOfTheirUuidsAndNoOtherIsWritten) {
  const Case cases[] = {
      {"made again under its entity", "a", "", 2.5, 0.0},
      {"made again under another entity", "", "a", 0.0, 2.5},
      {"its entity made again with another UUID", "c", "", 0.0, 0.0},
      {"another block made again with the UUID", "b", "a", 1.5, 2.5},
      {"made again at the time it had", "a", "", 2.5, 0.0, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entities::SceneEntitiesService scene;
    auto& registry = scene.registry;
    const ecs::Entity removed = timedBlock(registry, "a", 2.5);
    const ecs::Entity other = timedBlock(registry, "b", 1.5);
    const ecs::Entity stays = timedBlock(registry, "s", 4.0);
    std::vector<ecs::Entity> updated;
    auto listening = registry.onUpdate<db::PlaybackTime>().connectCallable(
        [&](ecs::Registry&, ecs::Entity e) { updated.push_back(e); });
    HeardPlaybackTimes heard(scene);
    ASSERT_TRUE(heard.hearsAll());
    // The restoration: two blocks go, announced, and come back as a
    // document's records give them (at time 0).
    for (const ecs::Entity e : {removed, other}) {
      scene.getEntityDestroyedSignal().publish(entities::EntityDestroyedEvent{e});
      registry.destroy(e);
    }
    const ecs::Entity again =
        *c.sameEntity != '\0' ? timedBlock(registry, c.sameEntity, c.readTime, removed) : ecs::nullEntity;
    const ecs::Entity moved = *c.newEntity != '\0' ? timedBlock(registry, c.newEntity, c.readTime) : ecs::nullEntity;
    heard.putBack();
    if (again != ecs::nullEntity) {
      EXPECT_EQ(registry.get<db::PlaybackTime>(again).value, c.sameEntityTime);
    }
    if (moved != ecs::nullEntity) {
      EXPECT_EQ(registry.get<db::PlaybackTime>(moved).value, c.newEntityTime);
    }
    EXPECT_EQ(registry.get<db::PlaybackTime>(stays).value, 4.0);
    // Only a time that differs is written.
    for (const ecs::Entity e : updated) {
      EXPECT_NE(e, stays) << "a block left alone was written";
      EXPECT_NE(registry.get<db::PlaybackTime>(e).value, c.readTime) << "a block was written its own time";
    }
    listening.release();
  }
}

TEST(HeardPlaybackTimes, NothingIsHeardOnceTheTimesAreBack) {
  entities::SceneEntitiesService scene;
  auto& registry = scene.registry;
  const ecs::Entity block = timedBlock(registry, "a", 3.0);
  HeardPlaybackTimes heard(scene);
  heard.putBack();
  scene.getEntityDestroyedSignal().publish(entities::EntityDestroyedEvent{block});
  registry.destroy(block);
  const ecs::Entity again = timedBlock(registry, "a", 0.0, block);
  heard.putBack();
  EXPECT_EQ(registry.get<db::PlaybackTime>(again).value, 0.0);
}

// While the registry's signals are held the entities it makes are not
// told: the restoration has to read every block's time.
TEST(HeardPlaybackTimes, HeldSignalsAreNotHeardAll) {
  entities::SceneEntitiesService scene;
  EXPECT_TRUE(HeardPlaybackTimes(scene).hearsAll());
  const ecs::SignalHold hold(scene.registry);
  EXPECT_FALSE(HeardPlaybackTimes(scene).hearsAll());
}

}  // namespace
}  // namespace qor::editor
