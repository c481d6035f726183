// Updates with nothing to do leave the pass out; every kind of change and
// every source of waiting work makes the next update run it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/functional_system.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_group.h"
#include "engine/model/compute/video_fill_image_request.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_timing.h"
#include "engine/operations/page_duration_source.h"
#include "engine/resources/resource_registry.h"
#include "engine/runtime/tests/engine_test_support.h"
#include "engine/scene/scene_actions.h"
#include "engine/text/template_strings_service.h"

namespace qor {
namespace {

using testing::EngineHarness;

// A service whose hooks wait for something while `waiting` is set.
class WaitingHooks final : public core::Service<WaitingHooks> {
 public:
  void postUpdate() override { ++posts; }
  bool hasHookWork() const override { return waiting; }
  bool waiting = false;
  int posts = 0;
};

// An engine that counts its passes (through a first entry that changes
// nothing) and its frames (through the notification group).
struct IdleEngine {
  IdleEngine() {
    harness.systems().systems.push_front(std::make_shared<entities::FunctionalSystem>(
        [this](core::ServiceRegistry&) {
          ++passes;
          if (everyPass) everyPass();
        },
        "Pass counter"));
    dynamic_cast<entities::SystemGroup&>(harness.engine().getFinalSystem())
        .addSystem(std::make_unique<entities::FunctionalSystem>([this](core::ServiceRegistry&) { ++frames; },
                                                                 "Frame counter"));
  }

  // The passes that `updates` updates ran.
  int passesOf(int updates) {
    const int before = passes;
    for (int i = 0; i < updates; ++i) harness.engine().update();
    return passes - before;
  }
  // The passes that `reads` reads between updates ran.
  int passesOfReads(int reads) {
    const int before = passes;
    for (int i = 0; i < reads; ++i) {
      EXPECT_TRUE(entities::bringSceneUpToDate(harness.services(), false).hasValue());
    }
    return passes - before;
  }
  // Updates until one leaves the pass out; false when none of 8 does.
  bool settle() {
    for (int i = 0; i < 8; ++i) {
      if (passesOf(1) == 0) return true;
    }
    return false;
  }

  ecs::Registry& scene() { return harness.scene().registry; }
  ecs::Registry& main() { return harness.main().registry; }

  // The page of a new scene.
  entities::Entity newPage() {
    core::ServiceRegistry& services = harness.services();
    const entities::Entity root =
        *scene::SceneActions::createScene(services, designblocks::SceneProps{}, false, 16.0f);
    const entities::Entity page = designblocks::DesignBlockActions::createBlock(services, "//velmar.qor/page");
    scene::SceneActions::addPageToScene(harness.scene(), root, page);
    return page;
  }
  entities::Entity rootScene() { return designblocks::DesignBlockUtils::findRootScene(harness.scene()); }
  // A new block of `type` appended to `parent`, lasting `seconds` unless 0.
  entities::Entity newChild(entities::Entity parent, const char* type, double seconds = 0.0) {
    core::ServiceRegistry& services = harness.services();
    const entities::Entity block = designblocks::DesignBlockActions::createBlock(services, type);
    EXPECT_TRUE(operations::appendChild(services, parent, block).hasValue());
    if (seconds != 0.0) {
      EXPECT_TRUE(operations::setDuration(services, block, seconds).hasValue());
    }
    return block;
  }
  double duration(entities::Entity block) { return *operations::getDuration(harness.services(), block); }
  double offset(entities::Entity block) { return *operations::getTimeOffset(harness.services(), block); }

