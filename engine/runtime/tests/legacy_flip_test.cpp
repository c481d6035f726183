// Mirroring flags of old documents are converted in the first update after
// the command is queued: each tagged block is mirrored through its Scale and
// moved so that it keeps covering the same area.
#include <gtest/gtest.h>

#include <optional>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/layout/legacy_flip_command_system.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/runtime/tests/engine_test_support.h"

namespace qor::testing {
namespace {

namespace db = designblocks;
using ecs::Entity;

struct FlipBench {
  FlipBench() {
    auto& services = h.services();
    auto& entities = h.scene();
    sceneBlock = db::DesignBlockActions::createBlock(services, "//velmar.qor/scene");
    page = db::DesignBlockActions::createBlock(services, "//velmar.qor/page");
    EXPECT_TRUE(db::DesignBlockActions::addToParent(entities, page, sceneBlock).hasValue());
    layout::setWidth(entities, page, 800.0f);
    layout::setHeight(entities, page, 600.0f);
  }
  Entity graphic(float x, float y, float w, float height) {
    auto& entities = h.scene();
    const Entity e = db::DesignBlockActions::createBlock(h.services(), "//velmar.qor/graphic");
    EXPECT_TRUE(db::DesignBlockActions::addToParent(entities, e, page).hasValue());
    layout::setPositionX(entities, e, x);
    layout::setPositionY(entities, e, y);
    layout::setWidth(entities, e, w);
    layout::setHeight(entities, e, height);
    return e;
  }
  // Queues the command as the scene loader does, with a callback that keeps
  // the answer.
  void queueFlip() {
    auto& main = h.main().registry;
    const Entity command = main.create();
    main.emplace<editor::LegacyFlipCommand>(command);
    main.emplace<commands::CommandCallback>(
        command, commands::CommandCallback{[this](const Result<ecs::MetaAny>& r) { answer = r.hasValue(); }});
    h.services().get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
  }
  ecs::Registry& reg() { return h.scene().registry; }

  EngineHarness h;
  Entity sceneBlock = ecs::nullEntity;
  Entity page = ecs::nullEntity;
  std::optional<bool> answer;
};

TEST(LegacyFlipTest, TaggedBlocksAreMirroredInPlaceByTheNextUpdate) {
  FlipBench b;
  const Entity both = b.graphic(40, 30, 200, 100);
  const Entity none = b.graphic(10, 10, 50, 50);
  const Entity turned = b.graphic(100, 100, 200, 100);
  b.reg().emplaceOrReplace<scene::EulerRotation>(turned, scene::EulerRotation{{0, 0, 1.5707964f}});
  b.h.engine().update();
  const glm::mat4 turnedTransform = b.reg().get<scene::LocalToParent>(turned).value;
  const glm::vec3 turnedOrigin = b.reg().get<db::DesignBlockFrame>(turned).origin;

  b.reg().emplace<editor::NeedsLegacyFlip>(both, editor::NeedsLegacyFlip{true, true});
  b.reg().emplace<editor::NeedsLegacyFlip>(none, editor::NeedsLegacyFlip{false, false});
  b.reg().emplace<editor::NeedsLegacyFlip>(turned, editor::NeedsLegacyFlip{true, false});
  // A tagged entity without a frame is left as it is.
  const Entity frameless = b.reg().create();
  b.reg().emplace<editor::NeedsLegacyFlip>(frameless, editor::NeedsLegacyFlip{true, false});
  b.queueFlip();
  // The flip system sits in the design-block group, which a block change
  // wakes, as a scene load does.
  b.reg().patch<layout::Position>(none, [](layout::Position&) {});
  // Nothing changes before the update.
  EXPECT_EQ(b.reg().get<layout::Position>(both).left, layout::LayoutValue::designUnits(40));

  b.h.engine().update();
  ASSERT_TRUE(b.answer.has_value());
  EXPECT_TRUE(*b.answer);

  EXPECT_FALSE(b.reg().allOf<editor::NeedsLegacyFlip>(both));
  EXPECT_EQ(b.reg().get<scene::Scale>(both).value, glm::vec3(-1, -1, 1));
  EXPECT_EQ(b.reg().get<layout::Position>(both).left, layout::LayoutValue::designUnits(240));
  EXPECT_EQ(b.reg().get<layout::Position>(both).top, layout::LayoutValue::designUnits(130));

  EXPECT_FALSE(b.reg().allOf<editor::NeedsLegacyFlip>(none));
  const auto* noneScale = b.reg().tryGet<scene::Scale>(none);
  EXPECT_TRUE(noneScale == nullptr || noneScale->value == glm::vec3(1));
  EXPECT_EQ(b.reg().get<layout::Position>(none).left, layout::LayoutValue::designUnits(10));

  // A turned block moves along its turned x axis.
  const glm::vec4 end = turnedTransform * glm::vec4(200, 0, 0, 1);
  EXPECT_FALSE(b.reg().allOf<editor::NeedsLegacyFlip>(turned));
  EXPECT_NEAR(b.reg().get<layout::Position>(turned).left.value, 100 + end.x - turnedOrigin.x, 1e-3f);
  EXPECT_NEAR(b.reg().get<layout::Position>(turned).top.value, 100 + end.y - turnedOrigin.y, 1e-3f);
  EXPECT_GT(b.reg().get<layout::Position>(turned).top.value, 150.0f);

  EXPECT_TRUE(b.reg().allOf<editor::NeedsLegacyFlip>(frameless));

  // A later update without a new command changes nothing more.
  b.h.engine().update();
  EXPECT_EQ(b.reg().get<scene::Scale>(both).value, glm::vec3(-1, -1, 1));
}

}  // namespace
}  // namespace qor::testing
