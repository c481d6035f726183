// The design-blocks module: its block-type keys, the layout change command
// and the cutout block's document form.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include "engine/assets/asset_registry.h"
#include "engine/commands/command_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/registration/block_type_registration.h"
#include "engine/designblocks/registration/designblocks_module.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {
namespace {

using reflection::MetaType;

// The services the main engine module leaves for this module: entity
// services, the block-type registry with the built-in types and the
// command registry.
struct ModuleFixture : ::testing::Test {
  // Owns the services that the pointers below refer to.
  core::ServiceRegistry services;
  SceneEntitiesService* scene = nullptr;
  DesignBlocksRegistry* blocks = nullptr;
  commands::CommandRegistry* commandRegistry = nullptr;
  // Number of keys before the module is initialized, and so the index of the module's first key.
  std::size_t builtInCount = 0;

  // The order matters: the module's initialize() adds to the block-type and command registries, so
  // both must exist, and the built-in types must be registered and counted before it runs.
  ModuleFixture() {
    scene = &services.add(std::make_unique<SceneEntitiesService>());
    services.add(std::make_unique<entities::MainEntitiesService>());
    blocks = &services.add(std::make_unique<DesignBlocksRegistry>());
    commandRegistry = &commands::CommandRegistry::create(services);
    registerBuiltInBlockTypes(*blocks);
    builtInCount = keys().size();
    // The module object is a temporary that is gone after this statement, so whatever it registers
    // has to work without it.
    DesignBlocksModule().initialize(services);
  }

  ecs::Registry& reg() { return scene->registry; }

  // The registry is walked from the newest entry to the oldest; reversing gives the order of
  // registration.
  std::vector<std::string> keys() {
    std::vector<std::string> found;
    blocks->forEach([&](const std::string& key, IDesignBlock&) { found.push_back(key); });
    std::reverse(found.begin(), found.end());
    return found;
  }

  // Tells three outcomes apart: empty when the command is not registered or did not answer,
  // otherwise a result holding an error or a value. The callback writes to a local variable, so
  // this suits a command that answers before its body returns.
  std::optional<Result<ecs::MetaAny>> run(commands::Arguments arguments) {
    std::optional<Result<ecs::MetaAny>> outcome;
    const commands::Command* command = commandRegistry->find(kChangeLayoutCommand);
    if (command == nullptr) return outcome;
    command->body(services, arguments, [&](const Result<ecs::MetaAny>& result) { outcome = result; });
    return outcome;
  }

  // Writes the layout straight into the props without running the command, so a scene made with a
  // stacked layout gets no stack block from this helper.
  Entity makeScene(types::SceneLayout layout) {
    const Entity root = DesignBlockActions::createBlock(services, "//velmar.qor/scene");
    // Makes sure the component exists, as the patch on the next line needs it.
    reg().getOrEmplace<SceneProps>(root);
    reg().patch<SceneProps>(root, [layout](SceneProps& props) { props.layout = layout; });
    return root;
  }

  Entity addChild(Entity parent, const std::string& key) {
    const Entity child = DesignBlockActions::createBlock(services, key);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(DesignBlockActions::addToParent(*scene, child, parent).hasValue());
    return child;
  }

