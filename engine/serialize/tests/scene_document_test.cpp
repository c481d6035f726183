// Scene documents: forms, round trips, version handling, and documents that
// must be refused without touching the current scene.
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/serialize/serialize_components.h"
#include "engine/serialize/tests/serializer_fixture.h"
#include "engine/settings/settings_access.h"
#include "engine/serialize/text_envelope.h"
#include "engine/types/json_document_parse.h"

namespace qor::editor::testing {
namespace {

using nlohmann::json;

// Tests here build a small scene, save it, change the text or its JSON and load it back. Scenes
// are compared by saving them again. Many tests load a document in two member orders, because the
// reader can take elements as the parse meets them or after the whole parse, and both ways must
// give the same result.
class SceneDocumentTest : public SerializerFixture {
 protected:
  // Everything of the scene that a failed load must leave alone.
  struct Snapshot {
    // Sorted entity ids, so that two snapshots can be compared whatever order the registry keeps
    // them in. An entity left over from a failed load shows up here even if a save would not write
    // it.
    std::vector<Entity> alive;
    std::string text;
    std::unordered_map<std::string, scene::SpotColorApproximation> spots;
  };
  Snapshot snapshot() {
    Snapshot s;
    s.alive.assign(reg().entities().begin(), reg().entities().end());
    std::sort(s.alive.begin(), s.alive.end());
    // The saved text stands for the content of the blocks. Since it is compared byte by byte, it
    // also catches a change of order or of selection.
    s.text = saveText();
    s.spots = spots->colors;
    return s;
  }
  // Takes a new snapshot, which means another save, and compares it part by part so that a failure
  // says which part changed.
  void expectUnchanged(const Snapshot& before) {
    Snapshot after = snapshot();
    EXPECT_EQ(after.alive, before.alive);
    EXPECT_EQ(after.text, before.text);
    EXPECT_EQ(after.spots, before.spots);
  }

  json documentOf(const std::string& text) { return qor::types::parseJson(text); }

  // The document's text with "format" and "version" first (where it has
  // them), as the engine writes it, so that its elements are read as the
  // parse meets them; dump() puts the members in name order, "version"
  // after "designElements", so that the elements are parsed whole first.
  static std::string headerFirst(const json& doc) {
    // Works on a copy, from which the two header members are taken as they are written.
    json rest = doc;
    std::string text = "{";
    for (const char* key : {"format", "version"}) {
      if (!rest.contains(key)) continue;
      text += json(key).dump() + ":" + rest[key].dump() + ",";
      rest.erase(key);
    }
    const std::string others = rest.dump();
    // The rest is a whole object of its own, so its opening brace is cut off and the remainder
    // joined on. For example, {"a":1,"format":"f"} first gives {"format":"f", and then "a":1} from
    // the text {"a":1}.
    return text + (rest.empty() ? "}" : others.substr(1));
  }
  // Both texts of the document: elements read as parsed, and parsed whole.
  static std::vector<std::pair<const char*, std::string>> bothForms(const json& doc) {
    // The names go into SCOPED_TRACE, so that a failure tells which way of reading the elements it
    // belongs to.
    return {{"header first", headerFirst(doc)}, {"members in name order", doc.dump()}};
  }

  // A scene of up to `most` graphics of random opacity on its page, about
  // half with an image fill of a random URI, in place of the scene before.
  Built buildRandomGraphics(std::mt19937& random, int most) {
    scene->clear();
    const Built b = buildScene();
    // Both ends are included, so a scene with no graphic besides the one of buildScene may come
    // up.
    const int graphics = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < graphics; ++i) {
      const Entity graphic = create("//velmar.qor/graphic");
      // Opacities differ between graphics, so blocks that were swapped or lost on the way show up
      // when scenes are compared.
      reg().get<TestGraphicProps>(graphic).opacity = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
      attach(graphic, b.page);
      reg().emplaceOrReplace<scene::SceneRef>(graphic, scene::SceneRef{b.scene});
      if (random() % 2 == 0) attachFill(graphic, "https://example.test/" + std::to_string(random()) + ".png");
    }
    return b;
  }

