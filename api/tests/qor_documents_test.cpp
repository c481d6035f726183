// Scene creation, loading, saving and templates, and block documents,
// through the facade.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/api_test_support.h"
#include "engine/designblocks/blocks/decorations/page_title_block.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/buffer_registry.h"
#include "engine/scene/block_graph_resources.h"
#include "engine/scene/scene_queries.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/json_member_seek.h"
#include "engine/types/text_chunks.h"
#include "engine/utils/huge_page_blocks.h"
#include "engine/utils/idle_heap_release.h"

namespace qor::testing {
namespace {

// What a block tree looks like to a reader of the document: type keys,
// names and sizes, children in order. Generated blocks are left out.
std::string describeTree(entities::SceneEntitiesService& entities, ecs::Entity block, int depth = 0) {
  auto& registry = entities.registry;
  // Returning here drops the whole subtree below a generated block, not just its own line, because
  // the children are visited further down.
  if (registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) return {};
  std::ostringstream out;
  // Two spaces for each level put the nesting into the text, so the same blocks under another
  // parent give a different string.
  out << std::string(depth * 2, ' ');
  // Missing components add nothing, but the newline below is still written. A block without type,
  // name or size therefore still counts as one line in the comparison.
  if (const auto* type = registry.tryGet<designblocks::DesignBlockType>(block)) out << type->key;
  if (const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(block)) {
    out << " '" << common->name << "'";
  }
  if (const auto* size = registry.tryGet<layout::Size>(block)) {
    // Default stream formatting rounds to six significant digits, so float noise beyond that
    // doesn't make two trees differ.
    out << " " << size->width.value << "x" << size->height.value;
  }
  out << "\n";
  if (const auto* children = registry.tryGet<scene::Children>(block)) {
    // The loop walks a copy of the list, so the recursion doesn't depend on the component staying
    // where it is in the registry.
    const std::vector<ecs::Entity> list = children->value;
    for (const ecs::Entity child : list) out << describeTree(entities, child, depth + 1);
  }
  return out.str();
}

// Receives what a facade callback delivers. The callback holds the address of this object, so the
// object must stay in place and outlive any request that may still call back.
template <typename T>
struct Captured {
  // Counted apart from the result, so a test can tell a callback that never ran from one that ran
  // twice.
  int calls = 0;
  // Empty until the first call. The optional also spares T a default constructor, which a result
  // type need not have.
  std::optional<T> result;
  auto callback() {
    return [this](T value) {
      ++calls;
      // A second delivery replaces the first, so this holds the latest result and the counter
      // above reveals the repeat. Using emplace needs no assignment operator on T.
      result.emplace(std::move(value));
    };
  }
};

// Fixture for the tests below. Its helpers write components straight into the registry where a
// test needs a state to start from, while the calls being tested mostly go through the facade.
class DocumentsTest : public FacadeTest {
 protected:
  // The block must already carry CommonDesignBlockProps, because patch changes an existing
  // component in place. Names matter to the tests since describeTree prints them.
  void name(Block block, const std::string& text) {
    scene().registry.patch<designblocks::CommonDesignBlockProps>(
        toEntity(block), [&](designblocks::CommonDesignBlockProps& props) { props.name = text; });
  }

  // Returns the saved text, or an empty string when the save fails. The options come by value, so
  // filling in the schemes doesn't touch the caller's copy.
  std::string saveScene(Block sceneBlock, SaveToStringOptions options = {}) {
    // An empty list is taken as not given and widened, so a test of an empty allow list has to
    // call the facade itself.
    if (options.allowedResourceSchemes.empty()) {
      options.allowedResourceSchemes = {"buffer", "bundle", "file", "http", "https", "data", "blob"};
    }
    Captured<QORResult<std::string>> saved;
    qor().saveSceneToString(sceneBlock, saved.callback(), options);
    // The callback points at the local above, so the save has to complete before this function
    // returns. EXPECT is used because a gtest ASSERT can't stand in a function that returns a
    // value.
    EXPECT_EQ(saved.calls, 1);
    EXPECT_TRUE(saved.result && saved.result->hasValue());
    // The checks above don't stop the function, so the result is tested again here before it is
    // read.
    return saved.result && saved.result->hasValue() ? saved.result->value() : std::string();
  }

  // A graphic below the page whose image fill shows `uri`.
  Block addImage(Block page, const std::string& uri) {
    // The fill is a block of its own without a parent. It belongs to the graphic through the Fill
    // component set at the end, not through the children list.
    const Block graphic = createBlockIn("//velmar.qor/graphic", page);
    const Block fill = createBlockIn("//velmar.qor/fill/image", toBlock(ecs::nullEntity));
    scene().registry.patch<designblocks::ImageFill>(toEntity(fill),
                                                    [&](designblocks::ImageFill& props) { props.imageFileURI = uri; });
    // Replaces the graphic's Fill component if it has one. The first member is the enabled flag,
    // the second the entity of the fill block.
    scene().registry.emplaceOrReplace<designblocks::Fill>(toEntity(graphic), designblocks::Fill{true, toEntity(fill)});
    return graphic;
  }

  // Reads the URI from the registry at the time of the call, so calling it after a save shows
  // whether the live scene was changed. Both the Fill and the ImageFill component must exist.
  std::string imageUriOf(Block graphic) {
    const auto& fill = scene().registry.get<designblocks::Fill>(toEntity(graphic));
    return scene().registry.get<designblocks::ImageFill>(fill.value).imageFileURI;
  }

