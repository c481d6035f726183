// A small engine for the serializer tests: the scene and main registries,
// the block-type registry with a handful of block types, the command queue,
// the spot colour registries and the compression service.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/commands/command_queue.h"
#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/json_fields.h"

namespace qor::editor::testing {

using ecs::Entity;
namespace db = designblocks;
namespace rio = types::jsonfields;

// Starts at 1.0, which neither a version 1 document (0.5) nor buildScene (0.25) gives, so a value
// that was never loaded stands out in a comparison.
struct TestGraphicProps : db::BaseDesignBlockProps {
  float opacity = 1.0f;
  // The defaulted comparison takes in the base class as well as opacity.
  bool operator==(const TestGraphicProps&) const = default;
};

// A design block whose document form is "version" 2 and "opacity"; version
// 1 elements lack the key and read as 0.5.
class TestGraphic final : public db::DesignBlock<TestGraphic, TestGraphicProps> {
 public:
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity e) const override {
    auto& props = services.get<entities::SceneEntitiesService>().registry.get<TestGraphicProps>(e);
    // This number steers deserialize: with a 1 here the reader would skip the stored opacity and
    // return 0.5.
    rio::writeVersion(archive, 2);
    rio::writeFloatOrZero(archive, "opacity", props.opacity);
  }
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity e) const override {
    auto& reg = services.get<entities::SceneEntitiesService>().registry;
    const int version = rio::readVersion(archive);
    // The key is looked up only from version 2 on. An element with opacity 0.25 reads as 0.25
    // under version 2, but as 0.5 under version 1.
    const float opacity = version >= 2 ? rio::readFloat(archive, "opacity") : 0.5f;
    // Both reads are done before the component is touched, so the patch only stores a value
    // already in hand.
    reg.patch<TestGraphicProps>(e, [&](auto& p) { p.opacity = opacity; });
  }
};

struct TestFillProps : db::BaseDesignBlockProps {
  std::string uri;
  bool operator==(const TestFillProps&) const = default;
};

// A fill render block with one resource URI.
class TestImageFill final : public db::DesignBlock<TestImageFill, TestFillProps> {
 public:
  // attachFill fetches the connections right after creating a fill and inserts into them, so the
  // component has to be in place by then.
  void addComponents(db::SceneEntitiesService& entities, Entity e) const override {
    entities.registry.emplaceOrReplace<db::RenderBlockTag>(e);
    entities.registry.emplaceOrReplace<db::RenderBlockConnections>(e);
  }
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity e) const override {
    rio::writeVersion(archive, 1);
    rio::writeString(archive, "uri", services.get<entities::SceneEntitiesService>().registry.get<TestFillProps>(e).uri);
  }
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity e) const override {
    // The call reads the version but drops the result: there is a single form, whatever the
    // number.
    rio::readVersion(archive);
    std::string uri = rio::readString(archive, "uri");
    services.get<entities::SceneEntitiesService>().registry.patch<TestFillProps>(e, [&](auto& p) { p.uri = uri; });
  }
  // Either callback may be empty and is then skipped, as calling an empty std::function throws.
  // When both are given, read sees the URI as it was before rewrite changes it.
  void iterateResources(db::SceneEntitiesService& entities, Entity e, const std::function<void(const std::string&)>& read,
                        const std::function<void(std::string&)>& rewrite) const override {
    auto& props = entities.registry.get<TestFillProps>(e);
    if (read) read(props.uri);
    if (rewrite) {
      rewrite(props.uri);
      // The rewrite has already altered the string in place, so this patch has nothing left to
      // set. It only sends the change through the registry's patch call, as deserialize does.
      entities.registry.patch<TestFillProps>(e, [](auto&) {});
    }
  }
};

// The scene block: SceneTag and SceneProps; its document form carries the
// design unit, DPI and layout.
class TestScene final : public db::DesignBlock<TestScene, db::SceneProps> {
 public:
  // Adds the tag alone; the props are set by deserialize or come from the block's creation.
  void addComponents(db::SceneEntitiesService& entities, Entity e) const override {
    entities.registry.emplaceOrReplace<scene::SceneTag>(e);
  }
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity e) const override {
    const auto& props = services.get<entities::SceneEntitiesService>().registry.get<db::SceneProps>(e);
    rio::writeVersion(archive, 1);
    // Enumerations are stored as their numbers, so renumbering the enumerators would change the
    // meaning of saved documents.
    rio::writeUint(archive, "designUnit", static_cast<std::uint32_t>(props.designUnit));
    rio::writeFloatOrZero(archive, "dpi", props.dpi);
    rio::writeUint(archive, "layout", static_cast<std::uint32_t>(props.layout));
  }
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity e) const override {
    rio::readVersion(archive);
    // Filled as a local value and stored whole at the end, unlike the patches of the other blocks:
    // any field not read below goes back to its default.
    db::SceneProps props;
    props.designUnit = rio::readEnum(archive, "designUnit", types::DesignUnit::Inch);
    props.dpi = rio::readFloat(archive, "dpi");
    props.layout = rio::readEnum(archive, "layout", types::SceneLayout::DepthStack);
    services.get<entities::SceneEntitiesService>().registry.emplaceOrReplace<db::SceneProps>(e, props);
  }
};

struct TestPageProps : db::BaseDesignBlockProps {
  bool operator==(const TestPageProps&) const = default;
};
// Overrides neither serialize nor deserialize, so a page has whatever document form the base class
// gives it.
class TestPage final : public db::DesignBlock<TestPage, TestPageProps> {
 public:
  void addComponents(db::SceneEntitiesService& entities, Entity e) const override {
    entities.registry.emplaceOrReplace<db::PageTag>(e);
  }
};

