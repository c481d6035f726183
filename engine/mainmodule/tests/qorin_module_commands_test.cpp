/*
 * Checks the commands the main module registers: their keys and order, the argument and return
 * types they declare, and what their bodies do when called. The fixture builds an engine, finds a
 * command by key and calls its body with a callback that gathers the answers. One table of
 * declared commands feeds two tests, one for the types and one for the commands that put their
 * record on an entity. The remaining tests follow single commands through success and refusal, and
 * end with a key registered twice.
 */
#include <gtest/gtest.h>

#include <array>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_queue.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/entities/entities_service.h"
#include "engine/mainmodule/qorin_module_commands.h"
#include "engine/mainmodule/tests/qorin_module_test_support.h"
#include "engine/model/commands/element_command_records.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/inputs/input_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/serialize/serializer.h"

namespace qor {
namespace {

using ecs::MetaAny;
using reflection::MetaType;

// GoogleTest makes a new fixture object for each test, so entities, queued batches and editor
// state do not carry over from one test to the next.
class QorinModuleCommands : public ::testing::Test {
 protected:
  commands::CommandRegistry& registry() { return engine.services.get<commands::CommandRegistry>(); }
  const commands::Command& command(const std::string& key) {
    const commands::Command* found = registry().find(key);
    EXPECT_NE(found, nullptr) << key;
    return *found;
  }

  // Runs the body of the command directly and returns what its callback got.
  std::vector<Result<MetaAny>> run(const std::string& key, const commands::Arguments& arguments) {
    // Holds what the callback received by the time the body returned. An empty vector therefore
    // means that the command gave no answer during the call, and one entry means it answered at
    // once.
    std::vector<Result<MetaAny>> answers;
    command(key).body(engine.services, arguments,
                      [&answers](const Result<MetaAny>& answer) { answers.push_back(answer); });
    return answers;
  }