  // A registered buffer holding the bytes; its "buffer://" URI.
  std::string makeBuffer(const std::vector<std::uint8_t>& bytes) {
    auto& buffers = services().get<resource::BufferRegistry>();
    const std::uint32_t id = buffers.createBuffer();
    buffers.writeBuffer(id, [&](resource::BufferBytes& data) { data.assign(bytes.begin(), bytes.end()); });
    return "buffer://" + std::to_string(id);
  }
};

// --- creation -----------------------------------------------------------------

TEST_F(DocumentsTest, CreatesScenesWithTheInitialProperties) {
  auto created = qor().createScene(types::SceneLayout::VerticalStack);
  ASSERT_TRUE(created.hasValue());
  // This is a reference into the registry. Its reads all come before further scenes are created in
  // the same engine.
  const auto& props = scene().registry.get<designblocks::SceneProps>(toEntity(created.value()));
  EXPECT_EQ(props.layout, types::SceneLayout::VerticalStack);
  EXPECT_EQ(props.designUnit, types::DesignUnit::Pixel);
  EXPECT_EQ(props.fontSizeUnit, types::FontUnit::Point);
  EXPECT_FLOAT_EQ(props.dpi, 300.0f);
  EXPECT_FLOAT_EQ(props.pixelScaleFactor, 1.0f);
  EXPECT_FALSE(props.mode.has_value());
  // The stack layout is expected to come with a stack entity of its own, besides the scene block.
  EXPECT_NE(scene::findRootStack(scene()), ecs::nullEntity);

  auto video = qor().createVideoScene();
  ASSERT_TRUE(video.hasValue());
  auto free = qor().createScene(types::SceneLayout::Free);
  ASSERT_TRUE(free.hasValue());
  // A free scene and a video scene must start with equal properties, compared as a whole struct
  // rather than member by member.
  EXPECT_EQ(scene().registry.get<designblocks::SceneProps>(toEntity(free.value())),
            [&] {
              // A second engine supplies the video scene to compare with. The lambda's deduced
              // return type is a value, so the properties are copied out before this engine is
              // destroyed at the closing brace.
              auto other = makeFacade();
              auto videoScene = other->createVideoScene();
              return servicesOf(*other)
                  .get<entities::SceneEntitiesService>()
                  .registry.get<designblocks::SceneProps>(toEntity(videoScene.value()));
            }());
}

// --- saving and loading scenes --------------------------------------------------

TEST_F(DocumentsTest, ASavedSceneLoadsIntoAnotherEngineWithTheSameTree) {
  auto [sceneBlock, page] = createSceneWithPage(640.0f, 480.0f);
  name(page, "Cover");
  const Block graphic = createBlockIn("//velmar.qor/graphic", page);
  name(graphic, "Logo");
  const Block group = createBlockIn("//velmar.qor/group", page);
  name(group, "Badges");
  qor().update();
  // Taken from the live scene before the save, as text without entity ids. Another engine may
  // number its entities differently and still match.
  const std::string expected = describeTree(scene(), toEntity(sceneBlock));
  const std::string text = saveScene(sceneBlock);
  ASSERT_FALSE(text.empty());

  auto other = makeFacade();
  Captured<QORResult<unsigned int>> loaded;
  other->loadSceneFromString(text, loaded.callback());
  ASSERT_EQ(loaded.calls, 1);
  ASSERT_TRUE(loaded.result->hasValue());
  auto& otherScene = servicesOf(*other).get<entities::SceneEntitiesService>();
  EXPECT_EQ(describeTree(otherScene, toEntity(loaded.result->value())), expected);
  // The block handed to the callback must also be the one the engine now regards as its root
  // scene.
  EXPECT_EQ(scene::findRootScene(otherScene), toEntity(loaded.result->value()));
}

// A document held by the host is read into a kept large block: an envelope
// decoded into it, a plain text written into it. After the load the block
// waits for the next one, which writes its text into the same pages instead
// of memory the system maps afresh. The scene read is the one the engine
// saved, load after load.
TEST_F(DocumentsTest, AHostsDocumentIsReadIntoAKeptBlockThatTheNextLoadReuses) {
  auto [sceneBlock, page] = createSceneWithPage(640.0f, 480.0f);
  std::string envelope;
  // Enough blocks for a text beyond the smallest kept block.
  for (int count = 0; envelope.size() < 4 * utils::kMinKeptBlockBytes; ++count) {
    // Each round adds 100 more graphics and saves again until the text is long enough. The names
    // run on across rounds: round 0 gives "Graphic 0" to "Graphic 99", round 1 starts at "Graphic
    // 100".
    for (int i = 0; i < 100; ++i) {
      name(createBlockIn("//velmar.qor/graphic", page), "Graphic " + std::to_string(count * 100 + i));
    }
    qor().update();
    envelope = saveScene(sceneBlock);
  }
  // The prefix tells the two texts apart in the loop below, so the test relies on the save
  // producing an envelope.
  ASSERT_TRUE(envelope.starts_with("QOR1"));
  const std::string expected = describeTree(scene(), toEntity(sceneBlock));
  auto other = makeFacade();
  auto& services = servicesOf(*other);
  // The same document is loaded in both forms, first as the envelope and then as the plain text
  // decoded from it. Both must give the same tree.
  for (const std::string& text : {envelope, serialize::decodeQOR1String(envelope)}) {
    SCOPED_TRACE(text.substr(0, 4));
    // The buffers the whole text was written into: the host asks for room
    // twice, the first too small.
    std::vector<const char*> rooms;
    // Offers the text in two ways: as slices read from an offset, and written whole into room the
    // loader provides. The lambdas refer to locals of this iteration, so the chunks must not be
    // used beyond it.
    const types::TextChunks chunks{
        text.size(),
        [&](std::size_t from, std::size_t count) { return std::string_view(text).substr(from, count); },
        [&](const std::function<char*(std::size_t)>& room) -> std::size_t {
          (void)room(16);
          // The pointer from the first, too small request is dropped, and writing goes to this one
          // alone. One extra byte is asked for the terminating zero, which the returned length
          // leaves out.
          char* data = room(text.size() + 1);
          rooms.push_back(data);
          std::copy(text.begin(), text.end(), data);
          data[text.size()] = '\0';
          return text.size();
        }};
    // A release an earlier large load asked for would free the kept blocks
    // meanwhile.
    for (int wait = 0; wait < 3000 && utils::idleHeapRelease().pending(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Each of the two texts starts with no kept block, so the count of one checked after each load
    // can't be a leftover from the text before.
    utils::settleKeptHugePageBlocks();
    utils::releaseKeptHugePageBlocks();
    // The first load has to obtain a block. The second and third show that it is used again and
    // that no further block piles up.
    for (int load = 0; load < 3; ++load) {
      Result<ecs::Entity> loaded = scene::SceneSerializationActions::loadSceneFromHostText(services, chunks, true);
      // The message after << is evaluated only when the check fails, so error() isn't called on a
      // result that holds a value.
      ASSERT_TRUE(loaded.hasValue()) << errorText(loaded.error());
      EXPECT_EQ(describeTree(services.get<entities::SceneEntitiesService>(), loaded.value()), expected)
          << "load " << load;
      // Settling comes before the two counts below, so they are read once the block just used has
      // been put away.
      utils::settleKeptHugePageBlocks();
      EXPECT_EQ(utils::keptHugePageBlocks(), 1u) << "load " << load;
      // The block must hold at least three quarters of the text's length. The division comes
      // first: a text of 1,000,003 bytes gives 250,000 and then a bound of 750,000.
      EXPECT_GE(utils::keptHugePageBlockBytes(), text.size() / 4 * 3) << "load " << load;
    }
    // The addresses are checked for the plain text alone, which is written through the room
    // callback once per load. How often an envelope uses that callback is left open.
    if (!text.starts_with("QOR1")) {
      ASSERT_EQ(rooms.size(), 3u);
      // Equal addresses over three loads show that the same memory was handed out again.
      EXPECT_EQ(rooms[1], rooms[0]);
      EXPECT_EQ(rooms[2], rooms[0]);
    }
  }
}

// The readers of the element records read their members in the order the
// writer writes them: loading a document this engine saved finds every
// member next, without a search of its object from the start. A reader that
// drifts from its writer shows up here as searches in every such element.
// Only the document's own record is read out of its order (its elements
// before the members written ahead of them, two searches).
TEST_F(DocumentsTest, ASavedSceneOfEveryKindOfBlockLoadsWithoutSearchingForMembers) {
  auto [sceneBlock, page] = createSceneWithPage(640.0f, 480.0f);
  std::vector<Block> graphics;
  // Each shape is paired with a different fill, so six graphics cover six shapes and six fills.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"rect", "color"},      {"ellipse", "gradient/linear"}, {"star", "gradient/radial"},
      {"polygon", "image"},   {"line", "video"},              {"vector_path", "gradient/conical"}};
  for (const auto& [shape, fill] : kinds) {
    const Block graphic = createBlockIn("//velmar.qor/graphic", page);
    ASSERT_TRUE(qor().setShape(graphic, qor().createShape(shape).value()).hasValue()) << shape;
    ASSERT_TRUE(qor().setFill(graphic, qor().createFill(fill).value()).hasValue()) << fill;
    graphics.push_back(graphic);
  }
  // The effects all go onto the first graphic, which gives one block a long effect list. The
  // streamed name tells which effect failed.
  for (const std::string effect : {"adjustments", "pixelize", "duotone_filter", "lut_filter", "glow", "recolor", "vignette",
                                   "cross_cut", "mirror", "tilt_shift"}) {
    ASSERT_TRUE(qor().appendEffect(graphics[0], qor().createEffect(effect).value()).hasValue()) << effect;
  }
  // The remaining features are spread over the other graphics: blur and the three animations on
  // the ellipse, drop shadow on the star, stroke on the polygon, metadata on the line.
  ASSERT_TRUE(qor().setBlur(graphics[1], qor().createBlur("uniform").value()).hasValue());
  ASSERT_TRUE(qor().setBlurEnabled(graphics[1], true).hasValue());
  ASSERT_TRUE(qor().setDropShadowEnabled(graphics[2], true).hasValue());
  ASSERT_TRUE(qor().setStrokeEnabled(graphics[3], true).hasValue());
  ASSERT_TRUE(qor().setMetadata(graphics[4], "key", "value").hasValue());
  ASSERT_TRUE(qor().setInAnimation(graphics[1], qor().createAnimation("slide").value()).hasValue());
  ASSERT_TRUE(qor().setLoopAnimation(graphics[1], qor().createAnimation("breathing_loop").value()).hasValue());
  ASSERT_TRUE(qor().setOutAnimation(graphics[1], qor().createAnimation("fade").value()).hasValue());
  // Grouping the line and the vector path puts blocks one level deeper, so nested children are
  // part of the document too.
  ASSERT_TRUE(qor().group({graphics[4], graphics[5]}).hasValue());
  const Block text = createBlockIn("//velmar.qor/text", page);
  // The text holds a character outside ASCII, which takes two bytes in UTF-8.
  ASSERT_TRUE(qor().replaceText(text, "Hello \u00fc", -1, -1).hasValue());
  createBlockIn("//velmar.qor/audio", page);
  const Block second = createBlockIn("//velmar.qor/page", sceneBlock);
  createBlockIn("//velmar.qor/graphic", second);
  qor().update();
  const std::string saved = saveScene(sceneBlock);
  ASSERT_FALSE(saved.empty());

  auto other = makeFacade();
  Captured<QORResult<unsigned int>> loaded;
  // The counter keeps running, so the difference is what belongs to the load. Reading it right
  // before the call leaves out searches made while the scene was built and saved.
  const std::size_t before = types::jsonfields::memberSeeksOutOfPlace();
  other->loadSceneFromString(saved, loaded.callback());
  const std::size_t searches = types::jsonfields::memberSeeksOutOfPlace() - before;
  ASSERT_EQ(loaded.calls, 1);
  ASSERT_TRUE(loaded.result->hasValue());
  // This is an upper bound, not an exact count: a reader that needs fewer searches still passes.
  EXPECT_LE(searches, 2u);
}

TEST_F(DocumentsTest, SceneLoadErrorsReachTheCallbackUnchanged) {
  // One failing load: the label names it in test messages, the function starts it on a given
  // facade, and the id is the error expected in the callback.
  struct Case {
    std::string label;
    std::function<void(QOR&, std::function<void(QORResult<unsigned int>)>)> load;
    std::string errorId;
  };
  // The URLs contain the two UTF-8 bytes C3 A9 of one accented letter. The dot after them ends the
  // hex escape, which would otherwise take in further hex digits.
  const std::vector<Case> cases = {
      {"blank text", [](QOR& api, auto cb) { api.loadSceneFromString("  \n", cb); }, "SCENE.CONTENT_EMPTY"},
      {"non-ASCII URL", [](QOR& api, auto cb) { api.loadSceneFromURL("https://example.com/\xC3\xA9.scene", cb); },
       "UTILS.URI_NON_ASCII"},
      {"archive URL that does not parse",
       [](QOR& api, auto cb) { api.loadSceneFromArchiveURL("https://example.com/\xC3\xA9.zip", cb); }, "UTILS.URI_NON_ASCII"},
  };
  // A scene exists before the failing loads, so the loop can check that none of them replaces it.
  auto [sceneBlock, page] = createSceneWithPage();
  for (const auto& c : cases) {
    Captured<QORResult<unsigned int>> loaded;
    c.load(qor(), loaded.callback());
    // There is no update() between the call and this check, so these errors have to be reported
    // inside the load call itself.
    ASSERT_EQ(loaded.calls, 1) << c.label;
    ASSERT_FALSE(loaded.result->hasValue()) << c.label;
    EXPECT_EQ(loaded.result->error().id(), c.errorId) << c.label;
    // The current scene stays.
    EXPECT_EQ(scene::findRootScene(scene()), toEntity(sceneBlock)) << c.label;
  }
}

TEST_F(DocumentsTest, NonAsciiUrlNamesTheByteAndItsPosition) {
  Captured<QORResult<unsigned int>> loaded;
  qor().loadSceneFromURL("https://a.b/\xC3", loaded.callback());
  ASSERT_TRUE(loaded.result && !loaded.result->hasValue());
  const std::string message = errorText(loaded.result->error());
  EXPECT_NE(message.find("0xC3"), std::string::npos) << message;
  EXPECT_NE(message.find("position 12"), std::string::npos) << message;
}

TEST_F(DocumentsTest, WaitingForResourcesWithNoLoadRunningReportsAtOnce) {
  auto [sceneBlock, page] = createSceneWithPage();
  // The text is saved first because the load below goes into the same engine, whose current scene
  // it replaces.
  const std::string text = saveScene(sceneBlock);
  Captured<QORResult<unsigned int>> loaded;
  qor().loadSceneFromString(text, loaded.callback(), false, true);
  // No update() runs in between, so the callback must have been called before the load returned.
  ASSERT_EQ(loaded.calls, 1);
  EXPECT_TRUE(loaded.result->hasValue());
  // An empty callback still loads.
  qor().loadSceneFromString(text, {}, false, true);
  // Without a callback there is no result to inspect, so the root scene in the registry is what
  // shows that the load went through.
  EXPECT_TRUE(scene().registry.valid(scene::findRootScene(scene())));
}

TEST_F(DocumentsTest, SavingABlockThatIsNoSceneFails) {
  auto [sceneBlock, page] = createSceneWithPage();
  Captured<QORResult<std::string>> saved;
  SaveToStringOptions options;
  options.allowedResourceSchemes = {"buffer", "bundle", "file", "https"};
  // The page is an existing block but not a scene, so the error concerns its type and not a
  // missing block.
  qor().saveSceneToString(page, saved.callback(), options);
  ASSERT_EQ(saved.calls, 1);
  ASSERT_FALSE(saved.result->hasValue());
  EXPECT_EQ(saved.result->error().id(), "SCENE.NOT_SCENE_TYPE");
}

TEST_F(DocumentsTest, ArchivingABlockThatIsNoSceneFails) {
  auto [sceneBlock, page] = createSceneWithPage();
  Captured<QORResult<types::Data>> archive;
  qor().saveSceneToArchive(page, archive.callback());
  // The archive may finish in a later frame, so up to ten updates are run, stopping at the first
  // callback. If none comes, the assertion below fails instead of the test hanging.
  for (int frame = 0; frame < 10 && archive.calls == 0; ++frame) qor().update();
  ASSERT_EQ(archive.calls, 1);
  ASSERT_FALSE(archive.result->hasValue());
  EXPECT_EQ(archive.result->error().id(), "SCENE.NOT_SCENE_TYPE");
}

// --- block documents ------------------------------------------------------------

TEST_F(DocumentsTest, SavedBlocksLoadBackAsNewBlocks) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block first = createBlockIn("//velmar.qor/graphic", page);
  name(first, "First");
  const Block second = createBlockIn("//velmar.qor/graphic", page);
  name(second, "Second");
  Captured<QORResult<std::string>> saved;
  // The empty last argument means no handler for disallowed resources. The list order, first and
  // then second, is what the check on the names relies on.
  qor().saveBlocksToString({first, second}, saved.callback(), {"buffer", "https"}, {});
  ASSERT_EQ(saved.calls, 1);
  ASSERT_TRUE(saved.result->hasValue());

  auto other = makeFacade();
  Captured<QORResult<std::vector<Block>>> loaded;
  other->loadBlocksFromString(saved.result->value(), loaded.callback());
  ASSERT_EQ(loaded.calls, 1);
  ASSERT_TRUE(loaded.result->hasValue());
  ASSERT_EQ(loaded.result->value().size(), 2u);
  auto& otherScene = servicesOf(*other).get<entities::SceneEntitiesService>();
  std::vector<std::string> names;
  for (const Block block : loaded.result->value()) {
    names.push_back(otherScene.registry.get<designblocks::CommonDesignBlockProps>(toEntity(block)).name);
  }
  // Compared as a vector, not a set, so blocks that came back in another order would fail.
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
}

TEST_F(DocumentsTest, BlockSavesNameTheFirstInvalidBlock) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block kept = createBlockIn("//velmar.qor/graphic", page);
  const Block gone = createBlockIn("//velmar.qor/graphic", page);
  // The id of the destroyed block is kept and passed on, which makes it a stale id: it once named
  // a block and no longer does.
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(gone));
  const Block never = 0xABCDEu;
  Captured<QORResult<std::string>> saved;
  // Indexes count from zero: kept is 0, gone is 1 and never is 2. Two of the three are invalid,
  // and the message must name index 1, the first of them.
  qor().saveBlocksToString({kept, gone, never}, saved.callback(), {}, {});
  ASSERT_EQ(saved.calls, 1);
  ASSERT_FALSE(saved.result->hasValue());
  EXPECT_EQ(saved.result->error().id(), "SCENE.BLOCK_AT_INDEX_INVALID");
  EXPECT_EQ(errorText(saved.result->error()), "Block at index 1 is invalid. Can't save list.");