  // Returns a copy, so a list taken before a command can be compared with the one after it. A
  // block without children gives an empty list.
  std::vector<Entity> children(Entity parent) {
    const auto* list = reg().tryGet<scene::Children>(parent);
    return list != nullptr ? list->value : std::vector<Entity>{};
  }
  std::string typeKey(Entity block) { return reg().get<DesignBlockType>(block).key; }
};

TEST_F(ModuleFixture, RegistersItsKeysOnceInTableOrderAfterTheBuiltInOnes) {
  const std::vector<std::string> all = keys();
  // Cuts off the built-in keys, leaving the module's own in registration order.
  const std::vector<std::string> own(all.begin() + static_cast<std::ptrdiff_t>(builtInCount), all.end());
  // The keys of the module whose block classes exist, in the module's order.
  const std::vector<std::string> expected = {
      "SolidBorder", "SolidColorFill", "//velmar.qor/effect/adjustments", "//velmar.qor/effect/cross_cut",
      "//velmar.qor/effect/lut_filter", "//velmar.qor/effect/duotone_filter",
      "//velmar.qor/effect/hsp_selective_adjustments", "//velmar.qor/effect/pixelize",
      "//velmar.qor/effect/radial_pixel", "//velmar.qor/effect/liquid", "//velmar.qor/effect/outliner",
      "//velmar.qor/effect/dot_pattern", "//velmar.qor/effect/posterize", "//velmar.qor/effect/tv_glitch",
      "//velmar.qor/effect/half_tone", "//velmar.qor/effect/linocut", "//velmar.qor/effect/shifter",
      "//velmar.qor/effect/mirror", "//velmar.qor/effect/glow", "//velmar.qor/effect/vignette",
      "//velmar.qor/effect/tilt_shift", "//velmar.qor/effect/extrude_blur", "//velmar.qor/effect/sharpie",
      "//velmar.qor/effect/mask_color", "//velmar.qor/effect/recolor", "//velmar.qor/effect/green_screen",
      "//velmar.qor/blur/uniform", "//velmar.qor/blur/linear", "//velmar.qor/blur/mirrored",
      "//velmar.qor/blur/radial", "//velmar.qor/stack", "//velmar.qor/page", "//velmar.qor/audio", "//velmar.qor/text",
      "//velmar.qor/caption", "//velmar.qor/captionTrack",
      "//velmar.qor/shape/vector_path", "//velmar.qor/cutout", "//velmar.qor/shape/rect",
      "//velmar.qor/shape/ellipse", "//velmar.qor/shape/line", "//velmar.qor/shape/star",
      "//velmar.qor/shape/polygon", "//velmar.qor/group", "//velmar.qor/track", "//velmar.qor/metrics", "//velmar.qor/image",
      "//velmar.qor/sticker", "//velmar.qor/shapes/rect", "//velmar.qor/shapes/ellipse",
      "//velmar.qor/shapes/line", "//velmar.qor/shapes/star", "//velmar.qor/shapes/polygon",
      "//velmar.qor/vector_path"};
  // Compares the complete list, so a type added to the module, removed or moved has to be changed
  // in the list above as well.
  EXPECT_EQ(own, expected);
  EXPECT_EQ(blocks->get(kCutoutBlockKey).typeName, "qor::designblocks::CutoutBlock");
  // The two keys of the track class have instances of their own.
  EXPECT_NE(&blocks->get("//velmar.qor/track"), &blocks->get("//velmar.qor/captionTrack"));
  // The cutout's props type is the reflected Cutout.
  EXPECT_EQ(blocks->get(kCutoutBlockKey).getPropsMetaType(), MetaType::fromName("qor/designblocks/Cutout"));
  // Text and caption blocks share the reflected Text.
  for (const char* key : {"//velmar.qor/text", "//velmar.qor/caption"}) {
    EXPECT_EQ(blocks->get(key).getPropsMetaType(), MetaType::fromName("qor/designblocks/Text")) << key;
  }
}

TEST_F(ModuleFixture, AddsTheBlockStateService) {
  EXPECT_TRUE(services.has<DesignBlockStateService>());
  EXPECT_EQ(services.get<DesignBlockStateService>().name, "qor::designblocks::DesignBlockStateService");
}

// The per-component functions reach the scene's components by name.
TEST_F(ModuleFixture, ComponentsAreReadAndWrittenByName) {
  const Entity stack = DesignBlockActions::createBlock(services, "//velmar.qor/stack");
  using Utils = reflection::ComponentReflectionUtils;
  ASSERT_TRUE(Utils::setComponentValue(*scene, stack, "qor/designblocks/Stack", "spacing", ecs::MetaAny(7.0f))
                  .hasValue());
  EXPECT_EQ(reg().get<Stack>(stack).spacing, 7.0f);
  const auto read = Utils::getComponentValue(*scene, stack, "qor/designblocks/Stack", "spacingInScreenspace");
  ASSERT_TRUE(read.hasValue());
  // Nothing in this test sets the field, so true is the value a newly created stack starts with.
  EXPECT_TRUE(*read.value().tryCast<bool>());

  // A tag has no getComponent; hasComponent answers for it.
  const auto has = MetaType::fromName("qor/designblocks/OutOfPageTag")
                       .getFunction(reflection::component_functions::has.value())
                       .value();
  // The scene is passed by reference, so the function looks at the live registry and its answer
  // changes once the tag is put on below.
  EXPECT_FALSE(*has.invoke(ecs::MetaAny(), ecs::MetaAny::ref(*scene), stack).value().tryCast<bool>());
  reg().emplace<OutOfPageTag>(stack);
  EXPECT_TRUE(*has.invoke(ecs::MetaAny(), ecs::MetaAny::ref(*scene), stack).value().tryCast<bool>());
  // Fails although the block carries the tag at this point: a tag holds no value to read.
  EXPECT_FALSE(Utils::getComponentValue(*scene, stack, "qor/designblocks/OutOfPageTag", "").hasValue());
}

TEST_F(ModuleFixture, RegistersTheLayoutCommandWithItsTypes) {
  // Spelled out here, while run() goes by the constant, so a change of the command's public name
  // shows up in this test.
  const commands::Command* command = commandRegistry->find("qor/scene/changeLayout");
  ASSERT_NE(command, nullptr);
  // The order is that of the argument lists passed to run(): scene, layout, spacing, and whether
  // the spacing is in screen space.
  const std::vector<MetaType> expected{MetaType::fromType<Entity>(), MetaType::fromType<types::SceneLayout>(),
                                       MetaType::fromType<float>(), MetaType::fromType<bool>()};
  EXPECT_EQ(command->argumentTypes, expected);
  EXPECT_EQ(command->returnType, MetaType::fromType<void>());
}

TEST_F(ModuleFixture, FreeToStackedMovesThePagesIntoANewStack) {
  const Entity root = makeScene(types::SceneLayout::Free);
  const Entity first = addChild(root, "//velmar.qor/page");
  const Entity second = addChild(root, "//velmar.qor/page");
  const auto outcome = run({root, types::SceneLayout::HorizontalStack, 12.5f, false});
  // Checked on its own first, because the next line dereferences the optional.
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->hasValue());
  // The command returns void, so success carries an empty value.
  EXPECT_FALSE(outcome->value().isValid());