  // The document with its unordered lists sorted, for comparing scenes.
  json canonical(const std::string& text) {
    json doc = qor::types::parseJson(text);
    // Elements are sorted by id and hierarchy entries by parent. The child lists inside the
    // entries stay as they are, because their order is part of the scene.
    auto byEntity = [](const json& a, const json& b) { return a["entity"] < b["entity"]; };
    auto byKey = [](const json& a, const json& b) { return a["key"] < b["key"]; };
    std::sort(doc["designElements"].begin(), doc["designElements"].end(), byEntity);
    std::sort(doc["hierarchy"]["children"].begin(), doc["hierarchy"]["children"].end(), byKey);
    return doc;
  }
};

TEST_F(SceneDocumentTest, RoundTripKeepsIdsBlocksAndTree) {
  const Built b = buildScene();
  // Selects the graphic, so that the "selected" list of the document has something to carry
  // through the round trip.
  reg().emplace<selection::SelectedTag>(b.graphic);
  const std::string first = saveText();
  const json doc = documentOf(first);
  EXPECT_EQ(doc["format"], "//velmar.qor/scene");
  EXPECT_EQ(doc["version"], "1.10.0");
  EXPECT_EQ(doc["hierarchy"]["root"], ecs::toIntegral(b.scene));
  EXPECT_EQ(doc["selected"], json::array({ecs::toIntegral(b.graphic)}));

  // Empties the scene before the load, so that what is found afterwards came from the text and not
  // from blocks still in place.
  scene->clear();
  ASSERT_TRUE(loadText(first));
  EXPECT_EQ(canonical(saveText()), canonical(first));  // same ids, same everything
  // The handles from before the save are used again from here on. That works because the load
  // gives each block the id it had.
  ASSERT_TRUE(reg().valid(b.graphic));
  EXPECT_EQ(reg().get<TestGraphicProps>(b.graphic).opacity, 0.25f);
  EXPECT_EQ(reg().get<db::Fill>(b.graphic).value, b.fill);
  EXPECT_EQ(reg().get<TestFillProps>(b.fill).uri, "https://example.test/a.png");
  EXPECT_EQ(reg().get<scene::Parent>(b.graphic).value, b.page);
  EXPECT_EQ(reg().get<scene::SceneRef>(b.graphic).value, b.scene);
  EXPECT_TRUE(reg().allOf<scene::RootSceneTag>(b.scene));
  EXPECT_TRUE(reg().allOf<selection::SelectedTag>(b.graphic));
}

// Each element's sorting order is its first place in the children its own
// parent lists, -1 where that parent is gone or does not list it.
TEST_F(SceneDocumentTest, ElementsKeepTheirPlacesAmongTheirSiblings) {
  const Built b = buildScene();
  // Forty graphics in all: the one from buildScene at place 0 and 39 more behind it, attached in
  // this order.
  std::vector<Entity> graphics{b.graphic};
  for (int i = 1; i < 40; ++i) {
    graphics.push_back(create("//velmar.qor/graphic"));
    attach(graphics.back(), b.page);
  }
  const Entity page2 = create("//velmar.qor/page");
  attach(page2, b.scene);
  const Entity other = create("//velmar.qor/graphic");
  attach(other, page2);
  // Listed twice: the first place counts.
  reg().get<scene::Children>(b.page).value.push_back(graphics[3]);
  // Its parent says the second page, which does not list it; the first page
  // still does.
  reg().emplaceOrReplace<scene::Parent>(graphics[30], scene::Parent{page2});
  // Its parent is gone.
  const Entity gone = create("//velmar.qor/page");
  reg().emplaceOrReplace<scene::Parent>(graphics[35], scene::Parent{gone});
  // Destroyed after the parent was set, so graphic 35 points to an entity that is no longer there
  // while the first page still lists it.
  reg().destroy(gone);
  for (Entity e : {page2, other}) reg().emplaceOrReplace<scene::SceneRef>(e, scene::SceneRef{b.scene});
  for (Entity e : graphics) reg().emplaceOrReplace<scene::SceneRef>(e, scene::SceneRef{b.scene});

  std::map<std::uint32_t, std::int32_t> expected{{ecs::toIntegral(b.page), 0}, {ecs::toIntegral(page2), 1},
                                                 {ecs::toIntegral(other), 0}};
  // Every graphic starts with its place on the first page. Graphic 3 is listed at 3 and again at
  // the end, at 40, and keeps 3. The two lines below then set 30 and 35 to -1, as the parent they
  // name does not list them or is gone.
  for (std::size_t i = 0; i < graphics.size(); ++i) expected[ecs::toIntegral(graphics[i])] = static_cast<std::int32_t>(i);
  expected[ecs::toIntegral(graphics[30])] = -1;
  expected[ecs::toIntegral(graphics[35])] = -1;

  const json doc = documentOf(saveText());
  std::map<std::uint32_t, std::int32_t> saved;
  for (const json& element : doc["designElements"]) {
    const auto id = element["entity"].get<std::uint32_t>();
    // Blocks without an expected place, such as the scene and the fill, are passed over.
    if (expected.contains(id)) saved[id] = element["block_sorting_order"].get<std::int32_t>();
  }
  EXPECT_EQ(saved, expected);
}

TEST_F(SceneDocumentTest, EveryOutputFormLoadsToTheSameScene) {
  buildScene();
  const std::string plain = saveText();
  using compression::CompressionFormat;
  // The last option asks for the string form and the first picks the compression: Zstd in string
  // form gives QOR2, Zstd without it gives the raw frame, and the string form without compression
  // gives QOR1.
  const std::string qor2 = saveText(ecs::nullEntity, {CompressionFormat::Zstd, 1, true});
  const std::string zstd = saveText(ecs::nullEntity, {CompressionFormat::Zstd, 1, false});
  const std::string qor1 = saveText(ecs::nullEntity, {CompressionFormat::None, 1, true});
  EXPECT_TRUE(qor2.starts_with("QOR2"));
  ASSERT_GE(zstd.size(), 4u);
  // A Zstandard frame begins with the bytes 28 B5 2F FD; the first and the last of the four are
  // checked.
  EXPECT_EQ(static_cast<unsigned char>(zstd[0]), 0x28);
  EXPECT_EQ(static_cast<unsigned char>(zstd[3]), 0xFD);
  EXPECT_TRUE(qor1.starts_with("QOR1"));
  for (const std::string& form : {plain, qor2, zstd, qor1}) {
    // Each load replaces the scene, so the next form is read over the result of the one before.
    // That is fine as long as every form gives back the same scene.
    ASSERT_TRUE(loadText(form));
    EXPECT_EQ(canonical(saveText()), canonical(plain));
  }
}

TEST_F(SceneDocumentTest, TextFormsHoldTheBytesOfTheByteForms) {
  buildScene();
  using compression::CompressionFormat;
  const serialize::CompressionOptions forms[] = {{CompressionFormat::None, 1, false},
                                                 {CompressionFormat::None, 1, true},
                                                 {CompressionFormat::Zstd, 1, false},
                                                 {CompressionFormat::Zstd, 1, true}};
  for (const auto& options : forms) {
    // Twice each: the second save writes into the buffer the first left.
    for (int round = 0; round < 2; ++round) {
      // The string starts with other content, because the save has to replace it and not add to
      // it.
      std::string text = "stale";
      ASSERT_TRUE(serializer->saveSceneText(services, text, ecs::nullEntity, options, false));
      EXPECT_EQ(text, saveText(ecs::nullEntity, options))
          << static_cast<int>(options.format) << " " << options.stringForm << " round " << round;
    }
  }
}

// A save into a kept block writes the bytes of the string save: seeded
// scenes of graphics, into a block reserved for the whole text, one far too
// small (grown as the text comes) and one of exactly the text's length;
// the other forms stay in the string.
TEST_F(SceneDocumentTest, ASaveIntoAKeptBlockHoldsTheBytesOfTheStringSave) {
  using compression::CompressionFormat;
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // The scene follows from the seed, so a failure named by its seed can be run again with the
    // same library.
    std::mt19937 random(seed);
    buildRandomGraphics(random, 40);
    const serialize::CompressionOptions envelope{CompressionFormat::None, 1, true};
    std::string expected;
    ASSERT_TRUE(serializer->saveSceneText(services, expected, ecs::nullEntity, envelope, false));
    // Sizes for the block: far more than is needed, 8 bytes so that it must grow while the text is
    // written, and exactly the length of the text, where an error of one byte at the end would
    // show.
    for (const std::size_t longest : {std::size_t{1} << 30, std::size_t{8}, expected.size()}) {
      serialize::CompressionOptions options = envelope;
      // Setting this length is what asks for a kept block. The envelope used for the expected text
      // leaves it alone and goes to the string.
      options.keptTextLongest = longest;
      types::SavedText saved;
      saved.text = "stale";
      ASSERT_TRUE(serializer->saveSceneText(services, saved, ecs::nullEntity, options, false));
      ASSERT_TRUE(saved.inKeptBlock()) << longest;
      // The text lies in one place at a time. The old content of the string must go, or a caller
      // reading it could take it for the document.
      EXPECT_TRUE(saved.text.empty());
      EXPECT_EQ(saved.view(), expected) << longest;
      EXPECT_GE(saved.kept.reserved(), saved.kept.size());
    }
    for (const serialize::CompressionOptions other :
         {serialize::CompressionOptions{CompressionFormat::None, 1, false},
          serialize::CompressionOptions{CompressionFormat::Zstd, 1, true}}) {
      serialize::CompressionOptions options = other;
      options.keptTextLongest = std::size_t{1} << 30;
      types::SavedText saved;
      ASSERT_TRUE(serializer->saveSceneText(services, saved, ecs::nullEntity, options, false));
      // The plain form and the compressed envelope ignore the request for a block and write to the
      // string.
      EXPECT_FALSE(saved.inKeptBlock());
      std::string text;
      ASSERT_TRUE(serializer->saveSceneText(services, text, ecs::nullEntity, other, false));
      if (other.format == CompressionFormat::None) {
        EXPECT_EQ(saved.text, text);
      } else {
        // A compressed envelope reads back as the scene saved.
        EXPECT_TRUE(saved.text.starts_with("QOR2"));
        // Saved first, because the load on the next line replaces the scene that it is to be
        // compared with.
        const std::string before = saveText();
        ASSERT_TRUE(loadText(saved.text));
        EXPECT_EQ(canonical(saveText()), canonical(before));
      }
    }
  }
}