  Captured<QORResult<types::Data>> archived;
  // The archive form gives the same message and reports it within the call, without an update().
  qor().saveBlocksToArchive({never}, archived.callback());
  ASSERT_EQ(archived.calls, 1);
  ASSERT_FALSE(archived.result->hasValue());
  EXPECT_EQ(errorText(archived.result->error()), "Block at index 0 is invalid. Can't save list.");
}

TEST_F(DocumentsTest, AnEmptyBlockListIsWrittenAndReadAsEmpty) {
  Captured<QORResult<std::string>> saved;
  // An empty list is no error. It gives a document that loads as zero blocks, whereas loading
  // blank scene text is refused with SCENE.CONTENT_EMPTY.
  qor().saveBlocksToString({}, saved.callback(), {}, {});
  ASSERT_TRUE(saved.result && saved.result->hasValue());
  Captured<QORResult<std::vector<Block>>> loaded;
  qor().loadBlocksFromString(saved.result->value(), loaded.callback());
  ASSERT_TRUE(loaded.result && loaded.result->hasValue());
  EXPECT_TRUE(loaded.result->value().empty());
}

TEST_F(DocumentsTest, BlockUrlsNeedAScheme) {
  Captured<QORResult<std::vector<Block>>> loaded;
  // The path has no scheme, so the request is refused within the call. No scene is needed for
  // that.
  qor().loadBlocksFromURL("stickers/star.blocks", loaded.callback());
  ASSERT_EQ(loaded.calls, 1);
  ASSERT_FALSE(loaded.result->hasValue());
  EXPECT_EQ(loaded.result->error().id(), "ENCODE.RELATIVE_URLS_NOT_SUPPORTED");
  EXPECT_EQ(errorText(loaded.result->error()), "Relative URLs are not supported.");
}

