// A small engine for the design-block core tests: the services the block
// model needs and a few block types (a graphic with a colour fill and a
// rectangle shape, a page, a group, a track, a scene and a camera) that
// record what the model asks of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/system_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks::testing {

// Builds a test fixture whose constructor fills a service registry, registers a block type under
// each key below and empties a shared call log. Tests make blocks with create, hang them in a tree
// with attach, run the model code and then read the log to see which blocks were updated, laid out
// or scaled and in what order. Most of the block types take their logging from one template base;
// the generator logs for itself and makes further blocks from its update, steered by its props.
// The types must be registered before a block of their key is created.
inline constexpr const char* kGraphic = "//test/graphic";
inline constexpr const char* kPage = "//test/page";
inline constexpr const char* kGroup = "//test/group";
inline constexpr const char* kTrack = "//test/track";
inline constexpr const char* kScene = "//test/scene";
inline constexpr const char* kCamera = "//test/camera";
inline constexpr const char* kFill = "//test/fill";
inline constexpr const char* kShape = "//test/shape";
inline constexpr const char* kEffect = "//test/effect";
inline constexpr const char* kGenerator = "//test/generator";

struct TestGraphicProps : BaseDesignBlockProps {
  float value = 1.0f;
  bool operator==(const TestGraphicProps&) const = default;
};
struct TestFillProps : BaseDesignBlockProps {
  float value = 0.5f;
  bool operator==(const TestFillProps&) const = default;
};
struct TestShapeProps : BaseDesignBlockProps {
  float cornerRadius = 2.0f;
  bool operator==(const TestShapeProps&) const = default;
};
struct TestEffectProps : BaseDesignBlockProps {};
struct TestGeneratorProps : BaseDesignBlockProps {
  // What the generator's update makes each frame.
  int designBlocks = 1;
  // When set, the update ends by making one effect render block for the generator itself, however
  // many design blocks it made, unless keep ended the update earlier.
  bool renderBlock = false;
  // When set, the update itself attaches what it generates to this block.
  Entity holder = ecs::nullEntity;
  // When set, the update keeps last frame's blocks where it can.
  bool keep = false;
  // The type of the design blocks it makes.
  std::string makes = kGraphic;
  // When set, the update sets up each block it makes, as a page sets up
  // its title: it gives it its own root and the generator's scene, and
  // asks for its update.
  bool setsUp = false;
  // When set, the update asks for this block's update.
  Entity asksFor = ecs::nullEntity;
  bool operator==(const TestGeneratorProps&) const = default;
};
struct TestSceneProps : BaseDesignBlockProps {};

// What the test block types were asked to do, in call order.
struct CallLog {
  std::vector<std::string> updates;      // "<type>:<entity>"
  std::vector<Entity> updated;           // the entities, same order
  std::vector<Entity> postLaidOut;
  // Gets the factor of applyScale and of applyUniformScale alike; an entry tells neither which of
  // them ran nor on which shape.
  std::vector<float> shapeScales;
};

inline CallLog& callLog() {
  // A static local of an inline function is one object for the whole program, so blocks and tests
  // in different source files share it. It also outlives a test, which is why the fixture empties
  // it.
  static CallLog log;
  return log;
}

// TBlock is the deriving class itself, passed on to DesignBlock, and TProps its props component.
// Both overrides record the entity and touch nothing else, so an update of such a block changes no
// component by itself.
template <typename TBlock, typename TProps>
class LoggingBlock : public DesignBlock<TBlock, TProps> {
 public:
  void update(core::ServiceRegistry& /*services*/, Entity entity, DesignBlockContext& /*context*/) const override {
    callLog().updated.push_back(entity);
  }
  void postLayout(core::ServiceRegistry& /*services*/, Entity entity) const override {
    callLog().postLaidOut.push_back(entity);
  }
};

class TestFillBlock final : public LoggingBlock<TestFillBlock, TestFillProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplace<RenderBlockTag>(entity);
    entities.registry.emplace<FillBlockTag>(entity);
    entities.registry.emplace<RenderBlockConnections>(entity);
  }
};