// The history's form: compressed as it is written, it unpacks to exactly
// the plain document, and reads back as the same scene.
TEST_F(SceneDocumentTest, AStreamedSaveUnpacksToThePlainDocument) {
  buildScene();
  using compression::CompressionFormat;
  const std::string plain = saveText(ecs::nullEntity, {CompressionFormat::None, 1, false});
  std::vector<std::uint8_t> bytes;
  // The fourth option asks for compressing while writing. It is used here without the string form,
  // so the result is a bare Zstandard frame.
  ASSERT_TRUE(serializer->saveScene(services, bytes, ecs::nullEntity, {CompressionFormat::Zstd, 0, false, true}, false));
  auto& compressor = services.get<compression::ICompressionService>();
  ASSERT_EQ(compressor.detectFormat(bytes), CompressionFormat::Zstd);
  auto unpacked = compressor.decompress(bytes, 0);
  ASSERT_TRUE(unpacked.hasValue());
  // The bytes must match exactly, not just give the same scene. The load further down goes through
  // the normal reader as well.
  EXPECT_EQ(std::string(unpacked->begin(), unpacked->end()), plain);
  ASSERT_TRUE(serializer->loadScene(services, bytes, std::nullopt, false));
  EXPECT_EQ(canonical(saveText()), canonical(plain));
}

TEST_F(SceneDocumentTest, ASaveAfterALargerOneWritesOnlyTheSmallerDocument) {
  const Built b = buildScene();
  std::vector<Entity> extra;
  for (int i = 0; i < 40; ++i) {
    extra.push_back(create("//velmar.qor/graphic"));
    attach(extra.back(), b.page);
  }
  const std::string large = saveText();
  // Destroying the graphics leaves their ids in the child list of the page, so the list is cleaned
  // by hand in the lines below before the small save.
  for (const Entity e : extra) scene->destroyEntity(e);
  reg().patch<scene::Children>(b.page, [&](scene::Children& children) {
    std::erase_if(children.value, [&](Entity c) { return !reg().valid(c); });
  });
  const std::string small = saveText();
  EXPECT_LT(small.size(), large.size());
  // A second serializer that has written nothing before. If the first one left a tail of the
  // larger document in its buffer, the two texts would differ.
  SceneSerializer fresh;
  std::string expected;
  ASSERT_TRUE(fresh.saveSceneText(services, expected, ecs::nullEntity, {}, false));
  EXPECT_EQ(small, expected);
  EXPECT_NO_THROW((void)documentOf(small));
}

TEST_F(SceneDocumentTest, WithoutCompressionServiceTheStringFormIsQOR1) {
  core::ServiceRegistry bare;
  // Just the scene and the type registry are there. The serializer must manage without a
  // compression service and not fail for lack of it.
  bare.add(std::make_unique<entities::SceneEntitiesService>());
  bare.add(std::make_unique<db::DesignBlocksRegistry>());
  SceneSerializer serializerWithout;
  std::vector<std::uint8_t> bytes;
  // Asks for Zstd in string form, which gives QOR2 when the service is there. Here the save still
  // succeeds and falls back to the uncompressed envelope.
  ASSERT_TRUE(serializerWithout.saveScene(bare, bytes, ecs::nullEntity, {compression::CompressionFormat::Zstd, 1, true},
                                          false));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QOR1");
}

TEST_F(SceneDocumentTest, PageTitlesAreNotWritten) {
  const Built b = buildScene();
  const Entity title = create("//velmar.qor/graphic");
  // The kind alone makes a graphic a page title; its type key is the same as that of other
  // graphics.
  reg().get<db::DesignBlockKind>(title).value = "pageTitle";
  attach(title, b.page);
  // Selected on purpose. Otherwise the "selected" list would be empty anyway, and the check on it
  // would show nothing.
  reg().emplace<selection::SelectedTag>(title);
  const json doc = documentOf(saveText());
  for (const auto& element : doc["designElements"]) EXPECT_NE(element["entity"], ecs::toIntegral(title));
  for (const auto& entry : doc["hierarchy"]["children"]) {
    // The title must be missing from the child lists too. A child that names no element of the
    // document would make the reader refuse it, as the "unknown child" case shows.
    for (const auto& child : entry["value"]) EXPECT_NE(child, ecs::toIntegral(title));
  }
  EXPECT_TRUE(doc["selected"].empty());
  // Every written block has its children entry, leaves and render blocks too.
  EXPECT_EQ(doc["hierarchy"]["children"].size(), doc["designElements"].size());
}

