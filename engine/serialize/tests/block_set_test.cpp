// Block-set documents: what is written, how loads map ids, and loads that
// fail cleaning up after themselves.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/serialize/tests/serializer_fixture.h"
#include "engine/serialize/text_envelope.h"
#include "engine/text/template_strings_service.h"
#include "engine/types/json_document_parse.h"

namespace qor::editor::testing {
namespace {

using nlohmann::json;

// Saves and loads pass through strings, so a test can change the document between the two. What is
// saved is plain JSON text, and a load takes it either as it is or wrapped by encodeQOR1String.
class BlockSetTest : public SerializerFixture {
 protected:
  // ASSERT_TRUE needs a function returning void, so a failed save is only recorded here: the
  // caller still gets whatever reached the stream and goes on with it.
  std::string saveBlocks(const std::vector<Entity>& blocks) {
    std::stringstream out;
    auto saved = serializer->saveElements(services, out, blocks);
    EXPECT_TRUE(saved);
    return out.str();
  }
  // Without a source the load has no address to put in place of {{scene_root}}, and such URIs stay
  // as written.
  Result<std::vector<serialize::DeserializedElement>> load(const std::string& text,
                                                            std::optional<types::URI> source = {}) {
    return serializer->loadElements(services, text, source);
  }
};

// Only the page is handed to the save; its children and their fills have to be found from it. The
// one hierarchy record belongs to the page as root, and both children are attached to it directly.
TEST_F(BlockSetTest, GroupWithTwoChildrenWritesRenderBlocksFirstAndOneRecord) {
  const Built b = buildScene();
  const Entity second = create("//velmar.qor/graphic");
  attach(second, b.page);
  const Entity secondFill = attachFill(second, "b.png");
  const json doc = qor::types::parseJson(saveBlocks({b.page}));
  EXPECT_EQ(doc["format"], "//velmar.dravik/elements");
  EXPECT_EQ(doc["version"], "1.3.0");
  std::vector<std::uint32_t> order;
  for (const auto& e : doc["designElements"]["designElements"]) order.push_back(e["entity"]);
  // A fill comes right before the graphic that uses it, and the page before its children: page,
  // fill, graphic, second fill, second graphic. The order matters, so the lists are compared
  // whole.
  const std::vector<std::uint32_t> expected{ecs::toIntegral(b.page), ecs::toIntegral(b.fill), ecs::toIntegral(b.graphic),
                                            ecs::toIntegral(secondFill), ecs::toIntegral(second)};
  EXPECT_EQ(order, expected);
  ASSERT_EQ(doc["designElements"]["hierarchies"].size(), 1u);
  const auto& record = doc["designElements"]["hierarchies"][0];
  EXPECT_EQ(record["root"], ecs::toIntegral(b.page));
  EXPECT_EQ(record["children"][0]["value"], json::array({ecs::toIntegral(b.graphic), ecs::toIntegral(second)}));
  // One parent for the one block saved. It names the scene although the scene itself is not among
  // the written elements.
  EXPECT_EQ(doc["designElements"]["parents"], json::array({ecs::toIntegral(b.scene)}));
}

// Two blocks saved side by side both reach the same fill. Elements are counted by entity id, so a
// second record for the fill would give 2.
TEST_F(BlockSetTest, SharedFillIsWrittenOnce) {
  const Built b = buildScene();
  const Entity second = create("//velmar.qor/graphic");
  attach(second, b.page);
  reg().emplaceOrReplace<db::Fill>(second, db::Fill{true, b.fill});
  const json doc = qor::types::parseJson(saveBlocks({b.graphic, second}));
  const auto count = std::count_if(doc["designElements"]["designElements"].begin(),
                                   doc["designElements"]["designElements"].end(),
                                   [&](const json& e) { return e["entity"] == ecs::toIntegral(b.fill); });
  EXPECT_EQ(count, 1);
}

TEST_F(BlockSetTest, LoadingTwiceGivesIndependentCopies) {
  const Built b = buildScene();
  // The wrapped form is loaded here, while most other tests pass the JSON as it is.
  const std::string text = serialize::encodeQOR1String(saveBlocks({b.page}));
  auto first = load(text);
  auto second = load(text);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  ASSERT_EQ(first->size(), 1u);
  ASSERT_EQ(second->size(), 1u);
  const Entity a{(*first)[0].id};
  const Entity c{(*second)[0].id};
  EXPECT_NE(a, c);
  // The ids in the document are those of the originals. The load makes new entities and hands the
  // old ids back beside them, so a caller can match copies to their sources.
  EXPECT_EQ((*first)[0].sourceId, ecs::toIntegral(b.page));
  EXPECT_EQ((*first)[0].sourceParent, ecs::toIntegral(b.scene));
  EXPECT_NE(reg().get<db::UUID>(a).value, reg().get<db::UUID>(c).value);
  EXPECT_NE(reg().get<db::UUID>(a).value, reg().get<db::UUID>(b.page).value);
  EXPECT_FALSE(reg().allOf<scene::Parent>(a));  // top-level blocks stay unattached
  // The copy's graphic points at the copy's fill, not at the original.
  const Entity copiedGraphic = reg().get<scene::Children>(a).value.at(0);
  const Entity copiedFill = reg().get<db::Fill>(copiedGraphic).value;
  EXPECT_NE(copiedFill, b.fill);
  EXPECT_EQ(reg().get<TestFillProps>(copiedFill).uri, "https://example.test/a.png");
  // The link between fill and graphic runs both ways: the copied fill has to list the copied
  // graphic among its connections, or only half of the reference was mapped.
  EXPECT_TRUE(reg().get<db::RenderBlockConnections>(copiedFill).connections.contains(copiedGraphic));
  EXPECT_EQ(reg().get<scene::Parent>(copiedGraphic).value, a);
}

// Text not recognised as a block set is a success with no elements, unlike a recognised but
// damaged one, which is an error. In the long text the second brace already breaks the JSON, as a
// name or a closing brace must follow the first.
TEST_F(BlockSetTest, TextThatIsNoBlockSetGivesAnEmptyList) {
  buildScene();
  for (const std::string& text : {std::string("not json"), std::string("{\"format\": \"//velmar.qor/scene\"}"),
                                  std::string("[1, 2]"), std::string(100000, '{')}) {
    auto result = load(text);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
  }
}

TEST_F(BlockSetTest, FailedLoadsDestroyWhatTheyMade) {
  const Built b = buildScene();
  const json good = qor::types::parseJson(saveBlocks({b.page}));
  const auto pageId = ecs::toIntegral(b.page);
  const auto graphicId = ecs::toIntegral(b.graphic);
  const auto fillId = ecs::toIntegral(b.fill);
  // Each change leaves the format as it was, so the text still counts as a block set and has to
  // fail rather than give an empty list. Several damage the last element, here the graphic, so
  // that the page and the fill come before the fault. The cycle makes the page a child of the
  // graphic, which is already the page's child.
  const std::vector<std::pair<const char*, std::function<void(json&)>>> cases = {
      {"bad version", [](json& d) { d["version"] = "1.3"; }},
      {"missing key in the last element",
       [](json& d) { d["designElements"]["designElements"].back().erase("block_common"); }},
      {"unregistered type", [](json& d) { d["designElements"]["designElements"].back()["id"] = "//velmar.qor/nope"; }},
      {"enumeration out of range",
       [](json& d) { d["designElements"]["designElements"].back()["block_content_fill_mode"] = 7; }},
      {"cycle",
       [&](json& d) { d["designElements"]["hierarchies"][0]["children"].push_back({{"key", graphicId}, {"value", {pageId}}}); }},
      {"unknown child", [](json& d) { d["designElements"]["hierarchies"][0]["children"][0]["value"].push_back(12345); }},
      {"child listed twice",
       [](json& d) {
         auto& children = d["designElements"]["hierarchies"][0]["children"][0]["value"];
         // The page's children go from [graphic] to [graphic, graphic].
         children.push_back(children[0]);
       }},
      {"unknown parent without children",
       [](json& d) { d["designElements"]["hierarchies"][0]["children"].push_back({{"key", 12345}, {"value", json::array()}}); }},
      {"render block as child",
       [&](json& d) { d["designElements"]["hierarchies"][0]["children"][0]["value"].push_back(fillId); }},
      {"fill naming a design block",
       [&](json& d) {
         // The graphic is found by its id and its fill reference turned to the page, an element
         // that exists but is no fill.
         for (auto& e : d["designElements"]["designElements"]) {
           if (e["entity"] == graphicId) e["block_fill"]["value"] = pageId;
         }
       }},
      {"parents shorter", [](json& d) { d["designElements"]["parents"] = json::array(); }},
      {"dpi of the wrong kind", [](json& d) { d["dpi"] = "high"; }},
  };
  // Counted once the originals exist, so a failed load must come back to exactly this number.
  const auto alive = reg().alive();
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    // A fresh copy for each case, so that one fault does not hide behind an earlier one.
    json doc = good;
    damage(doc);
    auto result = load(doc.dump());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().id(), "SCENE.BLOCKS_INPUT_INVALID") << result.error().getFullMessage();
    EXPECT_EQ(reg().alive(), alive);
  }
}