  std::vector<Entity> stacks;
  for (Entity child : children(root)) {
    // Picks the stack out by its type key, so other children of the root do not disturb the check.
    if (typeKey(child) == "//velmar.qor/stack") stacks.push_back(child);
  }
  // Stops the test unless there is exactly one stack; front() on an empty vector is undefined.
  ASSERT_EQ(stacks.size(), 1u);
  const Entity stack = stacks.front();
  // Both pages are now below the stack, in the order they had below the root.
  EXPECT_EQ(children(stack), (std::vector<Entity>{first, second}));
  EXPECT_TRUE(reg().allOf<DisableSelectionTag>(stack));
  EXPECT_TRUE(reg().allOf<layout::Size>(stack));
  // This reference is used up before the next command runs; after that the component is fetched
  // again.
  const Stack& props = reg().get<Stack>(stack);
  EXPECT_EQ(props.axis, types::StackAxis::Horizontal);
  EXPECT_EQ(props.spacing, 12.5f);
  EXPECT_FALSE(props.spacingInScreenspace);
  EXPECT_EQ(reg().get<SceneProps>(root).layout, types::SceneLayout::HorizontalStack);

  // Between stacked layouts the stack takes the new axis and spacing.
  const auto again = run({root, types::SceneLayout::DepthStack, 3.0f, true});
  ASSERT_TRUE(again.has_value() && again->hasValue());
  // Looked up on the same entity as before: going from one stacked layout to another changes the
  // existing stack and does not replace it.
  EXPECT_EQ(reg().get<Stack>(stack).axis, types::StackAxis::Depth);
  EXPECT_EQ(reg().get<Stack>(stack).spacing, 3.0f);
  EXPECT_TRUE(reg().get<Stack>(stack).spacingInScreenspace);
  EXPECT_EQ(children(stack), (std::vector<Entity>{first, second}));
  EXPECT_EQ(reg().get<SceneProps>(root).layout, types::SceneLayout::DepthStack);
}