// What listeners of the scene registry hear: "+<index>" when a block's type
// is stored (with "*" when the block is read in full by then: its common
// props, its UUID and a graphic's opacity are there), "-<index>" when a
// block is announced gone.
struct LoadListener {
  // One list for both kinds of message, so that a test can also check that the old blocks go
  // before the new ones come.
  std::vector<std::string> heard;
  void typed(ecs::Registry& r, Entity e) {
    // The opacity 0.25 is that of the graphic in buildScene, so the "*" is meaningful for that
    // scene alone. Blocks without graphic props need just the common props and the UUID.
    const bool whole = r.allOf<db::CommonDesignBlockProps, db::UUID>(e) &&
                       (!r.allOf<TestGraphicProps>(e) || r.get<TestGraphicProps>(e).opacity == 0.25f);
    heard.push_back("+" + std::to_string(ecs::entityIndex(e)) + (whole ? "*" : ""));
  }
  void gone(const entities::EntityDestroyedEvent& event) {
    heard.push_back("-" + std::to_string(ecs::entityIndex(event.entity)));
  }
  void listen(entities::SceneEntitiesService& scene) {
    // Listens to construct and update, because a type may be stored on a new entity or replace one
    // that is there. Hearing both also catches a block that is told twice.
    connections.emplace_back(scene.registry.onConstruct<db::DesignBlockType>().connect<&LoadListener::typed>(*this));
    connections.emplace_back(scene.registry.onUpdate<db::DesignBlockType>().connect<&LoadListener::typed>(*this));
    connections.emplace_back(ecs::Sink{scene.getEntityDestroyedSignal()}.connect<&LoadListener::gone>(*this));
  }
  // These end the subscriptions when the listener is destroyed. The signals hold its address, so
  // it must stay where it is while connected and go before the scene does.
  std::vector<ecs::ScopedConnection> connections;
};

struct RefusedCase {
  const char* name;
  // Gets a fresh parse of the good document and breaks it in place.
  std::function<void(json&)> damage;
  ErrorId expected;
};