TEST_F(BlockSetTest, SourceUriAnchorsSceneRootResources) {
  const Built b = buildScene();
  reg().get<TestFillProps>(b.fill).uri = "{{scene_root}}/a.png";
  const std::string text = saveBlocks({b.graphic});
  auto source = types::URI::fromString("https://cdn.example.test/docs/blocks.json");
  ASSERT_TRUE(source);
  auto anchored = load(text, *source);
  ASSERT_TRUE(anchored);
  const Entity graphic{(*anchored)[0].id};
  EXPECT_EQ(reg().get<TestFillProps>(reg().get<db::Fill>(graphic).value).uri, "https://cdn.example.test/docs/a.png");
  auto plain = load(text);
  ASSERT_TRUE(plain);
  const Entity other{(*plain)[0].id};
  EXPECT_EQ(reg().get<TestFillProps>(reg().get<db::Fill>(other).value).uri, "{{scene_root}}/a.png");
}

TEST_F(BlockSetTest, OldDocumentsWithoutUnitDpiOrTypefacesLoad) {
  const Built b = buildScene();
  json doc = qor::types::parseJson(saveBlocks({b.graphic}));
  doc["version"] = "1.0.0";
  doc.erase("designUnit");
  doc.erase("dpi");
  doc.erase("documentTypefaces");
  auto result = load(doc.dump());
  ASSERT_TRUE(result) << result.error().getFullMessage();
  EXPECT_EQ(result->size(), 1u);
  // 1.1.0 with a suffix is not at least 1.1.0: no unit is read.
  doc["version"] = "1.1.0.beta";
  EXPECT_TRUE(load(doc.dump()));
  doc["version"] = "1.1.0";
  // Only the version differs from the first load: at 1.1.0 the erased keys are no longer optional,
  // and the same document is refused.
  EXPECT_FALSE(load(doc.dump()));
}