TEST_F(ModuleFixture, FreeToFreeChangesNoBlock) {
  const Entity root = makeScene(types::SceneLayout::Free);
  addChild(root, "//velmar.qor/page");
  const std::vector<Entity> before = children(root);
  // The spacing of 10 and the screen-space flag have no effect here: a free scene has no stack to
  // hold them and the command must not make one.
  const auto outcome = run({root, types::SceneLayout::Free, 10.0f, true});
  ASSERT_TRUE(outcome.has_value() && outcome->hasValue());
  EXPECT_EQ(children(root), before);
  EXPECT_EQ(reg().get<SceneProps>(root).layout, types::SceneLayout::Free);
}

TEST_F(ModuleFixture, RefusesWhatItCannotDo) {
  const Entity stacked = makeScene(types::SceneLayout::VerticalStack);
  const Entity notAScene = addChild(stacked, "//velmar.qor/page");
  // Destroyed at once, which leaves a handle to an entity that no longer exists. Nothing is
  // created after it in this test that could take its place.
  const Entity dead = reg().create();
  reg().destroy(dead);
  struct Case {
    commands::Arguments arguments;
    ErrorId error;
  };
  // The last two rows also ask the stacked scene for Free, which the first row shows is refused,
  // yet their expected errors concern the arguments. The count and types are thus judged before
  // the layout. The fourth row has three arguments instead of four, and the fifth a float where
  // the layout belongs.
  const Case cases[] = {
      {{stacked, types::SceneLayout::Free, 0.0f, false}, ErrorId::BLOCK_AUTO_TO_FREE_LAYOUT_UNSUPPORTED},
      {{dead, types::SceneLayout::Free, 0.0f, false}, ErrorId::SCENE_ENTITY_INVALID},
      {{notAScene, types::SceneLayout::Free, 0.0f, false}, ErrorId::SCENE_ENTITY_NOT_A_SCENE},
      {{stacked, types::SceneLayout::Free, 0.0f}, ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT},
      {{stacked, 1.0f, 0.0f, false}, ErrorId::EDITOR_COMMAND_ARG_TYPE_MISMATCH},
  };
  for (const auto& c : cases) {
    const auto outcome = run(c.arguments);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->hasValue());
    // Asks whether the error contains the id instead of comparing for equality, so further context
    // around it does no harm.
    EXPECT_TRUE(outcome->error().contains(c.error)) << outcome->error().getMessage();
  }
  // Nothing changed on the stacked scene.
  EXPECT_EQ(reg().get<SceneProps>(stacked).layout, types::SceneLayout::VerticalStack);
  // The page is still directly below the scene: a refused command must not have moved it halfway.
  EXPECT_EQ(children(stacked), (std::vector<Entity>{notAScene}));
}

TEST_F(ModuleFixture, NewCutoutStaysOnTopWithoutBlendMode) {
  // No setter runs after the creation, so the checks below describe what the block type itself
  // gives a new cutout.
  const Entity cutout = DesignBlockActions::createBlock(services, kCutoutBlockKey);
  EXPECT_TRUE(reg().get<CommonDesignBlockProps>(cutout).alwaysOnTop);
  EXPECT_FALSE(reg().allOf<types::BlendMode>(cutout));
  EXPECT_EQ(reg().get<Cutout>(cutout), Cutout{});
  EXPECT_EQ(reg().get<editor::CornerHandleBehavior>(cutout).mode, 2u);
  EXPECT_TRUE(reg().allOf<CachedPaths>(cutout));
}

