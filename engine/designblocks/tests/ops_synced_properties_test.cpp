/*
 * Tests how a property change on one block is copied to its partners. A setter records the change
 * as a callable under its key in DirtySyncProperties, and the sync system later replays that
 * callable on matching blocks and removes the record. Whether two blocks match depends on their
 * keys, switches, types, scenes, parents and group ids. The fixture's setLevel plays the part of a
 * real setter, so a replay runs through the same code that records changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

using DesignBlockUtils::findSyncSource;
using DesignBlockUtils::hasSyncReceiver;
using DesignBlockUtils::markSyncedPropertyDirty;

// A property of the test blocks.
struct Level {
  // Zero doubles as "not reached by a replay" in the tests, so the values they send are nonzero.
  float value = 0.0f;
};

class SyncedPropertiesTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  ecs::Entity scene = ecs::nullEntity;

  SyncedPropertiesTest() {
    scene = r().create();
    r().emplace<scene::SceneTag>(scene);
  }

  ecs::Registry& r() { return s.registry(); }

  // Builds a block by hand. With a parent it gets no scene reference of its own, so its scene has
  // to be found by walking up; without one it refers to the fixture's scene directly.
  ecs::Entity block(const std::string& type, SyncedProperties sync, ecs::Entity parent = ecs::nullEntity) {
    const ecs::Entity e = r().create();
    r().emplace<DesignBlockType>(e, DesignBlockType{type});
    r().emplace<SyncedProperties>(e, std::move(sync));
    r().emplace<Level>(e);
    if (parent != ecs::nullEntity) {
      r().emplace<scene::Parent>(e, scene::Parent{parent});
    } else {
      r().emplace<scene::SceneRef>(e, scene::SceneRef{scene});
    }
    return e;
  }

  // Makes a block both a source and a receiver for the key, the setup in which changes could
  // bounce back. The other rules keep their defaults, which include the same type and the same
  // scene.
  static SyncedProperties both(const std::string& key) {
    SyncedProperties sync;
    sync.outgoing = {key};
    sync.incoming = {key};
    return sync;
  }

  // What a property setter does: writes the value and records the change.
  void setLevel(ecs::Entity e, float value) {
    // Stores the value before recording, so the source is up to date whether or not a replay
    // follows.
    r().patch<Level>(e, [&](Level& l) { l.value = value; });
    // The callable runs later, inside the system, so it captures the value by copy. It calls
    // setLevel on the target, which would record a change there as well; the system has to keep
    // that from starting a new round.
    markSyncedPropertyDirty(*s.scene, e, "level", [this, value](core::ServiceRegistry&, ecs::Entity target) {
      setLevel(target, value);
    });
  }

  // Uses a new system object for each run, so anything carried from one run to the next must be in
  // the registry.
  void runSystem() { PropertySyncSystem().update(s.services); }
  float level(ecs::Entity e) { return r().get<Level>(e).value; }
};

TEST_F(SyncedPropertiesTest, RecordsOnlyEnabledOutgoingKeysAndKeepsTheLatestCallable) {
  SyncedProperties sync = both("level");
  const ecs::Entity a = block("t", sync);
  int which = 0;
  markSyncedPropertyDirty(*s.scene, a, "other", [&](core::ServiceRegistry&, ecs::Entity) { which = -1; });
  // A key that is not outgoing does not even create the component, so its presence means there is
  // something to replay.
  EXPECT_FALSE(r().allOf<DirtySyncProperties>(a));
  markSyncedPropertyDirty(*s.scene, a, "level", [&](core::ServiceRegistry&, ecs::Entity) { which = 1; });
  markSyncedPropertyDirty(*s.scene, a, "level", [&](core::ServiceRegistry&, ecs::Entity) { which = 2; });
  ASSERT_EQ(r().get<DirtySyncProperties>(a).changes.size(), 1u);
  // Calls the stored callable directly, without the system, to show that the second record
  // replaced the first.
  r().get<DirtySyncProperties>(a).changes.at("level")(s.services, a);
  EXPECT_EQ(which, 2);

  // The first block received its own copy of the settings, so this change affects just the block
  // created next.
  sync.enabled = false;
  const ecs::Entity disabled = block("t", sync);
  markSyncedPropertyDirty(*s.scene, disabled, "level", [](core::ServiceRegistry&, ecs::Entity) {});
  EXPECT_FALSE(r().allOf<DirtySyncProperties>(disabled));
  // A null entity must be ignored. There is nothing to read back, so the test is that the call
  // returns.
  markSyncedPropertyDirty(*s.scene, ecs::nullEntity, "level", [](core::ServiceRegistry&, ecs::Entity) {});
}

// Walks through the matching rules one at a time on a single pair. The blocks start with different
// types, and the type rule is on by default, so at first neither finds the other.
TEST_F(SyncedPropertiesTest, PartnerRules) {
  SyncedProperties out;
  out.outgoing = {"level"};
  SyncedProperties in;
  in.incoming = {"level"};
  const ecs::Entity source = block("a", out);
  const ecs::Entity receiver = block("b", in);
  EXPECT_FALSE(hasSyncReceiver(*s.scene, source, {"level"}));
  EXPECT_EQ(findSyncSource(*s.scene, receiver, "level"), ecs::nullEntity);

  r().patch<SyncedProperties>(receiver, [](SyncedProperties& p) { p.sameBlockTypeOnly = false; });
  r().patch<SyncedProperties>(source, [](SyncedProperties& p) { p.sameBlockTypeOnly = false; });
  // One matching key from the list is enough; the unknown "x" does no harm.
  EXPECT_TRUE(hasSyncReceiver(*s.scene, source, {"x", "level"}));
  EXPECT_FALSE(hasSyncReceiver(*s.scene, source, {"x"}));
  EXPECT_EQ(findSyncSource(*s.scene, receiver, "level"), source);

  // The receiver's own switch does not hide it; a disabled source is ignored.
  r().patch<SyncedProperties>(receiver, [](SyncedProperties& p) { p.enabled = false; });
  EXPECT_TRUE(hasSyncReceiver(*s.scene, source, {"level"}));
  r().patch<SyncedProperties>(receiver, [](SyncedProperties& p) { p.enabled = true; });
  r().patch<SyncedProperties>(source, [](SyncedProperties& p) { p.enabled = false; });
  EXPECT_EQ(findSyncSource(*s.scene, receiver, "level"), ecs::nullEntity);
  r().patch<SyncedProperties>(source, [](SyncedProperties& p) { p.enabled = true; });

  // Group ids and parents.
  r().patch<SyncedProperties>(source, [](SyncedProperties& p) { p.sameGroupIdOnly = true; p.groupId = 4; });
  r().patch<SyncedProperties>(receiver, [](SyncedProperties& p) { p.sameGroupIdOnly = true; p.groupId = 5; });
  EXPECT_FALSE(hasSyncReceiver(*s.scene, source, {"level"}));
  // The group ids now agree, which leaves the parent rule as the sole reason for the refusal. Two
  // blocks without parents do not count as having the same parent.
  r().patch<SyncedProperties>(receiver, [](SyncedProperties& p) { p.groupId = 4; p.sameParentOnly = true; });
  EXPECT_FALSE(hasSyncReceiver(*s.scene, source, {"level"}));  // neither has a parent
}

TEST_F(SyncedPropertiesTest, BlocksOutsideEveryScene) {
  SyncedProperties out;
  out.outgoing = {"level"};
  out.sameBlockTypeOnly = false;
  SyncedProperties in;
  in.incoming = {"level"};
  in.sameBlockTypeOnly = false;
  in.sameSceneOnly = false;
  const ecs::Entity loose = r().create();
  r().emplace<SyncedProperties>(loose, out);
  block("t", in);
  // The receiver has dropped the scene rule but the source still has it, and a source outside any
  // scene cannot meet it. The rule has to be off on both sides before they match.
  EXPECT_FALSE(hasSyncReceiver(*s.scene, loose, {"level"}));
  r().patch<SyncedProperties>(loose, [](SyncedProperties& p) { p.sameSceneOnly = false; });
  EXPECT_TRUE(hasSyncReceiver(*s.scene, loose, {"level"}));
}

TEST_F(SyncedPropertiesTest, RenderBlocksBelongToTheSceneOfTheBlockTheyRenderFor) {
  const ecs::Entity otherScene = r().create();
  r().emplace<scene::SceneTag>(otherScene);
  // Makes a render block connected to the given owners. It has neither a parent nor a scene
  // reference, so its scene can come from the connections alone.
  auto renderBlockOf = [&](std::vector<ecs::Entity> owners) {
    const ecs::Entity fill = r().create();
    r().emplace<RenderBlockTag>(fill);
    RenderBlockConnections connections;
    for (const ecs::Entity owner : owners) connections.connections.insert(owner);
    r().emplace<RenderBlockConnections>(fill, connections);
    return fill;
  };
  const ecs::Entity group = block("group", {});
  // Has just a parent, so finding the scene takes two steps: from the render block to this block,
  // then up to the group.
  const ecs::Entity inGroup = block("t", {}, group);
  const ecs::Entity elsewhere = r().create();
  r().emplace<scene::SceneRef>(elsewhere, scene::SceneRef{otherScene});
  EXPECT_EQ(DesignBlockUtils::findSceneForSync(r(), renderBlockOf({inGroup})), scene);
  EXPECT_EQ(DesignBlockUtils::findSceneForSync(r(), renderBlockOf({elsewhere})), otherScene);
  // Shared by two blocks: the scene of the lower entity.
  const ecs::Entity lower = std::min(inGroup, elsewhere, [](ecs::Entity a, ecs::Entity b) {
    return ecs::toIntegral(a) < ecs::toIntegral(b);
  });
  EXPECT_EQ(DesignBlockUtils::findSceneForSync(r(), renderBlockOf({inGroup, elsewhere})),
            lower == inGroup ? scene : otherScene);
  // Without a live block to render for, or connected only to render
  // blocks, a render block has no scene; a plain block without parent has
  // none either.
  const ecs::Entity gone = r().create();
  const ecs::Entity orphan = renderBlockOf({gone});
  // The owner is destroyed after connecting, so the render block keeps an id that is no longer
  // valid and must be skipped.
  r().destroy(gone);
  EXPECT_EQ(DesignBlockUtils::findSceneForSync(r(), orphan), ecs::nullEntity);
  EXPECT_EQ(DesignBlockUtils::findSceneForSync(r(), renderBlockOf({orphan})), ecs::nullEntity);
  const ecs::Entity loose = r().create();
  r().emplace<RenderBlockConnections>(loose, RenderBlockConnections{{inGroup}});
  EXPECT_EQ(DesignBlockUtils::findSceneForSync(r(), loose), ecs::nullEntity) << "not a render block";
}

// Each block that must stay at zero breaks one rule: c is disabled, d has no incoming key,
// otherType has another type, and e wants a shared parent the source lacks.
TEST_F(SyncedPropertiesTest, ReplaysOnMatchingTargetsOnly) {
  const ecs::Entity a = block("t", both("level"));
  const ecs::Entity b = block("t", both("level"));
  SyncedProperties disabled = both("level");
  disabled.enabled = false;
  const ecs::Entity c = block("t", disabled);
  SyncedProperties outgoingOnly;
  outgoingOnly.outgoing = {"level"};
  const ecs::Entity d = block("t", outgoingOnly);
  const ecs::Entity otherType = block("u", both("level"));
  const ecs::Entity parent = r().create();
  // The parent is placed in the fixture's scene so that e passes the scene rule and fails on the
  // parent rule alone.
  r().emplace<scene::SceneRef>(parent, scene::SceneRef{scene});
  SyncedProperties needsParent = both("level");
  needsParent.sameParentOnly = true;
  const ecs::Entity e = block("t", needsParent, parent);

  setLevel(a, 7.0f);
  runSystem();
  EXPECT_EQ(level(a), 7.0f);
  EXPECT_EQ(level(b), 7.0f);
  EXPECT_EQ(level(c), 0.0f);
  EXPECT_EQ(level(d), 0.0f);
  EXPECT_EQ(level(otherType), 0.0f);
  EXPECT_EQ(level(e), 0.0f);
  // Records are consumed by the run, including for targets that refused the change.
  EXPECT_EQ(r().storage<DirtySyncProperties>().size(), 0u);
}

TEST_F(SyncedPropertiesTest, ChangesNeverTravelBackAndForth) {
  const ecs::Entity a = block("t", both("level"));
  const ecs::Entity b = block("t", both("level"));
  int applied = 0;
  [[maybe_unused]] auto counting = r().onUpdate<Level>().connectCallable([&applied](ecs::Registry&, ecs::Entity) { ++applied; });
  setLevel(a, 3.0f);
  // Clears the count of the source's own write, so the 1 expected below is the single update on b.
  applied = 0;
  runSystem();
  EXPECT_EQ(level(b), 3.0f);
  EXPECT_EQ(applied, 1);
  // The replay went through setLevel on b, yet b has no record left, so the change cannot travel
  // back to a.
  EXPECT_FALSE(r().allOf<DirtySyncProperties>(b));
  setLevel(a, 4.0f);  // the source changes while the partner is quiet
  // Patches the component directly, without recording a change. The replay therefore overwrites
  // the 9 with 4, and a is not touched.
  r().patch<Level>(b, [](Level& l) { l.value = 9.0f; });
  applied = 0;
  runSystem();
  // A second run finds no records and applies nothing, which keeps the count at 1.
  runSystem();
  EXPECT_EQ(level(b), 4.0f);
  EXPECT_EQ(level(a), 4.0f);
  EXPECT_EQ(applied, 1);
}

TEST_F(SyncedPropertiesTest, TheReplayedSetIsFixedBeforeCallablesRun) {
  const ecs::Entity a = block("t", both("level"));
  const ecs::Entity b = block("t", both("level"));
  ecs::Entity late = ecs::nullEntity;
  markSyncedPropertyDirty(*s.scene, a, "level", [&](core::ServiceRegistry&, ecs::Entity target) {
    r().patch<Level>(target, [](Level& l) { l.value = 1.0f; });
    // The guard makes this happen once, on the first target, so a replay that wrongly picked up
    // the new block would not go on creating more.
    if (late == ecs::nullEntity) {
      // A new partner and a new record appear while the replay runs.
      late = block("t", both("level"));
      r().emplace<DirtySyncProperties>(late);
    }
  });
  runSystem();
  EXPECT_EQ(level(b), 1.0f);
  ASSERT_NE(late, ecs::nullEntity);
  EXPECT_EQ(level(late), 0.0f);
  // The record added during the run is still there afterwards, so the system clears what it
  // collected at the start and leaves newer records for the next run.
  EXPECT_TRUE(r().allOf<DirtySyncProperties>(late));
}

// Component events are muted while callables run, so the update of the partner does not reach this
// signal. The registry's own update signal still fires, as the counting in the back-and-forth test
// shows.
TEST_F(SyncedPropertiesTest, ReplayRaisesNoComponentEvents) {
  const ecs::Entity a = block("t", both("level"));
  block("t", both("level"));
  int events = 0;
  [[maybe_unused]] auto connection = ecs::Sink<void(const entities::ComponentUpdatedEvent<Level>&)>(
                        s.scene->getComponentUpdatedSignal<Level>())
                        .connectCallable([&events](const entities::ComponentUpdatedEvent<Level>&) { ++events; });
  setLevel(a, 2.0f);
  EXPECT_EQ(events, 1);
  runSystem();
  EXPECT_EQ(events, 1);
  // The mute must be lifted after the run, or later changes by ordinary setters would go
  // unannounced.
  EXPECT_FALSE(s.scene->componentEventsMuted);
}

TEST_F(SyncedPropertiesTest, DroppedChanges) {
  // A source without a scene that needs one, and one without a type.
  SyncedProperties sync = both("level");
  // Assembled by hand because block() would give it a scene.
  const ecs::Entity loose = r().create();
  r().emplace<DesignBlockType>(loose, DesignBlockType{"t"});
  r().emplace<SyncedProperties>(loose, sync);
  r().emplace<Level>(loose);
  // Changed after the source took its copy, so the partner drops the scene rule while the source
  // keeps it.
  sync.sameSceneOnly = false;
  const ecs::Entity partner = block("t", sync);
  setLevel(loose, 5.0f);
  runSystem();
  EXPECT_EQ(level(partner), 0.0f);
  // The record is removed although it reached no partner. The change is lost and not kept for a
  // later run.
  EXPECT_FALSE(r().allOf<DirtySyncProperties>(loose));

  // With the rule off on both sides a new change gets through. The earlier 5 is not replayed; the
  // partner goes straight from 0 to 6.
  r().patch<SyncedProperties>(loose, [](SyncedProperties& p) { p.sameSceneOnly = false; });
  setLevel(loose, 6.0f);
  runSystem();
  EXPECT_EQ(level(partner), 6.0f);
}

}  // namespace
}  // namespace qor::designblocks