// --- resource policy --------------------------------------------------------------

TEST_F(DocumentsTest, SchemesOfABlockGraphComeSortedAndOnce) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block https = addImage(page, "https://cdn.example.com/a.png");
  const Block relative = addImage(page, "images/a.png");
  const Block empty = addImage(page, "");
  const Block group = createBlockIn("//velmar.qor/group", page);
  const Block inGroup = addImage(group, "blob:https://x/1");
  // The fill is switched off, yet "https" is still expected below: a disabled fill counts as well.
  scene().registry.patch<designblocks::Fill>(toEntity(https), [](designblocks::Fill& fill) { fill.enabled = false; });
  struct Case {
    Block block;
    std::set<std::string> schemes;
  };
  const std::vector<Case> cases = {
      {https, {"https"}}, {relative, {}}, {empty, {}}, {group, {}}, {inGroup, {"blob"}}, {page, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene::resourceSchemesInGraph(services(), toEntity(c.block)), c.schemes) << c.block;
  }
}

TEST_F(DocumentsTest, DisallowedSchemesRefuseTheSaveWithoutHandler) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block image = addImage(page, "data:image/png;base64,AAAA");
  // The fill block behind the image gets a second URI, so a single picture brings two schemes:
  // "data" for the image and "blob" for its preview.
  const Block fill = toBlock(scene().registry.get<designblocks::Fill>(toEntity(image)).value);
  scene().registry.patch<designblocks::ImageFill>(
      toEntity(fill), [](designblocks::ImageFill& props) { props.previewFileURI = "blob:https://host/preview"; });
  // One allow list and the schemes the refusal must name. An empty optional means the save is
  // expected to succeed.
  struct Case {
    std::vector<std::string> allowed;
    std::optional<std::string> refusedSchemes;
  };
  // Every list allows "bundle": a save lays the scene out first, which gives
  // it the editor's handles, whose icons are bundle files.
  const std::vector<Case> cases = {
      {{"https", "bundle"}, "\"blob\", \"data\""},
      {{"data", "https", "data", "bundle"}, "\"blob\""},
      {{"blob", "data", "bundle"}, std::nullopt},
      {{"DATA", "BLOB", "bundle"}, "\"blob\", \"data\""},
  };
  // Refused schemes are listed sorted, quoted and joined by a comma. Naming "data" twice changes
  // nothing, so "blob" alone remains. In the last case "DATA" and "BLOB" don't match the
  // lower-case schemes, so both are refused.
  for (const auto& c : cases) {
    SaveToStringOptions options;
    options.allowedResourceSchemes = c.allowed;
    Captured<QORResult<std::string>> saved;
    qor().saveSceneToString(sceneBlock, saved.callback(), options);
    ASSERT_EQ(saved.calls, 1);
    if (!c.refusedSchemes) {
      EXPECT_TRUE(saved.result->hasValue());
      // A successful result holds no error, so the checks below must be skipped.
      continue;
    }
    ASSERT_FALSE(saved.result->hasValue());
    EXPECT_EQ(saved.result->error().id(), "SCENE.DISALLOWED_SCHEMES");
    EXPECT_EQ(errorText(saved.result->error()),
              "Scene contains disallowed schemes in resource URLs: " + *c.refusedSchemes);
  }
  // The same policy for block lists, naming only the offending block's
  // schemes.
  const Block clean = addImage(page, "https://cdn.example.com/b.png");
  Captured<QORResult<std::string>> blocks;
  // The first block passes and the second is refused. Its "data" scheme is allowed here, so the
  // message names just "blob", from the preview.
  qor().saveBlocksToString({clean, image}, blocks.callback(), {"https", "data"}, {});
  ASSERT_TRUE(blocks.result && !blocks.result->hasValue());
  EXPECT_EQ(errorText(blocks.result->error()), "Scene contains disallowed schemes in resource URLs: \"blob\"");
}