TEST_F(SceneDocumentTest, RefusedDocumentsLeaveTheSceneAlone) {
  const Built b = buildScene();
  const std::string good = saveText();
  const auto graphicId = ecs::toIntegral(b.graphic);
  const auto pageId = ecs::toIntegral(b.page);
  const auto sceneId = ecs::toIntegral(b.scene);
  const auto fillId = ecs::toIntegral(b.fill);
  // Gives a reference into the document, so that a case can edit the element. It throws when the
  // id is missing, so a mistyped case cannot leave the document whole without notice.
  auto element = [&](json& doc, std::uint32_t id) -> json& {
    for (auto& e : doc["designElements"]) {
      if (e["entity"] == id) return e;
    }
    throw std::runtime_error("no element");
  };
  auto childrenOf = [&](json& doc, std::uint32_t id) -> json& {
    for (auto& entry : doc["hierarchy"]["children"]) {
      if (entry["key"] == id) return entry["value"];
    }
    throw std::runtime_error("no entry");
  };
  // The cases run from the header through the tree and the ids to values inside elements. The last
  // ones hold two faults at once. The lambdas take the ids and helpers by reference, which is fine
  // as the table is used within this test.
  const std::vector<RefusedCase> cases = {
      {"no format", [](json& d) { d.erase("format"); }, ErrorId::EDITOR_SCENE_MISSING_REQUIRED_KEY},
      {"no version", [](json& d) { d.erase("version"); }, ErrorId::EDITOR_SCENE_MISSING_REQUIRED_KEY},
      {"other format", [](json& d) { d["format"] = "//velmar.qor/elements"; },
       ErrorId::EDITOR_UNSUPPORTED_SERIALIZATION_FORMAT},
      {"version of two numbers", [](json& d) { d["version"] = "1.10"; }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"huge version", [](json& d) { d["version"] = "1.10." + std::string(1 << 20, '9'); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"version beyond 16 bits", [](json& d) { d["version"] = "1.99999999999999999999.0"; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"archive without source", [](json& d) { d["isPartOfArchive"] = true; }, ErrorId::EDITOR_SCENE_REQUIRES_URL_LOAD},
      {"cycle", [&](json& d) { childrenOf(d, graphicId).push_back(sceneId); }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"shared child", [&](json& d) { childrenOf(d, sceneId).push_back(graphicId); }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"child listed twice", [&](json& d) { childrenOf(d, pageId).push_back(graphicId); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"own child", [&](json& d) { childrenOf(d, pageId).push_back(pageId); }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"unknown child", [&](json& d) { childrenOf(d, pageId).push_back(777); }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"unknown parent without children",
       [](json& d) { d["hierarchy"]["children"].push_back({{"key", 779}, {"value", json::array()}}); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"unknown root", [](json& d) { d["hierarchy"]["root"] = 778; }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"render block in the tree", [&](json& d) { childrenOf(d, pageId).push_back(fillId); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"fill naming a design block", [&](json& d) { element(d, graphicId)["block_fill"]["value"] = pageId; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"duplicate id", [&](json& d) { d["designElements"].push_back(element(d, graphicId)); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"null id", [&](json& d) { element(d, graphicId)["entity"] = 4294967295u; }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"negative id", [&](json& d) { element(d, graphicId)["entity"] = -3; }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"blend mode out of range", [&](json& d) { element(d, graphicId)["block_blend_mode"] = 99; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"float beyond single precision", [&](json& d) { element(d, graphicId)["opacity"] = 1e300; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"unregistered type", [&](json& d) { element(d, graphicId)["id"] = "//velmar.qor/unknown"; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"missing key in the last element", [&](json& d) { d["designElements"].back().erase("block_common"); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"wrong kind of value", [&](json& d) { element(d, graphicId)["hidden"] = "yes"; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"hierarchy not an object", [](json& d) { d["hierarchy"] = json::array(); }, ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"scopes not four", [&](json& d) { element(d, graphicId)["block_scopes"]["scopes"].erase(0); },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"settings damaged", [](json& d) { d["settings"] = "none"; },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      // Of two faults, the structure's refuses the document, wherever the
      // other lies.
      {"a damaged element and an unknown root",
       [&](json& d) {
         // The damaged element would come up first when elements are read as they are parsed. The
         // unknown root has to win all the same, so that both member orders report the same error.
         element(d, graphicId)["block_blend_mode"] = 99;
         d["hierarchy"]["root"] = 778;
       },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"a damaged element before a duplicate id",
       [&](json& d) {
         // Here the element fault stands earlier in the text than the repeated id, and again the
         // structure's fault is the one to be reported.
         element(d, graphicId)["hidden"] = "yes";
         d["designElements"].push_back(element(d, pageId));
       },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"a damaged element and damaged settings",
       [&](json& d) {
         element(d, graphicId)["hidden"] = "yes";
         d["settings"] = "none";
       },
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
  };
  // Gives the scene a spot colour of its own, set before the snapshot, so that losing it in a
  // failed load would show.
  spots->setRGBApproximation("Existing", {0.1f, 0.2f, 0.3f});
  const Snapshot before = snapshot();
  LoadListener listener;
  // Connected after the scene is built and the snapshot taken, so anything it hears comes from the
  // loads below.
  listener.listen(*scene);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = documentOf(good);
    // Every damaged document also brings a new spot colour. If a load stored colours before it had
    // checked the rest, this one would appear in the next snapshot.
    doc["spotColors"]["colors"].push_back(qor::types::parseJson(
        R"({"key": "FromDocument", "value": {"version": 1, "rgb": {"nullopt": true}, "cmyk": {"nullopt": true}}})"));
    c.damage(doc);
    std::vector<std::string> messages;
    for (const auto& [form, text] : bothForms(doc)) {
      SCOPED_TRACE(form);
      const auto result = loadText(text, true);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().id(), errorDefinition(c.expected).id) << result.error().getFullMessage();
      // Collected to compare the whole message of both forms, since two different faults can share
      // the same error id.
      messages.push_back(result.error().getFullMessage());
      expectUnchanged(before);
      // Not even the blocks read before the damaged part were told.
      EXPECT_EQ(listener.heard, std::vector<std::string>{});
    }
    // Whether the elements are read as they are parsed or after, the same
    // fault refuses the document.
    EXPECT_EQ(messages.front(), messages.back());
  }
}

TEST_F(SceneDocumentTest, ListenersHearTheOldSceneGoBeforeEachLoadedBlockArrivesWhole) {
  const Built b = buildScene();
  const std::string text = saveText();
  const auto index = [](Entity e) { return std::to_string(ecs::entityIndex(e)); };
  LoadListener listener;
  listener.listen(*scene);
  ASSERT_TRUE(loadText(text));
  const std::vector<std::string>& heard = listener.heard;
  // Eight messages: four blocks of the old scene going and four of the document coming. ASSERT is
  // needed, as the iterators below count on that number.
  ASSERT_EQ(heard.size(), 8u) << ::testing::PrintToString(heard);
  // The old scene's four blocks go first (newest first) ...
  std::vector<std::string> gone(heard.begin(), heard.begin() + 4);
  EXPECT_EQ(gone, (std::vector<std::string>{"-" + index(b.fill), "-" + index(b.graphic), "-" + index(b.page),
                                            "-" + index(b.scene)}));
  // ... then each block of the document is told once, already read whole.
  std::vector<std::string> arrived(heard.begin() + 4, heard.end());
  // The order in which the loaded blocks arrive is not part of the promise, so both lists are
  // sorted. The order of the blocks that go is checked as it is.
  std::sort(arrived.begin(), arrived.end());
  // Every expected entry ends in "*": when a type is announced, the props of the block are there
  // already. An entry without it would mean that listeners met a block read in part.
  std::vector<std::string> expected{"+" + index(b.scene) + "*", "+" + index(b.page) + "*",
                                    "+" + index(b.graphic) + "*", "+" + index(b.fill) + "*"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(arrived, expected);
  EXPECT_EQ(reg().get<TestGraphicProps>(b.graphic).opacity, 0.25f);
  EXPECT_EQ(canonical(saveText()), canonical(text));
}

TEST_F(SceneDocumentTest, ElementsReadAsParsedLoadTheSceneTheirWholeParseLoads) {
  // Seeded scenes of graphics, some with image fills, their elements in a
  // shuffled order: each loads to the same scene whether its elements come
  // through as the parse meets them or are parsed whole first.
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    buildRandomGraphics(random, 12);
    json doc = documentOf(saveText());
    // Shuffled so that a parent can come after its children and a fill before or after its
    // graphic; the reader must not count on the saved order.
    std::shuffle(doc["designElements"].begin(), doc["designElements"].end(), random);
    std::vector<std::string> saved;
    for (const auto& [form, text] : bothForms(doc)) {
      SCOPED_TRACE(form);
      ASSERT_TRUE(loadText(text));
      saved.push_back(saveText());
    }
    // Both loads must save to the very same text, order included. Against the shuffled document
    // just the sorted forms can be compared.
    EXPECT_EQ(saved.front(), saved.back());
    EXPECT_EQ(canonical(saved.front()), canonical(doc.dump()));
  }
}

TEST_F(SceneDocumentTest, TwoIdsOfOneEntityIndexBothLoad) {
  const Built b = buildScene();
  const Entity second = create("//velmar.qor/graphic");
  // A different opacity lets the two graphics be told apart after the load, when their ids may no
  // longer help.
  reg().get<TestGraphicProps>(second).opacity = 0.75f;
  attach(second, b.page);
  reg().emplaceOrReplace<scene::SceneRef>(second, scene::SceneRef{b.scene});
  // The second graphic's id names the first graphic's index, one version on.
  const std::uint32_t from = ecs::toIntegral(second);
  // An id is made of an entity index and a version. Changing the version alone gives two ids that
  // are unequal as numbers but ask for the same place in the registry.
  const std::uint32_t to = ecs::toIntegral(ecs::makeEntity(ecs::entityIndex(b.graphic), 1));
  json doc = documentOf(saveText());
  for (auto& element : doc["designElements"]) {
    if (element["entity"] == from) element["entity"] = to;
  }
  for (auto& entry : doc["hierarchy"]["children"]) {
    // The new id has to replace the old one in all its places: the element, the key of its own
    // entry and the list of its parent. One that was missed would be refused as unknown.
    if (entry["key"] == from) entry["key"] = to;
    for (auto& child : entry["value"]) {
      if (child == from) child = to;
    }
  }
  for (const auto& [form, text] : bothForms(doc)) {
    SCOPED_TRACE(form);
    ASSERT_TRUE(loadText(text));
    // The element read first keeps the index; the other takes a free one.
    const auto* roots = reg().findStorage<scene::RootSceneTag>();
    ASSERT_TRUE(roots != nullptr && roots->size() == 1);
    // Root, page and children are found by walking down from the root tag, as the ids in the
    // document are not sure to be the ids in the registry here.
    const Entity root = roots->at(0);
    const Entity page = reg().get<scene::Children>(root).value.at(0);
    const auto& children = reg().get<scene::Children>(page).value;
    ASSERT_EQ(children.size(), 2u);
    std::vector<float> opacities;
    for (const Entity child : children) {
      ASSERT_TRUE(reg().valid(child));
      // Links must follow the entity that a block really got, so they are checked against the
      // handles found and not against the ids of the document.
      EXPECT_EQ(reg().get<scene::Parent>(child).value, page);
      EXPECT_EQ(reg().get<scene::SceneRef>(child).value, root);
      const float opacity = reg().get<TestGraphicProps>(child).opacity;
      opacities.push_back(opacity);
      // This is the first graphic, the one with the fill. Its link must still lead to that fill
      // after ids have been given out anew.
      if (opacity == 0.25f) {
        const Entity fill = reg().get<db::Fill>(child).value;
        ASSERT_TRUE(reg().valid(fill));
        EXPECT_EQ(reg().get<TestFillProps>(fill).uri, "https://example.test/a.png");
      }
    }
    std::sort(opacities.begin(), opacities.end());
    EXPECT_EQ(opacities, (std::vector<float>{0.25f, 0.75f}));
  }
}

TEST_F(SceneDocumentTest, TextThatIsNotOneJsonValueIsRefused) {
  buildScene();
  // Texts with a NUL are built with their length, as a plain literal would end there: the object
  // is 32 characters, so 33 adds the NUL and 35 also the two braces after it. Nesting of 1000
  // stays within the limit and fails later, for the missing format, while 100000 is refused as
  // input.
  const std::vector<std::pair<std::string, ErrorId>> texts = {
      {"QOR2", ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"", ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"{} {}", ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {"{\"format\": 1 /* comment */}", ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {std::string(200000, '['), ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {serialize::encodeQOR1String("not json"), ErrorId::EDITOR_SCENE_INPUT_INVALID},
      // A NUL after the value (or where whitespace could be) is not JSON text.
      {std::string("{\"format\": \"//velmar.qor/scene\"}\0{}", 35), ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {serialize::encodeQOR1String(std::string("{\"format\": \"//velmar.qor/scene\"}\0", 33)),
       ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {std::string("{\"format\":\0 \"//velmar.qor/scene\"}", 33), ErrorId::EDITOR_SCENE_INPUT_INVALID},
      // Deep but well-formed: refused for nesting beyond the limit.
      {std::string(100000, '[') + std::string(100000, ']'), ErrorId::EDITOR_SCENE_INPUT_INVALID},
      {std::string(1000, '[') + std::string(1000, ']'), ErrorId::EDITOR_SCENE_MISSING_REQUIRED_KEY},
      {"{\"format\": \"//velmar.qor/scene\"}", ErrorId::EDITOR_SCENE_MISSING_REQUIRED_KEY},
  };
  // The number of live entities is enough here, since these texts fail before any element could be
  // read.
  const auto before = reg().alive();
  for (const auto& [text, expected] : texts) {
    const auto result = loadText(text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().id(), errorDefinition(expected).id);
  }
  EXPECT_EQ(reg().alive(), before);
}

// A member the reader does not know may nest arrays deeper than a parse on
// the call stack goes (with no nesting limit set); the document is then
// parsed a second time, from its text as it was: escaped strings before the
// deep member (which the first parse rewrote in place) read back as they
// are written, in every form. With the default limit, each form is refused.
TEST_F(SceneDocumentTest, DeeplyNestedMembersLoadLikeShallowOnes) {
  buildScene();
  settings::QORSettings& limits = settings::getSettings(main->registry);
  // 0 turns the limit off. The reference points at the live settings, so changing it takes effect
  // on the next load.
  limits.documents.maxNestingDepth = 0;
  json document = documentOf(saveText());
  // Holds characters that JSON writes as escapes, and two beyond ASCII. The dump below escapes
  // those as well, so the parser has strings to rewrite.
  const std::string name = "quote \" backslash \\ line \n \u00e9 \u2713 tab \t";
  for (auto& element : document["designElements"]) element["block_common"]["name"] = name;
  const std::string shallow = document.dump(-1, ' ', true);
  ASSERT_NE(shallow.find("\\u00e9"), std::string::npos);
  json deep = json::array();
  // Wraps the array in another one 2000 times, which makes 2001 levels, well over the default
  // limit of 1024. Moving the inner array in avoids copying the whole nest at each step.
  for (int level = 0; level < 2000; ++level) deep = json::array({std::move(deep)});
  // dump() writes members in name order, so this name puts the deep member after "designElements".
  // The names with escapes have then been read by the time the depth is met, which the check on
  // the two positions confirms.
  document["zDeep"] = std::move(deep);
  const std::string deepText = document.dump(-1, ' ', true);
  ASSERT_LT(deepText.find("\\u00e9"), deepText.find("zDeep"));

  ASSERT_TRUE(loadText(shallow));
  // The expected scene comes from the same document without the deep member, as an unknown member
  // must make no difference.
  const json expected = canonical(saveText());
  EXPECT_EQ(expected["designElements"][0]["block_common"]["name"], name);

  auto& compressor = services.get<compression::ICompressionService>();
  const auto zstdOf = [&](const std::string& text) {
    auto packed = compressor.compress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                      {compression::CompressionFormat::Zstd, 1});
    EXPECT_TRUE(packed.hasValue());
    return std::string(packed->begin(), packed->end());
  };
  const std::string qor1 = serialize::encodeQOR1String(deepText);
  // The last form is an envelope inside a compressed frame, so two layers must be taken off before
  // the parse starts.
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"plain", deepText}, {"QOR1", qor1}, {"zstd", zstdOf(deepText)}, {"zstd of QOR1", zstdOf(qor1)}};
  for (const auto& [form, text] : forms) {
    const Result<void> loaded = loadText(text);
    ASSERT_TRUE(loaded) << form << ": " << loaded.error().getFullMessage();
    EXPECT_EQ(canonical(saveText()), expected) << form;
  }
  // With the default back in place the same four texts must fail, and with the message about depth
  // rather than a general one.
  limits.documents.maxNestingDepth = settings::defaultSettings.documents.maxNestingDepth;
  for (const auto& [form, text] : forms) {
    const Result<void> loaded = loadText(text);
    ASSERT_FALSE(loaded) << form;
    EXPECT_TRUE(loaded.error().getMessage().starts_with(
        "[JSON text nests arrays and objects deeper than the limit of 1024 levels set by"))
        << form << ": " << loaded.error().getMessage();
  }
  // The limit is off again, so that it is the missing closing brace that refuses the text and not
  // its depth.
  limits.documents.maxNestingDepth = 0;
  // Too deep and broken: refused as any broken text is.
  const std::string broken = deepText.substr(0, deepText.size() - 1);
  for (const std::string& text : {broken, serialize::encodeQOR1String(broken), zstdOf(broken)}) {
    const Result<void> loaded = loadText(text);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().id(), errorDefinition(ErrorId::EDITOR_SCENE_INPUT_INVALID).id);
  }
}

TEST_F(SceneDocumentTest, ArchiveDocumentsRenderTheirResourceUrisWithTheSceneRoot) {
  const Built b = buildScene();
  const Entity second = create("//velmar.qor/graphic");
  attach(second, b.page);
  const Entity third = create("//velmar.qor/graphic");
  attach(third, b.page);
  // The placeholder stands in the middle here, so the root is put in after the "x". Together with
  // the fill at the start of the scene, it shows that text around the placeholder is kept.
  const Entity fill2 = attachFill(second, "x{{scene_root}}/b.png");
  const Entity fill3 = attachFill(third, "{{scene_root}}/c{{.png");
  reg().get<TestFillProps>(b.fill).uri = "{{scene_root}}/img/a.png";
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(serializer->saveScene(services, bytes, ecs::nullEntity, {}, true));
  const std::string text(bytes.begin(), bytes.end());
  // An archive document that is loaded without a source is refused, because there would be nothing
  // to fill in for the scene root.
  EXPECT_EQ(loadText(text).error().getMessage(), "Scene is part of an archive and must be loaded via URL.\n");
  // The query, the fragment and the file name are not part of the root. What is put in ends with
  // /docs, and "/img/a.png" is then joined to it.
  auto source = types::URI::fromString("https://cdn.example.test/docs/scene.json?x=1#frag");
  ASSERT_TRUE(source);
  ASSERT_TRUE(loadText(text, false, *source));
  EXPECT_EQ(reg().get<TestFillProps>(b.fill).uri, "https://cdn.example.test/docs/img/a.png");
  EXPECT_EQ(reg().get<TestFillProps>(fill2).uri, "xhttps://cdn.example.test/docs/b.png");
  // A URI that does not render as a template stays as it was.
  EXPECT_EQ(reg().get<TestFillProps>(fill3).uri, "{{scene_root}}/c{{.png");
}

TEST_F(SceneDocumentTest, SpotColoursFollowTheDocumentStateFlag) {
  buildScene();
  // The document holds 0.5 for Brand, while the registry is given 0.9 below. The value found after
  // a load therefore tells which of the two won.
  spots->setRGBApproximation("Brand", {0.5f, 0.5f, 0.5f});
  const std::string text = saveText();
  spots->colors.clear();
  spots->setRGBApproximation("CutContour", {0.2f, 0.2f, 0.2f});
  spots->setRGBApproximation("Brand", {0.9f, 0.9f, 0.9f});
  json doc = documentOf(text);
  doc["spotColors"]["colors"].push_back(qor::types::parseJson(R"({"key": "New", "value": {"version": 1,
      "rgb": {"nullopt": false, "data": {"version": 1, "r": 1.0, "g": 0.0, "b": 0.0}}, "cmyk": {"nullopt": true}}})"));
  // Without the flag the document adds colours that are missing and leaves those that are there:
  // Brand keeps 0.9 against the 0.5 of the document.
  ASSERT_TRUE(loadText(doc.dump(), false));
  EXPECT_EQ(spots->colors.at("Brand").rgb->r, 0.9f);          // kept
  EXPECT_EQ(spots->colors.at("CutContour").rgb->r, 0.2f);     // kept without the flag
  EXPECT_TRUE(spots->colors.contains("New"));                 // added
  // With the flag CutContour goes back to its default, though the registry held 0.2. Brand is not
  // reset, and keeps 0.9 on this load too.
  ASSERT_TRUE(loadText(doc.dump(), true));
  EXPECT_EQ(spots->colors.at("CutContour").rgb->r, 1.0f);     // default (1, 0, 1)
  EXPECT_EQ(spots->colors.at("CutContour").cmyk->m, 1.0f);
  EXPECT_EQ(spots->colors.at("Brand").rgb->r, 0.9f);
}

TEST_F(SceneDocumentTest, VersionsDecideTheElementFormAndOptionalMembers) {
  const Built b = buildScene();
  const json current = documentOf(saveText());
  // Both forms of the document load, or neither does; a graphic loaded
  // reads its opacity.
  const auto load = [&](const json& doc) -> bool {
    // Loads both member orders and returns what they agree on. A difference between them is
    // reported here, so the checks below can ask a single question.
    std::vector<bool> loaded;
    for (const auto& [form, text] : bothForms(doc)) {
      loaded.push_back(loadText(text).hasValue());
      if (loaded.back()) {
        EXPECT_EQ(reg().get<TestGraphicProps>(b.graphic).opacity, 0.25f) << form;
      }
    }
    EXPECT_EQ(loaded.front(), loaded.back());
    return loaded.front();
  };
  // 1.2.0: {"key": id, "value": record}.
  json old = current;
  old["version"] = "1.2.0";
  // This member is taken out as the old form of the document is to be built without it.
  old.erase("isPartOfArchive");
  for (auto& e : old["designElements"]) {
    // Copied before the element is overwritten, because the new one is put together from the old
    // id and the record without that id.
    json record = e;
    record.erase("entity");
    e = json{{"key", e["entity"]}, {"value", record}};
  }
  EXPECT_TRUE(load(old));
  // 1.2.0.x uses the current form: the old one is refused.
  old["version"] = "1.2.0.x";
  // The suffix puts the version past 1.2.0, so the reader expects "entity" in each element and
  // finds "key" and "value".
  EXPECT_FALSE(load(old));
  json suffixed = current;
  suffixed["version"] = "1.2.0.x";
  EXPECT_TRUE(load(suffixed));
  // 1.5.0.beta is not at least 1.5.0: "isPartOfArchive" is not read.
  json beta = current;
  beta["version"] = "1.5.0.beta";
  beta["isPartOfArchive"] = true;
  EXPECT_TRUE(load(beta));
  beta["version"] = "1.5.0";
  // From 1.5.0 the member is read. It says the document belongs to an archive and no source is
  // given, so the load is refused.
  EXPECT_FALSE(load(beta));
}

TEST_F(SceneDocumentTest, LegacyTypeKeysAndUuidsByElementVersion) {
  const Built b = buildScene();
  const std::string uuid = reg().get<db::UUID>(b.graphic).value;
  json doc = documentOf(saveText());
  json* graphic = nullptr;
  for (auto& e : doc["designElements"]) {
    if (e["entity"] == ecs::toIntegral(b.graphic)) graphic = &e;
  }
  // The pointer just proves that the graphic is in the document. The cases work on copies and find
  // the element again by its id.
  ASSERT_NE(graphic, nullptr);
  struct Case {
    int version;
    const char* storedKey;
    const char* loadedKey;  // null: refused
    bool keepsUuid;
  };
  // A stored key is brought up to date by element version: the oval key is turned into the ellipse
  // at 13, and at 14 it is taken as written and refused as unknown. The two image keys at version
  // 10 lead to different types. A stored UUID is kept from 26 on; at 25 the block gets another
  // one.
  const Case cases[] = {
      {13, "//velmar.dravik/shapes/oval", "//velmar.qor/shapes/ellipse", false},
      {14, "//velmar.dravik/shapes/oval", nullptr, false},
      {10, "//velmar.dravik/image", "//velmar.qor/image", false},
      {10, "//velmar.qor/image", "//velmar.qor/base_image", false},
      {25, "//velmar.qor/graphic", "//velmar.qor/graphic", false},
      {26, "//velmar.qor/graphic", "//velmar.qor/graphic", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    json variant = doc;
    for (auto& e : variant["designElements"]) {
      if (e["entity"] != ecs::toIntegral(b.graphic)) continue;
      e["base_props_version"] = c.version;
      e["id"] = c.storedKey;
    }
    const auto result = loadText(variant.dump());
    if (!c.loadedKey) {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result) << result.error().getFullMessage();
    EXPECT_EQ(reg().get<db::DesignBlockType>(b.graphic).key, c.loadedKey);
    // Compares the answer and not the UUIDs, as the expectation for older versions is that they
    // differ.
    EXPECT_EQ(reg().get<db::UUID>(b.graphic).value == uuid, c.keepsUuid);
    EXPECT_EQ(reg().get<db::DeserializedBaseBlockVersion>(b.graphic).value, c.version);
  }
}

// A block type whose reader leaves an old flip on the block.
class FlippingBlock final : public db::DesignBlock<FlippingBlock, TestPageProps> {
 public:
  // Writes a version and nothing else, as the block has no data that matters to the test.
  void serialize(core::ServiceRegistry&, cereal::JSONOutputArchive& archive, Entity) const override {
    rio::writeVersion(archive, 1);
  }
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive&, Entity e) const override {
    // Leaves the flip mark whatever the document says, so every load of this block has to deal
    // with one. The mark goes on the block that is being read.
    services.get<entities::SceneEntitiesService>().registry.emplaceOrReplace<NeedsLegacyFlip>(e, NeedsLegacyFlip{true, false});
  }
};

TEST_F(SceneDocumentTest, LegacyFlipsAreQueuedOnEveryLoadPath) {
  types->add("//velmar.qor/flipping", std::make_unique<FlippingBlock>());
  const Built b = buildScene();
  const Entity flipping = create("//velmar.qor/flipping");
  attach(flipping, b.page);
  auto commands = [&] {
    // The storage may not exist before the first command, and that counts as 0.
    const auto* storage = main->registry.findStorage<LegacyFlipCommand>();
    return storage ? storage->size() : 0u;
  };
  // Scene documents.
  ASSERT_TRUE(loadText(saveText()));
  // One flipping block has been loaded, so one command waits. The counts below grow to 2 and 3
  // because nothing runs the queue in between.
  EXPECT_EQ(commands(), 1u);
  EXPECT_TRUE(queue->hasWaitingBatches());
  // Single elements.
  std::stringstream element;
  // The handle from before the scene load still names the block, as the load kept its id.
  ASSERT_TRUE(serializer->saveElement(services, flipping, element));
  ASSERT_TRUE(serializer->loadElement(services, flipping, element));
  EXPECT_EQ(commands(), 2u);
  // Block sets.
  std::stringstream blocks;
  ASSERT_TRUE(serializer->saveElements(services, blocks, {flipping}));
  ASSERT_TRUE(serializer->loadElements(services, blocks.str(), std::nullopt));
  EXPECT_EQ(commands(), 3u);
}

TEST_F(SceneDocumentTest, LoadResetsTheEditorState) {
  buildScene();
  const std::string text = saveText();
  auto& state = getSingletonComponent<EditorState>(main->registry);
  // Both values differ from the ones expected after the load, so the checks can't pass on a state
  // that was left alone.
  state.editMode = "qor/editMode/crop";
  state.selectionAllowed = false;
  ASSERT_TRUE(loadText(text));
  // Fetched again after the load instead of using the earlier reference, in case the component was
  // replaced.
  const auto& after = getSingletonComponent<EditorState>(main->registry);
  EXPECT_EQ(after.editMode, "qor/editMode/transform");
  EXPECT_TRUE(after.selectionAllowed);
}

TEST_F(SceneDocumentTest, SingleElementRoundTripAndRefusal) {
  const Built b = buildScene();
  std::stringstream out;
  ASSERT_TRUE(serializer->saveElement(services, b.graphic, out));
  const std::string saved = out.str();
  EXPECT_TRUE(qor::types::parseJson(saved).contains("element"));
  // Changes the block after the save, so that the 0.25 found below can just come from the saved
  // element.
  reg().get<TestGraphicProps>(b.graphic).opacity = 0.75f;
  std::stringstream in(saved);
  ASSERT_TRUE(serializer->loadElement(services, b.graphic, in));
  EXPECT_EQ(reg().get<TestGraphicProps>(b.graphic).opacity, 0.25f);
  // The saved element names the fill by its id, and reading it over the same block must lead back
  // to the same fill.
  EXPECT_EQ(reg().get<db::Fill>(b.graphic).value, b.fill);
  // A damaged element leaves the block as it was.
  reg().get<TestGraphicProps>(b.graphic).opacity = 0.75f;
  json damaged = qor::types::parseJson(saved);
  // 200 is not a blend mode, so the read fails. The opacity was set to 0.75 before and the element
  // carries 0.25; finding 0.75 afterwards shows that nothing was taken over from the part that
  // could be read.
  damaged["element"]["block_blend_mode"] = 200;
  std::stringstream bad(damaged.dump());
  EXPECT_FALSE(serializer->loadElement(services, b.graphic, bad));
  EXPECT_EQ(reg().get<TestGraphicProps>(b.graphic).opacity, 0.75f);
}

}  // namespace
}  // namespace qor::editor::testing