TEST_F(BlockSetTest, BlocksOutsideAnySceneRememberTheirUnit) {
  const Built b = buildScene();
  reg().get<db::SceneProps>(b.scene).designUnit = types::DesignUnit::Millimeter;
  const std::string text = saveBlocks({b.graphic});
  EXPECT_EQ(qor::types::parseJson(text)["designUnit"], 1);
  // With no root scene left, the load has no scene whose unit the copy could take on, so the
  // document's unit goes into the block's metadata by name.
  reg().remove<scene::RootSceneTag>(b.scene);
  auto result = load(text);
  ASSERT_TRUE(result);
  const Entity copy{(*result)[0].id};
  EXPECT_EQ(reg().get<db::DesignBlockMetadata>(copy).value.at("original_design_unit"), "millimeter");
  // The copy belongs to no scene, so the unit 1 written now can only come from that metadata.
  const json again = qor::types::parseJson(saveBlocks({copy}));
  EXPECT_EQ(again["designUnit"], 1);
  EXPECT_EQ(again["dpi"], 0.0);
}

TEST(SceneRootUri, UrisRenderAsTemplatesAndThoseThatDoNotRenderStay) {
  templates::TemplateStringsService variables;
  variables.setVariable("host", "cdn.test");
  const struct {
    const char* uri;
    const char* expected;
  } cases[] = {
      {"{{scene_root}}/a/b.png", "https://h/d/a/b.png"},
      {"x{{scene_root}}/a.png", "xhttps://h/d/a.png"},
      {"{{scene_root}}a.png", "https://h/da.png"},
      {"{{scene_root}}/{{scene_root}}/a", "https://h/d/https://h/d/a"},
      {"https://{{host}}/a.png", "https://cdn.test/a.png"},  // the engine's variables too
      {"{{other}}/a.png", "{{other}}/a.png"},                // unknown: kept
      {"{{scene_root}}/a{{.png", "{{scene_root}}/a{{.png"},  // malformed: kept
      {"https://h/plain.png", "https://h/plain.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(renderSceneRootUri(&variables, c.uri, "https://h/d"), c.expected) << c.uri;
  // Without a variables service nothing is rendered, not even scene_root, whose value is given.
  EXPECT_EQ(renderSceneRootUri(nullptr, "{{host}}/{{scene_root}}", "B"), "{{host}}/{{scene_root}}");
  // Query, fragment and last segment go, and so does the slash before that segment, since URIs
  // bring their own after {{scene_root}}.
  EXPECT_EQ(baseOfUri("https://h.test/docs/blocks.json?q=1#f"), "https://h.test/docs");
  EXPECT_EQ(baseOfUri("https://h.test"), "https://h.test");
  EXPECT_EQ(baseOfUri("https://h.test/file.json"), "https://h.test");
}

}  // namespace
}  // namespace qor::editor::testing