// A page's title is a generated block in the title font, which is no part
// of the document: the policy does not ask for its scheme.
TEST_F(DocumentsTest, APageTitlesFontIsNoResourceOfTheSavedScene) {
  auto [sceneBlock, page] = createSceneWithPage();
  // The title block is generated by the update, so looking it up before this line would find
  // nothing to test.
  qor().update();
  const ecs::Entity title = designblocks::generatedPageTitle(scene().registry, toEntity(page));
  ASSERT_NE(title, ecs::nullEntity);
  // Makes sure the title really uses a bundle resource. Without this, the save below could succeed
  // simply because there was nothing to leave out.
  EXPECT_TRUE(scene::resourceSchemesInGraph(services(), title).contains("bundle"));
  SaveToStringOptions options;
  options.allowedResourceSchemes = {"https"};
  Captured<QORResult<std::string>> saved;
  qor().saveSceneToString(sceneBlock, saved.callback(), options);
  ASSERT_EQ(saved.calls, 1);
  EXPECT_TRUE(saved.result->hasValue()) << errorText(saved.result->error());
}

TEST_F(DocumentsTest, ABlockOutsideTheSavedSceneStillRefusesTheSave) {
  auto [sceneBlock, page] = createSceneWithPage();
  // This graphic has no parent, so it can't be reached from the scene that is saved. Its "file"
  // URI is still expected to refuse the save, as the policy isn't limited to the scene's own tree.
  const Block loose = createBlockIn("//velmar.qor/graphic", toBlock(ecs::nullEntity));
  const Block fill = createBlockIn("//velmar.qor/fill/image", toBlock(ecs::nullEntity));
  scene().registry.patch<designblocks::ImageFill>(
      toEntity(fill), [](designblocks::ImageFill& props) { props.imageFileURI = "file:///tmp/a.png"; });
  scene().registry.emplaceOrReplace<designblocks::Fill>(toEntity(loose), designblocks::Fill{true, toEntity(fill)});
  SaveToStringOptions options;
  options.allowedResourceSchemes = {"https"};
  Captured<QORResult<std::string>> saved;
  qor().saveSceneToString(sceneBlock, saved.callback(), options);
  ASSERT_TRUE(saved.result && !saved.result->hasValue());
  EXPECT_EQ(saved.result->error().id(), "SCENE.DISALLOWED_SCHEMES");
}