class TestShapeBlock final : public LoggingBlock<TestShapeBlock, TestShapeProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplace<RenderBlockTag>(entity);
    entities.registry.emplace<ShapeBlockTag>(entity);
    entities.registry.emplace<RenderBlockConnections>(entity);
  }
  // Scales through the base first and logs afterwards. Naming IDesignBlock in the call turns off
  // virtual dispatch; without it the override would call itself without end.
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                  float factor) const override {
    IDesignBlock::applyScale(registry, entities, entity, factor);
    callLog().shapeScales.push_back(factor);
  }
  // Logs the factor without calling the base, so this call by itself changes nothing on the shape,
  // unlike applyScale.
  void applyUniformScale(DesignBlocksRegistry& /*registry*/, SceneEntitiesService& /*entities*/, Entity /*entity*/,
                         float factor) const override {
    callLog().shapeScales.push_back(factor);
  }
};

class TestEffectBlock final : public LoggingBlock<TestEffectBlock, TestEffectProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplace<RenderBlockTag>(entity);
    entities.registry.emplace<EffectBlockTag>(entity);
    entities.registry.emplace<RenderBlockConnections>(entity);
  }
};

// A graphic: a colour fill and a rectangle shape, made with the block.
class TestGraphicBlock final : public LoggingBlock<TestGraphicBlock, TestGraphicProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplace<Fill>(entity, Fill{true, ecs::nullEntity});
    entities.registry.emplace<DesignBlockShape>(entity);
  }
  // Needs the components that addComponents puts on the entity, since patch and replace work on a
  // Fill and a DesignBlockShape that are already there. Until it has run, the Fill holds a null
  // entity.
  void createDefaultRenderBlocks(core::ServiceRegistry& services, Entity entity,
                                 RenderBlockCreationContext& context) const override {
    auto& reg = services.get<SceneEntitiesService>().registry;
    const Entity fill = context.generateRenderBlock(kFill, entity);
    // Patching value alone keeps the true that addComponents stored beside it.
    reg.patch<Fill>(entity, [fill](Fill& f) { f.value = fill; });
    const Entity shape = context.generateRenderBlock(kShape, entity);
    reg.replace<DesignBlockShape>(entity, DesignBlockShape{shape});
  }
};

class TestPageBlock final : public LoggingBlock<TestPageBlock, Page> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplace<PageTag>(entity);
  }
};

class TestGroupBlock final : public LoggingBlock<TestGroupBlock, Group> {};

class TestTrackBlock final : public LoggingBlock<TestTrackBlock, TestSceneProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    // Track sits beside the props as a component of its own; it is not the props type, as Page and
    // Group are for their blocks.
    entities.registry.emplace<Track>(entity);
  }
};

class TestSceneBlock final : public LoggingBlock<TestSceneBlock, SceneProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override {
    entities.registry.emplace<scene::SceneTag>(entity);
  }
};

class TestCameraBlock final : public LoggingBlock<TestCameraBlock, Camera> {};

// Generates, each frame, the design blocks (and render block) its props ask
// for.
class TestGeneratorBlock final : public DesignBlock<TestGeneratorBlock, TestGeneratorProps> {
 public:
  // Works in a fixed order: log the update, ask for the update of asksFor, try to keep last
  // frame's blocks, and otherwise make new ones. The log entry and the request therefore happen
  // even on a frame where nothing is made.
  void update(core::ServiceRegistry& services, Entity entity, DesignBlockContext& context) const override {
    callLog().updated.push_back(entity);
    auto& reg = services.get<SceneEntitiesService>().registry;
    // A copy, not a reference: with makes set to the generator key the loop adds more components
    // of this very type, which may move the stored ones and leave a reference dangling.
    const TestGeneratorProps props = reg.get<TestGeneratorProps>(entity);
    // The fixture adds no walk tracker, so this can be null; the update requests below are then
    // skipped and the rest goes on as usual.
    auto* tracker = services.getService<DesignBlocksWalkTracker>();
    if (tracker != nullptr && props.asksFor != ecs::nullEntity) tracker->requestUpdate(props.asksFor);
    // keepGeneratedBlocks is an optional callback. When it is empty or answers false, the update
    // falls through and makes its blocks anew.
    if (props.keep && context.keepGeneratedBlocks && context.keepGeneratedBlocks()) return;
    for (int i = 0; i < props.designBlocks; ++i) {
      const Entity made = context.generateDesignBlock(props.makes);
      if (props.setsUp) {
        reg.emplaceOrReplace<RootElement>(made, RootElement{made});
        const auto* scene = reg.tryGet<scene::SceneRef>(entity);
        // A generator that belongs to no scene hands on a null reference; the made block has the
        // component in either case.
        reg.emplaceOrReplace<scene::SceneRef>(made, scene::SceneRef{scene != nullptr ? scene->value : ecs::nullEntity});
        if (tracker != nullptr) tracker->requestUpdate(made);
      }
      if (props.holder != ecs::nullEntity) {
        EXPECT_TRUE(DesignBlockActions::addToParent(services.get<SceneEntitiesService>(), made, props.holder).hasValue());
      }
    }
    if (props.renderBlock) context.generateRenderBlock(kEffect, entity);
  }
};