// GoogleTest constructs a new fixture object for each test, so entities, spot colours and queued
// commands do not carry over from one test to the next.
struct SerializerFixture : ::testing::Test {
  SerializerFixture() {
    scene = &services.add(std::make_unique<entities::SceneEntitiesService>());
    main = &services.add(std::make_unique<entities::MainEntitiesService>());
    types = &services.add(std::make_unique<db::DesignBlocksRegistry>());
    queue = &services.add(std::make_unique<commands::CommandQueue>());
    spots = &services.add(std::make_unique<scene::SpotColorRegistry>());
    cutouts = &services.add(std::make_unique<scene::CutoutSpotColorRegistry>());
    // Registered under the interface type, as the serializer below is, so that code asking for the
    // interface finds it. No pointer is kept because the fixture itself does not use it.
    services.add<compression::ICompressionService>(std::make_unique<compression::CompressionService>());
    serializer = &services.add<serialize::ISerializer>(std::make_unique<SceneSerializer>());
    types->add("//velmar.qor/scene", std::make_unique<TestScene>());
    types->add("//velmar.qor/page", std::make_unique<TestPage>());
    types->add("//velmar.qor/graphic", std::make_unique<TestGraphic>());
    // Four keys, from graphic to base_image, are served by TestGraphic, each with an instance of
    // its own. Their entities share one props type and one document form and differ by key.
    types->add("//velmar.qor/shapes/ellipse", std::make_unique<TestGraphic>());
    types->add("//velmar.qor/image", std::make_unique<TestGraphic>());
    types->add("//velmar.qor/base_image", std::make_unique<TestGraphic>());
    types->add("//velmar.qor/fill/image", std::make_unique<TestImageFill>());
  }

  // Shorthand for the scene registry; entities of the main registry are reached through the main
  // pointer.
  ecs::Registry& reg() { return scene->registry; }

  // The key is needed twice: to find the block type, and again for createEntity, because one class
  // may stand behind several keys.
  Entity create(const std::string& key) {
    return types->get(key).createEntity(key, services, core::EditorRole::Creator);
  }

  // Links both directions, so that the tree can be walked down and up. The parent must already
  // have Children, and the child goes to the end, so the order of calls is the order of children.
  // Meant for a child without a parent: the list of an earlier parent is not updated.
  void attach(Entity child, Entity parent) {
    reg().get<scene::Children>(parent).value.push_back(child);
    reg().emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
  }

  // Creates a fill and links it both ways: the block names its fill, and the fill lists the block
  // among its connections. Meant for a block that has no fill yet, since the connections of a
  // replaced fill would stay as they were.
  Entity attachFill(Entity block, const std::string& uri) {
    const Entity fill = create("//velmar.qor/fill/image");
    reg().get<TestFillProps>(fill).uri = uri;
    reg().emplaceOrReplace<db::Fill>(block, db::Fill{true, fill});
    reg().get<db::RenderBlockConnections>(fill).connections.insert(block);
    return fill;
  }

  // A scene with one page holding a graphic with an image fill.
  struct Built {
    // Handles to the four entities, for tests to inspect or change. Inside this struct scene is an
    // entity, not the service pointer of the same name in the fixture.
    Entity scene, page, graphic, fill;
  };
  Built buildScene() {
    Built b{};
    b.scene = create("//velmar.qor/scene");
    reg().emplace<scene::RootSceneTag>(b.scene);
    b.page = create("//velmar.qor/page");
    attach(b.page, b.scene);
    b.graphic = create("//velmar.qor/graphic");
    // 0.25 is exact in binary, so it can be compared with == after a round trip.
    reg().get<TestGraphicProps>(b.graphic).opacity = 0.25f;
    attach(b.graphic, b.page);
    b.fill = attachFill(b.graphic, "https://example.test/a.png");
    // Only the page and the graphic get the reference here; the scene entity and the fill do not.
    for (Entity e : {b.page, b.graphic}) reg().emplaceOrReplace<scene::SceneRef>(e, scene::SceneRef{b.scene});
    return b;
  }

  // Returns the saved bytes as a string, which may hold zero bytes when the options ask for
  // compression. A failed save is recorded without stopping the test, and whatever the buffer
  // holds is returned.
  std::string saveText(Entity sceneEntity = ecs::nullEntity, serialize::CompressionOptions options = {}) {
    std::vector<std::uint8_t> bytes;
    auto saved = serializer->saveScene(services, bytes, sceneEntity, options, false);
    // The error is fetched only on failure, since a successful result has none to show.
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().getFullMessage());
    return std::string(bytes.begin(), bytes.end());
  }

  // Hands the result back unchecked, so that a test can expect a failure. The span only borrows
  // the text, and its length comes from size(), so embedded zero bytes are passed on too.
  Result<void> loadText(const std::string& text, bool state = false, std::optional<types::URI> source = {}) {
    return serializer->loadScene(services,
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), source,
                                 state);
  }

  // Owns the objects behind the pointers below, which are plain borrowed shortcuts set in the
  // constructor and must not be deleted.
  core::ServiceRegistry services;
  entities::SceneEntitiesService* scene = nullptr;
  entities::MainEntitiesService* main = nullptr;
  db::DesignBlocksRegistry* types = nullptr;
  commands::CommandQueue* queue = nullptr;
  scene::SpotColorRegistry* spots = nullptr;
  scene::CutoutSpotColorRegistry* cutouts = nullptr;
  serialize::ISerializer* serializer = nullptr;
};

}  // namespace qor::editor::testing