TEST_F(DocumentsTest, AHandlerReplacesReportedResourcesOnlyInTheDocument) {
  auto [sceneBlock, page] = createSceneWithPage();
  // Two graphics share this one buffer, which lets the test tell a report per URI from a report
  // per use.
  const std::string uri = makeBuffer({1, 2, 3});
  const Block first = addImage(page, uri);
  const Block second = addImage(page, uri);
  // No buffer was registered here under this id, so there are no bytes to hash.
  const Block unreadable = addImage(page, "buffer://999999");
  const Block allowed = addImage(page, "https://cdn.example.com/kept.png");

  std::vector<std::pair<std::string, std::string>> reported;
  // The completion functions are stored instead of called, which keeps the save open until the
  // test answers it below.
  std::vector<std::function<void(const std::string&, const std::string&)>> completions;
  SaveToStringOptions options;
  // The engine's bundle (its default font) is readable too: allowed here.
  options.allowedResourceSchemes = {"https", "bundle"};
  // The handler receives the URI, a digest of its bytes and the function that takes the answer. It
  // refers to locals of the test, which live until the save has completed.
  options.onDisallowedResource = [&](const std::string& reportedUri, const std::string& digest,
                                     std::function<void(const std::string&, const std::string&)> done) {
    reported.emplace_back(reportedUri, digest);
    completions.push_back(std::move(done));
  };
  Captured<QORResult<std::string>> saved;
  qor().saveSceneToString(sceneBlock, saved.callback(), options);
  // Reported once, with the Base64 SHA-256 of its bytes; the URI whose bytes
  // are not available is not reported.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, uri);
  // A SHA-256 digest has 32 bytes, which Base64 writes as 44 characters with one padding sign.
  // Here it is taken over the bytes 1, 2, 3.
  EXPECT_EQ(reported[0].second, "A5BYxvLAy0ksUzsKTRTvd8wPeKvMztUofYShogEc+4E=");
  // The one reported resource is still unanswered, so the document must not have been delivered
  // yet.
  EXPECT_EQ(saved.calls, 0);

  // The answer names the reported URI and then its replacement. It was the last one outstanding,
  // so the save finishes inside this call.
  completions[0](uri, "https://cdn.example.com/uploaded.png");
  ASSERT_EQ(saved.calls, 1);
  ASSERT_TRUE(saved.result->hasValue());
  // The engine is as before the request.
  EXPECT_EQ(imageUriOf(first), uri);
  EXPECT_EQ(imageUriOf(second), uri);
  EXPECT_EQ(imageUriOf(unreadable), "buffer://999999");
  EXPECT_EQ(imageUriOf(allowed), "https://cdn.example.com/kept.png");

  // The document carries the replacement for both uses.
  auto other = makeFacade();
  Captured<QORResult<unsigned int>> loaded;
  other->loadSceneFromString(saved.result->value(), loaded.callback());
  ASSERT_TRUE(loaded.result && loaded.result->hasValue());
  auto& otherRegistry = servicesOf(*other).get<entities::SceneEntitiesService>().registry;
  int replaced = 0;
  int kept = 0;
  // Goes through every image fill in the other engine's registry, wherever it hangs in the tree.
  for (const ecs::Entity entity : otherRegistry.storage<designblocks::ImageFill>().packed()) {
    const auto& imageUri = otherRegistry.get<designblocks::ImageFill>(entity).imageFileURI;
    // The comparison adds 0 or 1. The unreadable and the allowed picture match neither URI and so
    // count in neither sum.
    replaced += imageUri == "https://cdn.example.com/uploaded.png";
    kept += imageUri == uri;
  }
  EXPECT_EQ(replaced, 2);
  EXPECT_EQ(kept, 0);
}

