// The string operations of the scene serialisation actions.
#include "engine/assets/asset_registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/tests/serializer_fixture.h"

namespace qor::editor::testing {
namespace {

using scene::SceneSerializationActions;

// Tests run against the fixture's services, with design entities checked through reg() and history
// buffers and commands through main->registry.
class SceneSerializationActionsTest : public SerializerFixture {};

TEST_F(SceneSerializationActionsTest, BlankTextIsEmptyContent) {
  // Whitespace alone counts as no content, and both loaders refuse it before any format error can
  // be reported. The two messages differ only in the word scene or blocks, so a swapped text would
  // show here.
  for (const std::string text : {"", " \t\n\r\v\f"}) {
    auto sceneResult = SceneSerializationActions::loadSceneFromString(services, text, std::nullopt, false);
    ASSERT_FALSE(sceneResult);
    EXPECT_EQ(sceneResult.error().getMessage(), "Received empty scene content.\n");
    auto blocks = SceneSerializationActions::loadBlocksFromString(services, text, std::nullopt);
    ASSERT_FALSE(blocks);
    EXPECT_EQ(blocks.error().getMessage(), "Received empty blocks content.\n");
  }
}

TEST_F(SceneSerializationActionsTest, SceneLoadStartsAFreshHistory) {
  const Built b = buildScene();
  // With a null entity the save finds the scene itself; the returned text is what the successful
  // load further down reads back.
  auto text = SceneSerializationActions::saveSceneToString(services, ecs::nullEntity, {}, false);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("QOR1"));
  // A bare entity holding a HistoryBuffer stands in for earlier history. The refused load has to
  // come first, because the successful one destroys this entity.
  const Entity oldBuffer = main->registry.create();
  main->registry.emplace<HistoryBuffer>(oldBuffer);
  // A failed load leaves the history alone.
  ASSERT_FALSE(SceneSerializationActions::loadSceneFromString(services, "{}", std::nullopt, false));
  EXPECT_TRUE(main->registry.valid(oldBuffer));
  EXPECT_FALSE(reg().allOf<NeedsHistorySnapshotTag>(b.scene));

  auto loaded = SceneSerializationActions::loadSceneFromString(services, *text, std::nullopt, false);
  ASSERT_TRUE(loaded) << loaded.error().getFullMessage();
  // The scene comes back under the entity it had when saved, so b.scene remains usable in the
  // checks below. Loaded blocks behave differently and get a new entity.
  EXPECT_EQ(*loaded, b.scene);
  EXPECT_FALSE(main->registry.valid(oldBuffer));
  EXPECT_TRUE(reg().allOf<NeedsHistorySnapshotTag>(b.scene));
  EXPECT_EQ(reg().get<HistoryEditName>(b.scene).value, "action.scene.load");
  // The storage pointer can be null, hence the assertion before it is dereferenced. A size of 1
  // after two load calls means the refused load queued no snapshot command.
  const auto* commands = main->registry.findStorage<CreateHistorySnapshotIfNeeded>();
  ASSERT_NE(commands, nullptr);
  EXPECT_EQ(commands->size(), 1u);
}

TEST_F(SceneSerializationActionsTest, SavingChecksTheSceneEntity) {
  // This must run before buildScene(), since a null entity is an error only while there is no
  // scene to find.
  EXPECT_EQ(SceneSerializationActions::saveSceneToString(services, ecs::nullEntity, {}, false).error().getMessage(),
            "No scene found.\n");
  const Built b = buildScene();
  // The page is an existing entity, so this refusal concerns its kind and not a missing scene.
  EXPECT_EQ(SceneSerializationActions::saveSceneToString(services, b.page, {}, false).error().getMessage(),
            "Not a scene.\n");
  EXPECT_TRUE(SceneSerializationActions::saveSceneToString(services, b.scene, {}, false));
}

TEST_F(SceneSerializationActionsTest, BlockStringsRoundTripAndReadQOR2AsTheSceneDoorDoes) {
  const Built b = buildScene();
  auto text = SceneSerializationActions::saveBlocksToString(services, {b.graphic});
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("QOR1"));
  auto loaded = SceneSerializationActions::loadBlocksFromString(services, *text, std::nullopt);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 1u);
  // The original graphic still exists, so the loaded copy must be a separate entity; its type key
  // shows that the content survived.
  EXPECT_NE((*loaded)[0], b.graphic);
  EXPECT_EQ(reg().get<db::DesignBlockType>((*loaded)[0]).key, "//velmar.qor/graphic");
  // A "QOR2" text is unwrapped as a scene's is: three NUL bytes are text
  // that is no JSON, a zstd frame that does not decompress is refused for
  // that (document_wrappings_test.cpp holds the doors to one another).
  auto qor2 = SceneSerializationActions::loadBlocksFromString(services, "QOR2AAAA", std::nullopt);
  ASSERT_FALSE(qor2);
  // Byte 0 is counted in the unwrapped document, not in the prefixed text. The parser's reason
  // stands in brackets ahead of the general blocks message.
  EXPECT_EQ(qor2.error().getMessage(), "[the text is no JSON: an invalid value at byte 0 of the document] Received "
                                       "blocks input is not a valid serialization.\n");
  auto broken = SceneSerializationActions::loadBlocksFromString(services, "QOR2KLUv/QAAAAAA", std::nullopt);
  ASSERT_FALSE(broken);
  // Decompression fails before any JSON is parsed, so no bracketed reason appears, and the wording
  // says scene even though blocks were requested.
  EXPECT_EQ(broken.error().getMessage(), "Failed to decompress scene data.\n");
}

}  // namespace
}  // namespace qor::editor::testing