TEST_F(ModuleFixture, CutoutDocumentRoundTripsAtEachVersion) {
  const IDesignBlock& type = blocks->get(kCutoutBlockKey);
  const Entity source = DesignBlockActions::createBlock(services, kCutoutBlockKey);
  // Sets the four fields that the document carries, so the comparison after loading covers each of
  // them.
  reg().patch<Cutout>(source, [](Cutout& cutout) {
    cutout.path = "M0 0L10 0L10 10Z";
    cutout.offset = -2.5f;
    cutout.type = types::CutoutType::Dashed;
    cutout.smoothing = 4.0f;
  });
  auto text = types::writeJsonObject(
      [&](cereal::JSONOutputArchive& archive) { type.serialize(services, archive, source); });
  ASSERT_TRUE(text.hasValue());
  // Searches the raw text, including the one space after the colon, so this also depends on how
  // the archive lays out its JSON.
  EXPECT_NE(text.value().find("\"version\": 2"), std::string::npos) << text.value();

  // A second block, so that equality with the source has to come from the document.
  const Entity target = DesignBlockActions::createBlock(services, kCutoutBlockKey);
  // Loads into the same target every time, so a later document meets the values left by the
  // earlier ones.
  const auto load = [&](const std::string& document) {
    return types::readJsonObject(
        document, [&](cereal::JSONInputArchive& archive) { type.deserialize(services, archive, target); });
  };
  ASSERT_TRUE(load(text.value()).hasValue());
  EXPECT_EQ(reg().get<Cutout>(target), reg().get<Cutout>(source));

  // Version 1 has no smoothing; version 2 must carry it.
  ASSERT_TRUE(load(R"({"version": 1, "path": "M0 0L1 1", "offset": 1.5, "type": 0})").hasValue());
  // The target still had a smoothing of 4 from the document loaded before, so the expected 0 shows
  // that an old document resets the field and does not leave it as it was. Type 0 reads as Solid.
  EXPECT_EQ(reg().get<Cutout>(target), (Cutout{{}, "M0 0L1 1", 1.5f, types::CutoutType::Solid, 0.0f}));
  // A copy, not a reference, as the loads below go to the same component and would change a
  // reference along with it.
  const Cutout kept = reg().get<Cutout>(target);
  // In order: smoothing missing, a type number that is not accepted, a number where the path text
  // belongs, and no version.
  const char* broken[] = {R"({"version": 2, "path": "M0 0", "offset": 1, "type": 0})",
                          R"({"version": 2, "path": "M0 0", "offset": 1, "type": 7, "smoothing": 0})",
                          R"({"version": 2, "path": 3, "offset": 1, "type": 0, "smoothing": 0})",
                          R"({"path": "M0 0", "offset": 1, "type": 0, "smoothing": 0})"};
  for (const char* document : broken) {
    EXPECT_FALSE(load(document).hasValue()) << document;
    // A failed load must leave the block untouched, even when some fields were readable. The first
    // document has a valid path and offset, so storing fields one by one as they are read would
    // show up here as a changed path.
    EXPECT_EQ(reg().get<Cutout>(target), kept) << document;
  }
}

TEST_F(ModuleFixture, CutoutScalesItsPathOffsetAndSmoothing) {
  const IDesignBlock& type = blocks->get(kCutoutBlockKey);
  const Entity cutout = DesignBlockActions::createBlock(services, kCutoutBlockKey);
  reg().patch<Cutout>(cutout, [](Cutout& props) {
    props.path = "M1 2L3 4";
    props.offset = 1.5f;
    props.smoothing = 2.0f;
  });
  // The factor 2 applies to the coordinates inside the path text as well as to both numbers: 1 2 3
  // 4 becomes 2 4 6 8, the offset 1.5 becomes 3 and the smoothing 2 becomes 4. Doubling such
  // floats is exact, so plain equality is enough below.
  type.applyUniformScale(*blocks, *scene, cutout, 2.0f);
  const Cutout& scaled = reg().get<Cutout>(cutout);
  // Compared as text, so the scaled path must also be written in the same compact form, without
  // extra spaces or decimals.
  EXPECT_EQ(scaled.path, "M2 4L6 8");
  EXPECT_EQ(scaled.offset, 3.0f);
  EXPECT_EQ(scaled.smoothing, 4.0f);
}

}  // namespace
}  // namespace qor::designblocks