TEST_F(DocumentsTest, AHandlerWithNothingToReportWritesAtOnce) {
  auto [sceneBlock, page] = createSceneWithPage();
  addImage(page, "https://cdn.example.com/a.png");
  int handlerCalls = 0;
  SaveToStringOptions options;
  options.allowedResourceSchemes = {"https", "bundle"};
  options.onDisallowedResource = [&](const std::string&, const std::string&,
                                     std::function<void(const std::string&, const std::string&)>) { ++handlerCalls; };
  Captured<QORResult<std::string>> saved;
  qor().saveSceneToString(sceneBlock, saved.callback(), options);
  EXPECT_EQ(handlerCalls, 0);
  // With nothing to wait for, the save calls back before it returns, just as one without a handler
  // does.
  ASSERT_EQ(saved.calls, 1);
  EXPECT_TRUE(saved.result->hasValue());
}

TEST_F(DocumentsTest, BlockSaveHandlerRewritesTheListedGraphsAndPutsThemBack) {
  auto [sceneBlock, page] = createSceneWithPage();
  const std::string firstUri = makeBuffer({9});
  const std::string secondUri = makeBuffer({7, 7});
  const Block first = addImage(page, firstUri);
  const Block second = addImage(page, secondUri);
  std::vector<std::string> reported;
  auto handler = [&](const std::string& uri, const std::string&,
                     std::function<void(const std::string&, const std::string&)> done) {
    reported.push_back(uri);
    // Completes at once, inside the handler.
    done(uri, "https://host/" + uri.substr(std::string("buffer://").size()) + ".bin");
  };
  Captured<QORResult<std::string>> saved;
  // The first block is listed twice, but its URI is expected to be reported once, which makes two
  // reports for three entries.
  qor().saveBlocksToString({first, second, first}, saved.callback(), {"https"}, handler);
  EXPECT_EQ(reported.size(), 2u);
  ASSERT_EQ(saved.calls, 1);
  ASSERT_TRUE(saved.result->hasValue());
  EXPECT_EQ(imageUriOf(first), firstUri);
  EXPECT_EQ(imageUriOf(second), secondUri);

  auto other = makeFacade();
  Captured<QORResult<std::vector<Block>>> loaded;
  other->loadBlocksFromString(saved.result->value(), loaded.callback());
  ASSERT_TRUE(loaded.result && loaded.result->hasValue());
  auto& otherRegistry = servicesOf(*other).get<entities::SceneEntitiesService>().registry;
  // A set, because the block listed twice may bring the same URI into the loaded registry more
  // than once.
  std::set<std::string> uris;
  for (const ecs::Entity entity : otherRegistry.storage<designblocks::ImageFill>().packed()) {
    uris.insert(otherRegistry.get<designblocks::ImageFill>(entity).imageFileURI);
  }
  EXPECT_TRUE(uris.contains("https://host/" + firstUri.substr(9) + ".bin"));
  EXPECT_FALSE(uris.contains(firstUri));
  EXPECT_FALSE(uris.contains(secondUri));
}

TEST_F(DocumentsTest, ALutTableIsReplacedInTheSavedDocumentLikeAPicture) {
  auto [sceneBlock, page] = createSceneWithPage();
  const Block graphic = addImage(page, "https://cdn.example.com/kept.png");
  const std::string table = makeBuffer({4, 5, 6});
  const Block lut = qor().createEffect("lut_filter").value();
  // The table's URI is set while the effect is still on its own, before it is attached to the
  // graphic.
  scene().registry.patch<designblocks::LUTFilter>(toEntity(lut), [&](auto& p) { p.lutFileURI = table; });
  ASSERT_TRUE(qor().appendEffect(graphic, lut).hasValue());
  std::vector<std::string> reported;
  auto handler = [&](const std::string& uri, const std::string&,
                     std::function<void(const std::string&, const std::string&)> done) {
    reported.push_back(uri);
    done(uri, "https://host/table.png");
  };
  Captured<QORResult<std::string>> saved;
  qor().saveBlocksToString({graphic}, saved.callback(), {"https"}, handler);
  // Just the table is reported. The picture on the same graphic uses "https", which is allowed.
  EXPECT_EQ(reported, std::vector<std::string>{table});
  ASSERT_EQ(saved.calls, 1);
  ASSERT_TRUE(saved.result->hasValue());
  EXPECT_EQ(scene().registry.get<designblocks::LUTFilter>(toEntity(lut)).lutFileURI, table) << "put back";

  auto other = makeFacade();
  Captured<QORResult<std::vector<Block>>> loaded;
  other->loadBlocksFromString(saved.result->value(), loaded.callback());
  ASSERT_TRUE(loaded.result && loaded.result->hasValue());
  auto& otherRegistry = servicesOf(*other).get<entities::SceneEntitiesService>().registry;
  const auto& luts = otherRegistry.storage<designblocks::LUTFilter>();
  // Checked before the first element is read, as indexing an empty list would be undefined.
  ASSERT_EQ(luts.size(), 1u);
  EXPECT_EQ(otherRegistry.get<designblocks::LUTFilter>(luts.packed()[0]).lutFileURI, "https://host/table.png");
}

