// A step's document holds the blocks of its scene only: where the engine
// also holds design blocks of another scene, or scene blocks besides the
// step's, an undo leaves them to a load of the step's document, which drops
// them, rather than reading again only the blocks the step changed.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/scene/scene_components.h"

namespace qor::testing {
namespace {

class HistoryOtherSceneTest : public FacadeTest {
 protected:
  Block sceneOf = 0;
  Block page = 0;
  Block graphic = 0;

  void SetUp() override {
    FacadeTest::SetUp();
    std::tie(sceneOf, page) = createSceneWithPage();
    graphic = createBlockIn("//velmar.qor/graphic", page);
    step(0.0f);
  }

  void step(float x) {
    ASSERT_TRUE(qor().setPositionX(graphic, x).hasValue());
    qor().update();
    ASSERT_TRUE(qor().addUndoStep().hasValue());
    qor().update();
  }
};

TEST_F(HistoryOtherSceneTest, AnUndoDropsTheBlocksOfAnotherSceneAsALoadOfItsStepDoes) {
  // How a block comes to be of another scene: it names one, or it is one.
  const std::vector<std::pair<const char*, std::function<void(ecs::Registry&, ecs::Entity)>>> cases = {
      {"a block naming another scene",
       [](ecs::Registry& registry, ecs::Entity e) {
         registry.emplaceOrReplace<scene::SceneRef>(e, scene::SceneRef{registry.create()});
       }},
      {"another scene block", [](ecs::Registry& registry, ecs::Entity e) { registry.emplace<scene::SceneTag>(e); }},
  };
  for (const auto& [name, makeOther] : cases) {
    SCOPED_TRACE(name);
    step(10.0f);
    const Block other = createBlockIn("//velmar.qor/graphic", toBlock(ecs::nullEntity));
    ecs::Registry& registry = scene().registry;
    const ecs::Entity otherEntity = toEntity(other);
    makeOther(registry, otherEntity);
    ASSERT_TRUE(registry.allOf<designblocks::DesignBlockTag>(otherEntity));
    ASSERT_TRUE(qor().undo().hasValue());
    qor().update();
    EXPECT_FALSE(qor().isValid(other));
    EXPECT_FLOAT_EQ(qor().getPositionX(graphic).value(), 0.0f);
    // The next case starts from a scene as loaded.
    step(0.0f);
  }
}

}  // namespace
}  // namespace qor::testing