  EngineHarness harness;
  int passes = 0;
  int frames = 0;
  std::function<void()> everyPass;
};

TEST(IdlePass, AnEngineWithNothingToDoLeavesThePassOutButStillEndsEachFrame) {
  IdleEngine engine;
  const entities::Entity block = engine.scene().create();
  engine.scene().emplace<designblocks::DesignBlockTag>(block);
  engine.scene().emplace<layout::Position>(block);
  ASSERT_TRUE(engine.settle());
  const int frames = engine.frames;
  EXPECT_EQ(engine.passesOf(5), 0);
  EXPECT_EQ(engine.frames, frames + 5);
  EXPECT_FALSE(engine.harness.engine().update());
}

TEST(IdlePass, EachKindOfChangeRunsTheNextPass) {
  struct Case {
    const char* what;
    std::function<void(IdleEngine&)> change;
  };
  const std::vector<Case> cases = {
      {"an entity made in the scene", [](IdleEngine& e) { e.scene().create(); }},
      {"a component stored", [](IdleEngine& e) { e.scene().emplace<layout::Position>(e.scene().create()); }},
      {"a component patched while signals are held",
       [](IdleEngine& e) {
         const entities::Entity editor = *e.main().storage<editor::EditorState>().begin();
         const ecs::SignalHold hold(e.main());
         e.main().patch<editor::EditorState>(editor);
       }},
      {"an entity released in the main registry", [](IdleEngine& e) { e.main().destroy(e.main().create()); }},
      {"a template variable set (a signal, no component)",
       [](IdleEngine& e) { e.harness.services().get<templates::TemplateStringsService>().setVariable("name", "x"); }},
      {"a resource finished (a signal, no component)",
       [](IdleEngine& e) { e.harness.services().get<resource::ResourceRegistry>().resourceFinished.publish("a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdleEngine engine;
    ASSERT_TRUE(engine.settle());
    c.change(engine);
    EXPECT_EQ(engine.passesOf(1), 1);
    EXPECT_TRUE(engine.settle());
  }
}

TEST(IdlePass, ABatchOfAnEarlierEntityRunsItsPass) {
  IdleEngine engine;
  const entities::Entity command = engine.main().create();
  ASSERT_TRUE(engine.settle());
  std::vector<entities::Entity> committed;
  engine.everyPass = [&] {
    for (const entities::Entity e : engine.main().storage<commands::CommittedTag>()) committed.push_back(e);
  };
  engine.harness.services().get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
  EXPECT_EQ(engine.passesOf(1), 1);
  EXPECT_EQ(committed, std::vector<entities::Entity>{command});
}

// Work that waits outside the registries keeps every pass running while it
// waits, and the engine settles once it is over.
TEST(IdlePass, WaitingWorkRunsEveryPassUntilItEnds) {
  IdleEngine engine;
  auto& hooks = engine.harness.services().add(std::make_unique<WaitingHooks>());
  ASSERT_TRUE(engine.settle());
  hooks.waiting = true;
  const int posts = hooks.posts;
  EXPECT_EQ(engine.passesOf(3), 3);
  EXPECT_EQ(hooks.posts, posts + 3);
  hooks.waiting = false;
  EXPECT_TRUE(engine.settle());

  const entities::Entity block = engine.scene().create();
  engine.scene().emplace<designblocks::IsPlayingTag>(block);
  EXPECT_EQ(engine.passesOf(3), 3);
  engine.scene().remove<designblocks::IsPlayingTag>(block);
  EXPECT_TRUE(engine.settle());
}

// Between updates, reads that bring the scene up to date run the pass once
// after a change and then no more. What the services' hooks wait for does
// not keep them running (no such pass runs the hooks), while the next
// update runs its pass for it.
TEST(IdlePass, ReadsBetweenUpdatesRunThePassOnceAfterAChange) {
  IdleEngine engine;
  auto& hooks = engine.harness.services().add(std::make_unique<WaitingHooks>());
  ASSERT_TRUE(engine.settle());
  const auto passesOfReads = [&](int reads) { return engine.passesOfReads(reads); };
  EXPECT_EQ(passesOfReads(3), 1);
  EXPECT_EQ(passesOfReads(3), 0);
  engine.scene().emplace<layout::Position>(engine.scene().create());
  EXPECT_EQ(passesOfReads(3), 1);

  hooks.waiting = true;
  EXPECT_EQ(passesOfReads(3), 0);
  EXPECT_EQ(engine.passesOf(1), 1);
  hooks.waiting = false;

  const entities::Entity block = engine.scene().create();
  engine.scene().emplace<designblocks::IsPlayingTag>(block);
  EXPECT_EQ(passesOfReads(3), 3);
  engine.scene().remove<designblocks::IsPlayingTag>(block);
  EXPECT_EQ(passesOfReads(3), 1);
}

// A video fill and an audio block that nothing plays or asks frames of
// keep no read running the pass, while the updates go on following their
// decoders; playback and a frame request waiting on the fill run the pass
// of every read until they end.
TEST(IdlePass, ReadsLeaveAnIdleVideoAndSoundAloneButNotPlaybackOrAFrameRequest) {
  IdleEngine engine;
  const entities::Entity fill = engine.scene().create();
  engine.scene().emplace<designblocks::VideoFill>(fill);
  engine.scene().emplace<designblocks::VideoFillSource>(fill);
  engine.scene().emplace<designblocks::Audio>(engine.scene().create());
  // The first reads lay the new blocks out, until a pass changes nothing.
  EXPECT_GE(engine.passesOfReads(3), 1);
  EXPECT_EQ(engine.passesOfReads(20), 0);
  EXPECT_EQ(engine.passesOf(3), 3);
  EXPECT_LE(engine.passesOfReads(5), 1);
  EXPECT_EQ(engine.passesOfReads(5), 0);

  engine.scene().emplace<designblocks::IsPlayingTag>(fill);
  EXPECT_EQ(engine.passesOfReads(3), 3);
  engine.scene().remove<designblocks::IsPlayingTag>(fill);
  EXPECT_EQ(engine.passesOfReads(3), 1);

  // The request fails (the fill's file is missing) once its load has
  // failed and a pass serves it.
  engine.scene().patch<designblocks::VideoFillSource>(
      fill, [](designblocks::VideoFillSource& source) { source.currentURI = "file:///idle-pass/missing.mp4"; });
  int answers = 0;
  bool failed = false;
  engine.scene().emplace<compute::VideoFillImageRequest>(
      fill, compute::VideoFillImageRequest{
                .numberOfFrames = 1,
                .callback = [&](Result<std::shared_ptr<gfx::Image>> frame, const gfx::Matrix&, std::int32_t) {
                  ++answers;
                  failed = !frame.hasValue();
                }});
  for (int i = 0; i < 400 && answers == 0; ++i) {
    engine.passesOfReads(1);
    if (answers == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(engine.scene().allOf<compute::VideoFillImageRequest>(fill));
  EXPECT_LE(engine.passesOfReads(5), 1);
  EXPECT_EQ(engine.passesOfReads(5), 0);
}

// Only the clock ends the playback mode's grace period: the passes go on
// through it, and the next edit of a block after it ends the mode.
TEST(IdlePass, ThePlaybackGracePeriodRunsOnTheClock) {
  IdleEngine engine;
  const entities::Entity block = engine.scene().create();
  engine.scene().emplace<designblocks::DesignBlockTag>(block);
  engine.scene().emplace<designblocks::DesignBlockKind>(block, designblocks::DesignBlockKind{"image"});
  engine.scene().emplace<layout::Position>(block);
  ASSERT_TRUE(engine.settle());
  editor::setEditMode(engine.main(), engine.scene(), "qor/editMode/playback");
  EXPECT_EQ(engine.passesOf(3), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(210));
  EXPECT_TRUE(engine.settle());
  engine.scene().replace<layout::Position>(block, layout::Position(10, 10));
  engine.passesOf(1);
  EXPECT_EQ(getSingletonComponent<editor::EditorState>(engine.main()).editMode, editor::kTransformEditModeId);
}

// The handles of a selection that rests stay where they are, so the engine
// settles; a move of the block runs the pass that places them again.
TEST(IdlePass, TheResizeHandlesOfARestingSelectionSettleAndFollowAMove) {
  IdleEngine engine;
  core::ServiceRegistry& services = engine.harness.services();
  entities::SceneEntitiesService& scene = engine.harness.scene();
  const entities::Entity page = engine.newPage();
  layout::setWidth(scene, page, 800.0f);
  layout::setHeight(scene, page, 600.0f);
  const entities::Entity block = designblocks::DesignBlockActions::createBlock(services, "//velmar.qor/graphic");
  ASSERT_TRUE(designblocks::DesignBlockActions::addToParent(scene, block, page).hasValue());
  layout::setWidth(scene, block, 100.0f);
  layout::setHeight(scene, block, 100.0f);
  ASSERT_TRUE(operations::select(services, block).hasValue());
  ASSERT_TRUE(engine.settle());

  // Positions and rotations of the resize handles, in storage order.
  const auto placed = [&] {
    std::vector<float> values;
    for (const entities::Entity e : engine.scene().view<editor::TransformEditHandleTag,
                                                        editor::RelativeResizeHandlePosition>()) {
      values.push_back(engine.scene().get<editor::HandleScreenPosition>(e).value.x);
      values.push_back(engine.scene().get<editor::HandleScreenRotation>(e).value);
    }
    return values;
  };
  const std::vector<float> before = placed();
  ASSERT_FALSE(before.empty());
  layout::setPositionX(scene, block, 200.0f);
  EXPECT_GE(engine.passesOf(1), 1);
  const std::vector<float> after = placed();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); i += 2) {
    EXPECT_NE(after[i], before[i]) << "handle " << i / 2 << " did not move";
    EXPECT_EQ(after[i + 1], before[i + 1]) << "handle " << i / 2 << " turned";
  }
  EXPECT_TRUE(engine.settle());
}

// A selection of several blocks settles like one of a single block: reads
// between updates then leave the pass out, and the multi-selection still
// follows a block selected or deselected after it settled.
TEST(IdlePass, ARestingSelectionOfSeveralBlocksSettlesAndFollowsItsBlocks) {
  IdleEngine engine;
  core::ServiceRegistry& services = engine.harness.services();
  entities::SceneEntitiesService& scene = engine.harness.scene();
  const entities::Entity page = engine.newPage();
  std::vector<entities::Entity> blocks;
  for (int i = 0; i < 3; ++i) {
    blocks.push_back(designblocks::DesignBlockActions::createBlock(services, "//velmar.qor/graphic"));
    ASSERT_TRUE(designblocks::DesignBlockActions::addToParent(scene, blocks.back(), page).hasValue());
  }
  // The blocks the multi-selection holds; empty without one.
  const auto held = [&] {
    const auto& multi = engine.scene().storage<selection::MultiSelection>();
    return multi.empty() ? std::set<entities::Entity>{}
                         : engine.scene().get<selection::MultiSelection>(multi.at(multi.size() - 1)).blocks;
  };
  struct Step {
    const char* name;
    std::vector<int> selected;
  };
  const Step steps[] = {{"two", {0, 1}}, {"a third", {0, 1, 2}}, {"one left out", {0, 2}}, {"one", {2}}};
  for (const Step& step : steps) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const bool on = std::find(step.selected.begin(), step.selected.end(), static_cast<int>(i)) != step.selected.end();
      ASSERT_TRUE(operations::setSelected(services, blocks[i], on).hasValue()) << step.name;
    }
    ASSERT_TRUE(engine.settle()) << step.name;
    // The reads' own gate may run the pass once after the change.
    EXPECT_LE(engine.passesOfReads(3), 1) << step.name;
    EXPECT_EQ(engine.passesOfReads(3), 0) << step.name;
    std::set<entities::Entity> expected;
    if (step.selected.size() > 1) {
      for (const int i : step.selected) expected.insert(blocks[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(held(), expected) << step.name;
  }
}

// A read of a page's, a track's or the scene's duration or time offset
// that finds nothing changed since a read brought that block's timing up to
// date runs no pass and gives the value the refresh gave; a change, a read
// of another block in between, or work waiting outside the registries
// makes the read refresh again.
TEST(IdlePass, TimingReadsAfterNoChangeRunNoPass) {
  IdleEngine engine;
  core::ServiceRegistry& services = engine.harness.services();
  const entities::Entity page = engine.newPage();
  const entities::Entity root = engine.rootScene();
  const entities::Entity track = engine.newChild(page, "//velmar.qor/track");
  const entities::Entity clips[] = {engine.newChild(track, "//velmar.qor/graphic", 2.0),
                                    engine.newChild(track, "//velmar.qor/graphic", 3.0)};
  ASSERT_TRUE(engine.settle());
  const auto duration = [&](entities::Entity block) { return engine.duration(block); };
  const auto offset = [&](entities::Entity block) { return engine.offset(block); };
  struct Read {
    const char* name;
    std::function<double()> read;
  };
  const Read reads[] = {{"page duration", [&] { return duration(page); }},
                        {"track duration", [&] { return duration(track); }},
                        {"track offset", [&] { return offset(track); }},
                        {"second clip offset", [&] { return offset(clips[1]); }},
                        {"scene duration", [&] { return duration(root); }}};
  for (const Read& r : reads) {
    const double first = r.read();
    const int before = engine.passes;
    EXPECT_EQ(r.read(), first) << r.name;
    EXPECT_EQ(r.read(), first) << r.name;
    EXPECT_EQ(engine.passes, before) << r.name;
  }
  EXPECT_EQ(duration(track), 5.0);
  EXPECT_EQ(offset(clips[1]), 2.0);

  // A change: the next read lays the timeline out again and sees it.
  ASSERT_TRUE(operations::setDuration(services, clips[0], 4.0).hasValue());
  int before = engine.passes;
  EXPECT_EQ(duration(track), 7.0);
  EXPECT_EQ(engine.passes, before + 1);
  EXPECT_EQ(offset(clips[1]), 4.0);
  before = engine.passes;
  EXPECT_EQ(duration(track), 7.0);
  EXPECT_EQ(engine.passes, before);

  // A refresh that changes no duration or time offset keeps the blocks
  // refreshed before it up to date: reads of the two in turn refresh once.
  before = engine.passes;
  EXPECT_EQ(duration(page), 5.0);
  EXPECT_EQ(duration(track), 7.0);
  EXPECT_EQ(duration(page), 5.0);
  EXPECT_EQ(engine.passes, before + 1);
  // So does a pass between them that changes nothing (a read of a frame).
  ASSERT_TRUE(entities::bringSceneUpToDate(services, false).hasValue());
  before = engine.passes;
  EXPECT_EQ(duration(track), 7.0);
  EXPECT_EQ(engine.passes, before);

  // Playback waits outside the registries: every read refreshes.
  const entities::Entity playing = engine.scene().create();
  engine.scene().emplace<designblocks::IsPlayingTag>(playing);
  (void)duration(page);
  before = engine.passes;
  (void)duration(page);
  (void)duration(page);
  EXPECT_EQ(engine.passes, before + 2);
}

// After a change of a page's duration source, the page's and the scene's
// durations read the new duration, the scene read before and after the
// page.
TEST(IdlePass, TimingReadsAfterAChangeOfADurationSourceGiveTheNewDuration) {
  IdleEngine engine;
  core::ServiceRegistry& services = engine.harness.services();
  const entities::Entity page = engine.newPage();
  const entities::Entity root = engine.rootScene();
  const entities::Entity clip = engine.newChild(page, "//velmar.qor/graphic", 2.0);
  ASSERT_TRUE(operations::setPageDurationSource(services, page, clip).hasValue());
  ASSERT_TRUE(engine.settle());
  const auto duration = [&](entities::Entity block) { return engine.duration(block); };
  EXPECT_EQ(duration(root), 2.0);
  EXPECT_EQ(duration(page), 2.0);
  for (const double seconds : {6.0, 3.5}) {
    ASSERT_TRUE(operations::setDuration(services, clip, seconds).hasValue());
    const double early = duration(root);
    EXPECT_EQ(duration(page), seconds);
    EXPECT_EQ(duration(root), seconds) << "read " << early << " first";
  }
}

// A read of a duration inside a pass is refused (it ends the process in
// test builds), as bringing the scene up to date is there, also when the
// block's timing is up to date and the read would run no pass.
TEST(IdlePass, ATimingReadInsideAPassIsRefusedAlsoWhenUpToDate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  IdleEngine engine;
  core::ServiceRegistry& services = engine.harness.services();
  const entities::Entity page = engine.newPage();
  ASSERT_TRUE(engine.settle());
  ASSERT_TRUE(operations::getDuration(services, page).hasValue());
  engine.everyPass = [&] { (void)operations::getDuration(services, page); };
  EXPECT_DEATH((void)engine.passesOf(1),
               "A pass over the systems \\(bringing the scene up to date\\) was entered while another one runs");
}

TEST(IdlePass, APassThatChangesSomethingEveryTimeNeverSettles) {
  IdleEngine engine;
  const entities::Entity block = engine.scene().create();
  engine.scene().emplace<layout::Position>(block);
  engine.everyPass = [&] { engine.scene().patch<layout::Position>(block); };
  EXPECT_EQ(engine.passesOf(10), 10);
}

}  // namespace
}  // namespace qor