  testing::ModuleServices engine;
};

TEST_F(QorinModuleCommands, TheCoreAndTextCommandsAreRegisteredInTheirOrder) {
  std::vector<std::string> keys;
  // The walk is expected to give the latest command first, so each key goes to the front of the
  // list: a visit in the order c, b, a ends as a, b, c, the order of registration.
  registry().forEach([&keys](const std::string& key, commands::Command&) { keys.insert(keys.begin(), key); });
  const std::vector<std::string> expected = {
      "qor/render",
      "qor/loadElements",
      "qor/saveElements",
      "qor/inputs/mousemove",
      "qor/inputs/mousebutton",
      "qor/inputs/keyboardkey",
      "qor/inputs/touchrotate",
      "qor/inputs/touchpan",
      "qor/inputs/touchpinch",
      "qor/editor/history/createSnapshot",
      "qor/editor/setEditorState",
      "qor/editor/setAbsoluteCropTranslation",
      "qor/editor/setCropAreaSize",
      "qor/scene/getAll",
      "qor/text/getSelectedText",
      "qor/text/isCursorInCompositionRange",
      "qor/text/getTextCursorPosition",
      "qor/text/getCompositionRange",
      "qor/text/selectAllText",
      "qor/text/compositionStart",
      "qor/text/compositionUpdate",
      "qor/text/compositionEnd",
  };
  // Compares the whole list, so a new command fails here until its key is entered at the right
  // place.
  EXPECT_EQ(keys, expected);
}

// What one command is expected to declare. The flag marks commands whose single argument is a
// record that is put on a new entity; those are answered later, while the others answer during the
// call.
struct DeclaredCase {
  const char* key;
  std::vector<MetaType> arguments;
  MetaType result;
  bool componentBased;
};

// A function and not a constant, because the lookups by name need the types to be registered. Call
// it from a test body, when the fixture has built its engine.
std::vector<DeclaredCase> declaredCases() {
  const MetaType none = MetaType::fromType<void>();
  return {
      {"qor/render", {MetaType::fromName("qor/commands/RenderToScreenCommand")}, none, true},
      {"qor/loadElements",
       {MetaType::fromName("dravik/LoadElementsCommand")},
       MetaType::fromType<std::vector<serialize::DeserializedElement>>(),
       true},
      {"qor/saveElements",
       {MetaType::fromName("dravik/SaveElementsCommand")},
       MetaType::fromType<std::string>(),
       true},
      {"qor/inputs/mousemove", {MetaType::fromName("qor/inputs/MouseMoveEvent")}, none, true},
      {"qor/inputs/mousebutton", {MetaType::fromName("qor/inputs/MouseButtonEvent")}, none, true},
      {"qor/inputs/keyboardkey", {MetaType::fromName("qor/inputs/KeyboardKeyEvent")}, none, true},
      {"qor/inputs/touchrotate", {MetaType::fromName("qor/events/TouchRotateEvent")}, none, true},
      {"qor/inputs/touchpan", {MetaType::fromName("qor/events/TouchPanEvent")}, none, true},
      {"qor/inputs/touchpinch", {MetaType::fromName("qor/events/TouchPinchEvent")}, none, true},
      {"qor/editor/history/createSnapshot",
       {MetaType::fromType<std::string>(), MetaType::fromType<bool>()},
       none,
       false},
      {"qor/editor/setEditorState", {MetaType::fromType<editor::EditorState>()}, none, false},
      {"qor/editor/setAbsoluteCropTranslation",
       {MetaType::fromName("qor/editor/SetAbsoluteCropTranslation")},
       none,
       true},
      {"qor/editor/setCropAreaSize", {MetaType::fromName("qor/editor/SetCropAreaSize")}, none, true},
      {"qor/scene/getAll", {}, MetaType::fromType<std::vector<commands::GetAllResultItem>>(), false},
      {"qor/text/getSelectedText", {MetaType::fromName("qor/text/GetSelectedText")}, MetaType::fromType<std::string>(), true},
      {"qor/text/isCursorInCompositionRange",
       {MetaType::fromName("qor/text/IsCursorInCompositionRange")},
       MetaType::fromType<bool>(),
       true},
      {"qor/text/getTextCursorPosition",
       {MetaType::fromName("qor/text/GetTextCursorPosition")},
       MetaType::fromType<std::array<float, 2>>(),
       true},
      {"qor/text/getCompositionRange",
       {MetaType::fromName("qor/text/GetCompositionRange")},
       MetaType::fromType<std::array<float, 2>>(),
       true},
      {"qor/text/selectAllText", {MetaType::fromName("qor/text/SelectAllText")}, none, true},
      {"qor/text/compositionStart", {MetaType::fromName("qor/text/CompositionStart")}, none, true},
      {"qor/text/compositionUpdate", {MetaType::fromName("qor/text/CompositionUpdate")}, none, true},
      {"qor/text/compositionEnd", {MetaType::fromName("qor/text/CompositionEnd")}, none, true},
  };
}

TEST_F(QorinModuleCommands, EachCommandDeclaresItsArgumentAndReturnTypes) {
  for (const DeclaredCase& c : declaredCases()) {
    SCOPED_TRACE(c.key);
    // Stops at a name in the table that resolves to no type, before it is compared with what the
    // command declares.
    for (const MetaType& type : c.arguments) ASSERT_TRUE(type.isValid());
    const commands::Command& declared = command(c.key);
    EXPECT_EQ(declared.argumentTypes, c.arguments);
    EXPECT_EQ(declared.returnType, c.result);
  }
}

TEST_F(QorinModuleCommands, AComponentBasedCommandPutsItsRecordOnANewCommandEntityOfItsOwnBatch) {
  auto& main = engine.services.get<entities::MainEntitiesService>();
  auto& queue = engine.services.get<commands::CommandQueue>();
  for (const DeclaredCase& c : declaredCases()) {
    if (!c.componentBased) continue;
    SCOPED_TRACE(c.key);
    // Empties the queue so that the counts below concern this command alone.
    queue.batches.clear();
    // Makes a default record through reflection, without naming its C++ type. Taking the front
    // argument is enough, since each component based case in the table has exactly one.
    MetaAny record = c.arguments.front().handle().construct();
    ASSERT_TRUE(record);
    const std::vector<Result<MetaAny>> answers = run(c.key, commands::Arguments{record});
    // Answered later, by the record's command system.
    EXPECT_TRUE(answers.empty());
    // One call makes one batch, and that batch holds one entity.
    ASSERT_EQ(queue.batches.size(), 1u);
    ASSERT_EQ(queue.batches.front().size(), 1u);
    const ecs::Entity entity = queue.batches.front().front();
    // The callback is stored beside the record on the same entity, which is how the answer can be
    // given after the call.
    EXPECT_NE(main.registry.tryGet<commands::CommandCallback>(entity), nullptr);
  }

  // The record's values arrive on the entity.
  queue.batches.clear();
  // Uses values that differ from a default record, so the comparison at the end shows that they
  // were carried over.
  inputs::MouseMoveEvent move{{12.0f, 34.0f}, true, 1500.0};
  EXPECT_TRUE(run("qor/inputs/mousemove", commands::Arguments{MetaAny(move)}).empty());
  ASSERT_EQ(queue.batches.size(), 1u);
  const ecs::Entity entity = queue.batches.front().front();
  const auto* stored = main.registry.tryGet<inputs::MouseMoveEvent>(entity);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, move);
}

TEST_F(QorinModuleCommands, SetEditorStateReplacesTheStateAndAlwaysRaisesItsUpdate) {
  auto& main = engine.services.get<entities::MainEntitiesService>();
  int updates = 0;
  // Connected before the first call, so that the update raised while the state is being made is
  // counted as well.
  ecs::ScopedConnection counting = main.registry.onUpdate<editor::EditorState>().connectCallable(
      [&updates](ecs::Registry&, ecs::Entity) { ++updates; });

  // Without an editor state, one is made.
  editor::EditorState cropping;
  cropping.editMode = "qor/editMode/crop";
  cropping.cursorType = editor::CursorType::Resize;
  auto answers = run("qor/editor/setEditorState", commands::Arguments{MetaAny(cropping)});
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers.front().hasValue());
  // The command succeeds with an empty value: the result is there, but it holds nothing.
  EXPECT_FALSE(answers.front().value());
  const auto* states = main.registry.findStorage<editor::EditorState>();
  ASSERT_NE(states, nullptr);
  ASSERT_EQ(states->packed().size(), 1u);
  // Remembers the entity that carries the state, so the later calls can be shown to leave the
  // state there.
  const ecs::Entity holder = states->packed().back();
  EXPECT_EQ(main.registry.get<editor::EditorState>(holder), cropping);
  EXPECT_EQ(updates, 1);