// --- templates ------------------------------------------------------------------

TEST_F(DocumentsTest, TemplatesNeedAScene) {
  int calls = 0;
  std::optional<QORResult<void>> result;
  // No scene has been created in this test. The text isn't empty, so the missing scene is what the
  // error has to name.
  qor().applyTemplateFromString("{}", [&](QORResult<void> r) {
    ++calls;
    result.emplace(std::move(r));
  });
  ASSERT_EQ(calls, 1);
  ASSERT_FALSE(result->hasValue());
  EXPECT_EQ(result->error().id(), "SCENE.MUST_EXIST_FOR_TEMPLATE");
}

TEST_F(DocumentsTest, AnEmptyTemplateLeavesTheSceneInPlace) {
  auto [sceneBlock, page] = createSceneWithPage();
  std::optional<QORResult<void>> result;
  qor().applyTemplateFromString("", [&](QORResult<void> r) { result.emplace(std::move(r)); });
  ASSERT_TRUE(result && !result->hasValue());
  EXPECT_EQ(result->error().id(), "SCENE.CONTENT_EMPTY");
  // The failed template must leave the root as the very same entity, not an equal copy.
  EXPECT_EQ(scene::findRootScene(scene()), toEntity(sceneBlock));
}

TEST_F(DocumentsTest, ATemplateKeepsTheScenePropertiesAndPageSize) {
  // The template: a pixel scene in a stack layout with one 1080 x 1080 page.
  auto templateApi = makeFacade();
  // Declared outside the inner block because the text is the one thing the later part needs from
  // the template's scene.
  std::string templateText;
  {
    auto created = templateApi->createScene(types::SceneLayout::HorizontalStack);
    ASSERT_TRUE(created.hasValue());
    auto& templateServices = servicesOf(*templateApi);
    auto& templateScene = templateServices.get<entities::SceneEntitiesService>();
    // The page is built with the actions directly, because the fixture's helpers work on the
    // fixture's own engine and not on this second one.
    const ecs::Entity templatePage = designblocks::DesignBlockActions::createBlock(templateServices, "//velmar.qor/page");
    scene::SceneActions::addPageToScene(templateScene, toEntity(created.value()), templatePage);
    editor::setSizeValue(templateScene.registry, templatePage, editor::SizeMember::Width, kAbsolute, 1080.0f);
    editor::setSizeValue(templateScene.registry, templatePage, editor::SizeMember::Height, kAbsolute, 1080.0f);
    templateApi->update();
    SaveToStringOptions options;
    options.allowedResourceSchemes = {"buffer", "bundle", "https"};
    // A failing ASSERT inside the lambda leaves the lambda alone and not the test, so the text is
    // checked again after the block.
    templateApi->saveSceneToString(created.value(), [&](QORResult<std::string> text) {
      ASSERT_TRUE(text.hasValue());
      templateText = text.value();
    }, options);
  }
  ASSERT_FALSE(templateText.empty());

  // The host's scene: millimetres, A4 pages and its own scene properties.
  auto [sceneBlock, page] = createSceneWithPage(400.0f, 300.0f);
  // The unit is converted before the properties are written, so the page dimensions of 210 by 297
  // below are set on a scene already in millimetres.
  ASSERT_TRUE(scene::SceneActions::convertToDesignUnit(services(), types::DesignUnit::Millimeter).hasValue());
  scene().registry.patch<designblocks::SceneProps>(toEntity(sceneBlock), [](designblocks::SceneProps& props) {
    props.dpi = 150.0f;
    props.pixelScaleFactor = 2.0f;
    props.pageFormatId = "a4";
    props.pageDimensions = types::Size2{210.0f, 297.0f};
    props.aspectRatioLock = false;
  });
  std::optional<QORResult<void>> result;
  qor().applyTemplateFromString(templateText, [&](QORResult<void> r) { result.emplace(std::move(r)); });
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->hasValue()) << result->error().getFullMessage();

  // The root is looked up again instead of reusing sceneBlock, since applying a template may put
  // another entity in its place.
  const ecs::Entity root = scene::findRootScene(scene());
  ASSERT_TRUE(scene().registry.valid(root));
  // Unit, resolution, pixel scale, page format and ratio lock must be those set on the host's
  // scene. The layout alone is expected from the template, HorizontalStack.
  const auto& after = scene().registry.get<designblocks::SceneProps>(root);
  EXPECT_EQ(after.designUnit, types::DesignUnit::Millimeter);
  EXPECT_EQ(after.fontSizeUnit, types::FontUnit::Point);
  EXPECT_FLOAT_EQ(after.dpi, 150.0f);
  EXPECT_FLOAT_EQ(after.pixelScaleFactor, 2.0f);
  EXPECT_EQ(after.pageFormatId, "a4");
  EXPECT_FALSE(after.aspectRatioLock);
  EXPECT_EQ(after.layout, types::SceneLayout::HorizontalStack);
  const auto pages = scene::getAllPages(scene());
  // One page is expected, as in the template. This is asserted before the first page is read
  // below.
  ASSERT_EQ(pages.size(), 1u);
  const auto& size = scene().registry.get<layout::Size>(pages[0]);
  // The template's page of 1080 by 1080 must take the host's page dimensions, 210 by 297, and not
  // the 400 by 300 the host's page was created with. The small tolerance allows for float rounding
  // during the resize.
  EXPECT_NEAR(size.width.value, 210.0f, 1e-3f);
  EXPECT_NEAR(size.height.value, 297.0f, 1e-3f);
}

}  // namespace
}  // namespace qor::testing