class BlockModelTest : public ::testing::Test {
 protected:
  BlockModelTest() {
    scene_ = &services.add(std::make_unique<SceneEntitiesService>());
    main_ = &services.add(std::make_unique<entities::MainEntitiesService>());
    types_ = &services.add(std::make_unique<DesignBlocksRegistry>());
    services.add(std::make_unique<entities::SystemService>());
    types_->add(kGraphic, std::make_unique<TestGraphicBlock>());
    types_->add(kPage, std::make_unique<TestPageBlock>());
    types_->add(kGroup, std::make_unique<TestGroupBlock>());
    types_->add(kTrack, std::make_unique<TestTrackBlock>());
    types_->add(kScene, std::make_unique<TestSceneBlock>());
    types_->add(kCamera, std::make_unique<TestCameraBlock>());
    types_->add(kFill, std::make_unique<TestFillBlock>());
    types_->add(kShape, std::make_unique<TestShapeBlock>());
    types_->add(kEffect, std::make_unique<TestEffectBlock>());
    types_->add(kGenerator, std::make_unique<TestGeneratorBlock>());
    callLog() = CallLog{};
  }

  ecs::Registry& reg() { return scene_->registry; }
  SceneEntitiesService& scene() { return *scene_; }

  Entity create(const std::string& key) { return DesignBlockActions::createBlock(services, key); }
  // On failure ASSERT_TRUE returns from this helper and not from the test that called it, which
  // carries on with an unattached child.
  void attach(Entity child, Entity parent) { ASSERT_TRUE(DesignBlockActions::addToParent(*scene_, child, parent).hasValue()); }
  // Returns a copy, so a list taken before a change can be compared with one taken after it. The
  // parent must have a Children component.
  std::vector<Entity> children(Entity parent) { return reg().get<scene::Children>(parent).value; }
  Entity fillOf(Entity block) { return reg().get<Fill>(block).value; }
  Entity shapeOf(Entity block) { return reg().get<DesignBlockShape>(block).value; }
  void setRole(core::EditorRole role) { getSingletonComponent<settings::QORSettings>(main_->registry).role = role; }

  // A root scene with a camera and one page.
  struct SceneTree {
    Entity scene;
    Entity camera;
    Entity page;
  };
  // Every call makes a separate scene and tags it as root, so a second call in one test leaves two
  // root scenes in the registry. The camera is attached before the page.
  SceneTree makeScene() {
    SceneTree tree;
    tree.scene = create(kScene);
    reg().emplace<scene::RootSceneTag>(tree.scene);
    tree.camera = create(kCamera);
    attach(tree.camera, tree.scene);
    tree.page = create(kPage);
    attach(tree.page, tree.scene);
    return tree;
  }

  core::ServiceRegistry services;
  SceneEntitiesService* scene_ = nullptr;
  entities::MainEntitiesService* main_ = nullptr;
  DesignBlocksRegistry* types_ = nullptr;
};

}  // namespace qor::designblocks::testing