  // The same state again: the same entity, one more update.
  answers = run("qor/editor/setEditorState", commands::Arguments{MetaAny(cropping)});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers.front().hasValue());
  EXPECT_EQ(states->packed().size(), 1u);
  // An equal state still counts as an update, so listeners hear of each successful call, changed
  // or not.
  EXPECT_EQ(updates, 2);

  // Called directly with something else, it refuses and changes nothing.
  answers = run("qor/editor/setEditorState", commands::Arguments{MetaAny(std::string("crop"))});
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers.front().hasValue());
  EXPECT_TRUE(answers.front().error().contains(ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH));
  // The state and the count are both as they were, so the type is checked before anything is
  // written.
  EXPECT_EQ(main.registry.get<editor::EditorState>(holder), cropping);
  EXPECT_EQ(updates, 2);
}

// Both commands are first run in an engine without a root scene, where they answer at once with an
// error, and then again with one.
TEST_F(QorinModuleCommands, CommandsThatNeedTheRootSceneFailWithoutOne) {
  struct Case {
    const char* key;
    commands::Arguments arguments;
  };
  const std::vector<Case> cases = {
      {"qor/scene/getAll", {}},
      {"qor/editor/history/createSnapshot", {MetaAny(std::string("Move")), MetaAny(true)}},
  };
  for (const Case& c : cases) {
    auto answers = run(c.key, c.arguments);
    ASSERT_EQ(answers.size(), 1u) << c.key;
    ASSERT_FALSE(answers.front().hasValue()) << c.key;
    EXPECT_TRUE(answers.front().error().contains(ErrorId::EDITOR_NO_SCENE_AVAILABLE)) << c.key;
  }

  // With a root scene both answer: the snapshot request is queued.
  auto& sceneEntities = engine.services.get<entities::SceneEntitiesService>();
  // An entity that carries the tag is all these two commands need for a root scene; it has no
  // other component here.
  sceneEntities.registry.emplace<scene::RootSceneTag>(sceneEntities.registry.create());
  auto listing = run("qor/scene/getAll", {});
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_TRUE(listing.front().hasValue());
  auto snapshot = run("qor/editor/history/createSnapshot", {MetaAny(std::string("Move")), MetaAny(true)});
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_TRUE(snapshot.front().hasValue());
}

TEST(QorinModuleCommandsDeathTest, ACoreCommandKeyRegisteredAgainEndsTheProcess) {
  // In this style the child process runs the test program anew up to the death test, which avoids
  // forking a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The engine is built inside the statement, so it exists in the child process that is expected
  // to die. The new command is an empty one: the key alone causes the end, and the text is matched
  // against what the child writes to its error output.
  EXPECT_DEATH(
      {
        testing::ModuleServices engine;
        engine.services.get<commands::CommandRegistry>().add("qor/render", std::make_unique<commands::Command>());
      },
      "An item has already been registered with the given key: 'qor/render'!");
}

}  // namespace
}  // namespace qor
