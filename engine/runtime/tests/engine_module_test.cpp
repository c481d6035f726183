/*
 * Checks the commands and reflection records that EngineModule registers, using a command harness
 * instead of a running engine. The fixture listens to the command registry before it initializes
 * the module, which lets a test compare the registered keys in order. Most command tests then go
 * through run(), which queues a command by name, updates once and hands back what the callback
 * received. Where a command needs a system to answer it, the test adds that system to the harness
 * first. The last test needs none of this and passes plain values to the colour collecting
 * function.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/archives/archival_system.h"
#include "engine/assets/asset_registry.h"
#include "engine/commands/command_system.h"
#include "engine/commands/execute.h"
#include "engine/commands/render_to_screen_command.h"
#include "engine/commands/tests/command_harness.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/ecs/meta_hash.h"
#include "engine/editor/camera/camera_clamping_systems.h"
#include "engine/editor/camera/zoom_to_block_command_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_reflection.h"
#include "engine/runtime/engine_module.h"
#include "engine/scene/scene_properties_changed_system.h"
#include "engine/scene/sorting_order_system.h"

namespace {

using qor::commands::Arguments;
using qor::commands::CallbackFn;
using qor::ecs::MetaAny;
using qor::editor::ClampCameraCommand;
using qor::editor::ClampCameraCommandResult;
using qor::reflection::MetaType;

// Answers every clamp command with a fixed result.
class FixedClampSystem : public qor::commands::ICommandSystem<ClampCameraCommand> {
 public:
  using ICommandSystem<ClampCameraCommand>::ICommandSystem;
  using ICommandSystem<ClampCameraCommand>::update;
  // Copies the two paddings into the scroll percentage, so a test can tell from the answer that
  // its own argument arrived: paddings 3 and 4 come back as x 3 and y 4.
  std::optional<qor::commands::CommandBuffer> update(const qor::ecs::Entity entity, const ClampCameraCommand& command,
                                                     qor::core::ServiceRegistry& services) const override {
    ClampCameraCommandResult result;
    result.scrollPercentage = {static_cast<float>(command.horizontalPaddingInPixels),
                               static_cast<float>(command.verticalPaddingInPixels)};
    return qor::commands::succeed(services.get<qor::entities::MainEntitiesService>(), entity, MetaAny(result));
  }
};

// Records the answers to one command. The callback keeps a pointer to this object, so the object
// has to stay alive and in place until the answer has come.
struct Received {
  int calls = 0;
  // Empty means that no answer came, which differs from an answer that holds an error. Tests check
  // calls before they look inside.
  std::optional<qor::Result<MetaAny>> result;
  CallbackFn callback() {
    return [this](const qor::Result<MetaAny>& r) {
      ++calls;
      result = r;
    };
  }
};

class EngineModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Connected before the module is initialized, because keys registered earlier would not be
    // recorded.
    qor::ecs::Sink{harness.registry().addedSignal}.connectCallable(
        [this](const std::string& key) { added.push_back(key); });
    EngineModule().initialize(harness.services);
  }

  // Runs `name` through execute and one update.
  Received run(const std::string& name, Arguments arguments) {
    // The callback points at this local, so run() suits commands that answer by the end of the one
    // update below.
    Received received;
    const qor::Result<void> queued = qor::execute(harness.services, name, arguments, received.callback());
    // Success here says that the command was accepted; whether it worked is told by the result in
    // received.
    EXPECT_TRUE(queued.hasValue()) << name;
    harness.update();
    return received;
  }

  // Creates an entity that carries just the root scene tag, which is enough for commands that ask
  // whether there is a scene.
  void addRootScene() {
    const qor::ecs::Entity root = harness.scene().registry.create();
    harness.scene().registry.emplace<qor::scene::RootSceneTag>(root);
  }

  qor::commands::testing::CommandHarness harness;
  std::vector<std::string> added;
};

TEST_F(EngineModuleTest, RegistersItsSixCommandsInOrderWithTheirTypes) {
  // The whole list is compared, so a command that is added, dropped or moved in the module has to
  // be changed here too.
  EXPECT_EQ(added, (std::vector<std::string>{"dravik/clampCameraAndRender", "dravik/text/getAllColorsUsedInTextElement",
                                             "dravik/clampCamera", "dravik/zoomToBlock", "dravik/getVersionInfo",
                                             "dravik/getCapabilitiesInfo"}));
  struct Case {
    std::string key;
    std::vector<MetaType> arguments;
    MetaType result;
  };
  // Both clamp commands take and return the same records. The info commands have an empty argument
  // list, and zooming reports void because it has no value to return.
  const std::vector<Case> cases = {
      {"dravik/clampCameraAndRender", {MetaType::fromType<ClampCameraCommand>()},
       MetaType::fromType<ClampCameraCommandResult>()},
      {"dravik/text/getAllColorsUsedInTextElement", {MetaType::fromType<qor::ecs::Entity>()},
       MetaType::fromType<std::vector<qor::types::Color>>()},
      {"dravik/clampCamera", {MetaType::fromType<ClampCameraCommand>()}, MetaType::fromType<ClampCameraCommandResult>()},
      {"dravik/zoomToBlock", {MetaType::fromType<qor::editor::ZoomToBlockCommand>()}, MetaType::fromType<void>()},
      {"dravik/getVersionInfo", {}, MetaType::fromType<std::string>()},
      {"dravik/getCapabilitiesInfo", {}, MetaType::fromType<std::string>()},
  };
  for (const Case& c : cases) {
    const qor::commands::Command& command = harness.registry().get(c.key);
    EXPECT_TRUE(command.argumentTypes == c.arguments) << c.key;
    EXPECT_TRUE(command.returnType == c.result) << c.key;
  }
}

TEST_F(EngineModuleTest, RegistersTheCameraRecordsForReflection) {
  struct Case {
    std::string name;
    std::vector<std::string> members;
    bool componentFunctions;
  };
  // The members are listed in the order in which reflection must return them. The flag tells
  // whether the type can be used as a component through reflection.
  const std::vector<Case> cases = {
      {"dravik/ClampCameraCommand", {"horizontalPaddingInPixels", "verticalPaddingInPixels"}, true},
      {"dravik/ClampCameraCommandResult", {"scrollPercentage", "sceneSize"}, false},
      {"dravik/DRAVIKZoomToBlockCommand", {"id", "padding"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MetaType type = MetaType::fromName(c.name);
    // Stops the test here, since the lookups below need a valid type.
    ASSERT_TRUE(type.isValid());
    std::vector<std::string> names;
    for (const auto& member : type.getMembers()) names.push_back(MetaType::getMemberName(member));
    EXPECT_EQ(names, c.members);
    for (const std::string& member : c.members) {
      // Each member has a second entry that yields a reference. It is found through the hash of
      // the plain name and reports that plain name, while its own key has a suffix: padding is
      // stored as "padding#byRef" as well.
      const auto twin = type.getByRefMember(qor::ecs::hashName(member));
      ASSERT_TRUE(twin.isValid()) << member;
      EXPECT_TRUE(twin.isReference());
      EXPECT_EQ(MetaType::getMemberName(twin), member);
      EXPECT_TRUE(type.handle().data(qor::ecs::hashName(member + "#byRef")));
    }
    // The two command components carry the nine per-component functions;
    // the result record carries none.
    namespace fn = qor::reflection::component_functions;
    for (const qor::ecs::IdType id :
         {fn::get, fn::patch, fn::set, fn::has, fn::addSystemUpdateDependency, fn::addSystemUpdateDependencyNonGenerated,
          fn::registerComponentEvents, fn::addComponentUpdatedEventCallback,
          fn::addComponentUpdatedImmediateEventCallback}) {
      EXPECT_EQ(type.getFunction(id).hasValue(), c.componentFunctions) << std::hex << id;
    }
    // Stricter than the loop above: the result record may have no functions whatsoever, not merely
    // lack these nine.
    EXPECT_EQ(type.handle().funcs().empty(), !c.componentFunctions);
  }
  // Registering again (a second engine) keeps one entry per member.
  qor::engine_module::registerReflection();
  // The record has two members, scrollPercentage and sceneSize; a second registration that
  // appended its entries would make this four.
  EXPECT_EQ(MetaType::fromName("dravik/ClampCameraCommandResult").getMembers().size(), 2u);
}

TEST_F(EngineModuleTest, ComponentCommandsReachTheirSystems) {
  // Added before the command runs, because the single update inside run() is when a system can
  // answer it.
  harness.commandSystems.push_back(std::make_unique<FixedClampSystem>(harness.main()));
  Received clamp = run("dravik/clampCamera", {MetaAny(ClampCameraCommand{3, 4})});
  ASSERT_EQ(clamp.calls, 1);
  ASSERT_TRUE(clamp.result->hasValue()) << clamp.result->error().getFullMessage();
  // A reference into the value held by clamp, valid as long as clamp is neither changed nor
  // destroyed.
  const auto& result = clamp.result->value().cast<const ClampCameraCommandResult&>();
  EXPECT_EQ(result.scrollPercentage.x, 3.0f);
  EXPECT_EQ(result.scrollPercentage.y, 4.0f);

  // The engine's zoom system answers: without a scene there is no camera.
  harness.commandSystems.push_back(qor::editor::makeZoomToBlockCommandSystem(harness.main()));
  Received zoom = run("dravik/zoomToBlock", {MetaAny(qor::editor::ZoomToBlockCommand{})});
  ASSERT_EQ(zoom.calls, 1);
  // A failing system answers through the same callback, once, with the error in the result.
  ASSERT_FALSE(zoom.result->hasValue());
  EXPECT_TRUE(zoom.result->error().contains(qor::ErrorId::EDITOR_ZOOM_NO_CAMERA));
}

TEST_F(EngineModuleTest, ClampAndRenderQueuesOneBatchOfTwoOnlyWithARootScene) {
  auto& queue = harness.queue();
  Received received;
  // Calls the command function directly instead of using run(), so that the queue can be examined
  // before an update works on it.
  qor::engine_module::clampCameraAndRenderCommand(harness.services, {MetaAny(ClampCameraCommand{5, 6})},
                                                  received.callback());
  // Without a root scene the answer comes during the call itself, and neither half of the pair is
  // queued.
  ASSERT_EQ(received.calls, 1);
  EXPECT_TRUE(received.result->error().contains(qor::ErrorId::SCENE_NOT_VALID));
  EXPECT_TRUE(queue.batches.empty());

  addRootScene();
  Received later;
  qor::engine_module::clampCameraAndRenderCommand(harness.services, {MetaAny(ClampCameraCommand{5, 6})},
                                                  later.callback());
  // With a scene the callback has to wait: queueing the batch is not yet an answer.
  EXPECT_EQ(later.calls, 0);
  ASSERT_EQ(queue.batches.size(), 1u);
  // A copy, so the entities can be looked up without holding on to the queue's own element.
  const qor::commands::CommandBuffer batch = queue.batches.front();
  ASSERT_EQ(batch.size(), 2u);
  auto& registry = harness.main().registry;
  // The clamp comes first and the render request second, so the frame is drawn after the camera
  // was clamped.
  EXPECT_EQ(registry.get<ClampCameraCommand>(batch[0]).verticalPaddingInPixels, 6);
  // The callback sits on the clamp entity, so the caller hears the result of the clamp.
  EXPECT_TRUE(registry.allOf<qor::commands::CommandCallback>(batch[0]));
  EXPECT_TRUE(registry.allOf<qor::commands::RenderToScreenCommand>(batch[1]));
  harness.update();
  // One answer for the batch of two. This test adds no clamp system, so it checks the number of
  // answers and not their content.
  EXPECT_EQ(later.calls, 1);
}

TEST_F(EngineModuleTest, InfoCommandsAnswerAtOnce) {
  Received capabilities = run("dravik/getCapabilitiesInfo", {});
  ASSERT_TRUE(capabilities.result->hasValue());
  EXPECT_EQ(capabilities.result->value().cast<std::string>(), "");

  Received version = run("dravik/getVersionInfo", {});
  ASSERT_TRUE(version.result->hasValue());
  const std::string text = version.result->value().cast<std::string>();
  ASSERT_FALSE(text.empty());
  // Every line, the last one included, ends with a newline; the splitting below relies on it, as
  // text after the last newline would be dropped.
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Cuts the text at each newline and goes on just behind it. For "a\nb\n" the ends are 1 and 3,
  // which gives "a" and "b" and no empty line at the end.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Has to stop the test on a mismatch, because fixed indices up to 5 are read below.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "DRAVIK Version:");
  // Searching backwards from position 0 can match at the very start only, so this is a test for a
  // prefix.
  EXPECT_EQ(lines[2].rfind("\tProject Version Minor  ", 0), 0u);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].front(), '\t') << lines[i];
  // The revision takes 40 characters, the length of a full SHA-1 commit id in Git. With the 14
  // characters before it, the line has 54.
  EXPECT_EQ(lines[5].size(), std::string("\tGIT Revision ").size() + 40);
}

TEST_F(EngineModuleTest, TextColoursAreTheRunColoursThenTheFill) {
  using qor::types::Color;
  auto& registry = harness.scene().registry;
  const Color red = qor::types::makeSRGBColor(1, 0, 0, 1);
  const Color blue = qor::types::makeSRGBColor(0, 0, 1, 1);
  const Color green = qor::types::makeSRGBColor(0, 1, 0, 1);
  // Destroyed at once, which leaves an id that no longer names a living entity.
  const qor::ecs::Entity gone = registry.create();
  registry.destroy(gone);
  const qor::ecs::Entity plain = registry.create();
  const qor::ecs::Entity fill = registry.create();
  registry.emplace<qor::designblocks::SolidColor>(fill, qor::designblocks::SolidColor{{}, green});
  // Makes a block with an 11 character text. The fill has three cases: true and false attach a
  // Fill that points to the green colour, enabled or disabled, while nullopt attaches no Fill at
  // all.
  auto textBlock = [&](std::vector<qor::designblocks::TextRunProps> runs, std::optional<bool> fillEnabled) {
    const qor::ecs::Entity e = registry.create();
    qor::designblocks::Text text;
    text.text = "Hello World";
    text.textRuns = std::move(runs);
    registry.emplace<qor::designblocks::Text>(e, std::move(text));
    if (fillEnabled) registry.emplace<qor::designblocks::Fill>(e, qor::designblocks::Fill{*fillEnabled, fill});
    return e;
  };
  // A run without a colour stands for text that takes its colour from elsewhere; the end is
  // exclusive, so 0 to 5 is "Hello".
  auto textRun = [](std::optional<Color> color, std::int32_t start, std::int32_t end) {
    qor::designblocks::TextRunProps props;
    props.color = color;
    props.runStart = start;
    props.runEnd = end;
    return props;
  };
  struct Case {
    std::string what;
    qor::ecs::Entity block;
    std::vector<Color> expected;
  };
  // Runs 0 to 5 and 5 to 11 cover the whole text, so the green fill is not listed. When the second
  // run has no colour, green follows red. A disabled fill counts like a missing one and gives the
  // default colour. A dead entity or one without text gives an empty list, which is still a
  // success.
  const std::vector<Case> cases = {
      {"a block that is gone", gone, {}},
      {"a block without text", plain, {}},
      {"two colours over the whole text", textBlock({textRun(red, 0, 5), textRun(blue, 5, 11)}, true), {red, blue}},
      {"one coloured run: then the fill", textBlock({textRun(red, 0, 5), textRun(std::nullopt, 5, 11)}, true), {red, green}},
      {"no runs, a disabled fill: the default", textBlock({}, false), {Color{}}},
      {"no runs, no fill: the default", textBlock({}, std::nullopt), {Color{}}},
  };
  for (const Case& c : cases) {
    Received received = run("dravik/text/getAllColorsUsedInTextElement", {MetaAny(c.block)});
    ASSERT_EQ(received.calls, 1) << c.what;
    ASSERT_TRUE(received.result->hasValue()) << c.what;
    EXPECT_EQ(received.result->value().cast<const std::vector<Color>&>(), c.expected) << c.what;
  }
}

// Covers the rule behind the text colour command without a registry: the run colours come in
// order, then the fill if some text has no colour of its own.
TEST(TextElementColorsTest, CollectsRunColoursThenTheFillOrDefault) {
  using qor::editor::TextRunColor;
  using qor::types::Color;
  const Color red = qor::types::makeSRGBColor(1, 0, 0, 1);
  const Color blue = qor::types::makeSRGBColor(0, 0, 1, 1);
  const Color fill = qor::types::makeSRGBColor(0, 1, 0, 1);
  struct Case {
    std::string what;
    std::vector<TextRunColor> runs;
    std::size_t textSize;
    // Empty when there is no solid fill to use; the default colour then takes its place.
    std::optional<Color> fill;
    std::vector<Color> expected;
  };
  // With a text of 5, coloured runs 0 to 2 and 2 to 5 leave nothing for the fill, and red is
  // listed twice because repeats are not merged. With 2 to 4 uncoloured, the fill is added once
  // and at the end, although the gap lies between red and blue.
  const std::vector<Case> cases = {
      {"no runs: the fill", {}, 5, fill, {fill}},
      {"no runs, no solid fill: the default", {}, 5, std::nullopt, {Color{}}},
      {"covered: only the runs, repeats kept", {{red, 0, 2}, {red, 2, 5}}, 5, fill, {red, red}},
      {"partly coloured", {{red, 0, 2}, {std::nullopt, 2, 4}, {blue, 4, 5}}, 5, fill, {red, blue, fill}},
      {"uncoloured runs only", {{std::nullopt, 0, 5}}, 5, std::nullopt, {Color{}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qor::editor::collectTextElementColors(c.runs, c.textSize, c.fill), c.expected) << c.what;
  }
}

}  // namespace
