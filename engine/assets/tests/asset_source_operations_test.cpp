// The asset-source operations of the engine API by source id: listing,
// additions that wait for their source, announcements, host-source
// registration and local sources from definition documents.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source_operations.h"
#include "engine/assets/external_asset_source_registration.h"
#include "engine/assets/local_asset_source.h"
#include "engine/assets/local_asset_source_document.h"
#include "engine/entities/entities_service.h"

namespace qor::assets {
namespace {

using Ids = std::vector<std::string>;

std::unique_ptr<LocalAssetSource> localSource(const std::string& id) {
  return std::make_unique<LocalAssetSource>(id, Ids{}, nullptr, nullptr);
}

// Counts the contents-changed announcements per id.
struct Announcements {
  // The listener holds `this`, so the object must stay where it was built. The tests declare it
  // after the registry, so it is destroyed first.
  explicit Announcements(AssetRegistry& registry) {
    connection = ecs::Sink{registry.contentsChangedSignal}.connectCallable(
        [this](const std::string& id) { ids.push_back(id); });
  }
  Ids ids;
  // Declared last and so destroyed first, before the ids that the listener appends to.
  ecs::ScopedConnection connection;
};

// 'B' (0x42) comes before 'a' (0x61), and "a" before the longer "ab". The typeface source is
// registered like the others but left out of the list, and its removal is refused with an error
// distinct from the one for an unknown id.
TEST(AssetSourceOperations, ListsInByteOrderWithoutTheTypefaceSource) {
  AssetRegistry registry;
  for (const char* id : {"b", "velmar.document-typefaces", "ab", "a", "B"}) registry.add(id, localSource(id));
  EXPECT_EQ(listAssetSources(registry), (Ids{"B", "a", "ab", "b"}));
  EXPECT_EQ(removeAssetSource(registry, "velmar.document-typefaces").error().id(), "ASSET.SOURCE_NOT_REMOVABLE");
  EXPECT_EQ(removeAssetSource(registry, "zz").error().id(), "ASSET.SOURCE_NOT_EXISTS");
}

TEST(AssetSourceOperations, HostAdditionAnswersWhenTheHostHasRun) {
  AssetRegistry registry;
  Announcements announced(registry);
  std::optional<ChangeAssetCallback> pending;
  ExternalAssetSource::Functions functions;
  functions.findAssets = [](const FindAssetsQuery&, const FindAssetsCallback&) {};
  // Holds the host's answer back. The next addition replaces the callback, so the test answers one
  // before it starts another.
  functions.addAsset = [&](const AssetDefinition&, const ChangeAssetCallback& done) { pending = done; };
  ASSERT_TRUE(addExternalAssetSource(registry, "h", functions).hasValue());

  std::vector<std::string> answers;
  auto record = [&](const Result<void>& r) { answers.push_back(r.hasValue() ? "ok" : r.error().getMessage()); };
  addAssetToSource(registry, "h", AssetDefinition{"a"}, record);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(announced.ids.empty());
  (*pending)(makeError(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", std::string("disk full")}}));
  EXPECT_EQ(answers, (Ids{"disk full\n"}));
  EXPECT_TRUE(announced.ids.empty());  // a failed addition changes nothing

  addAssetToSource(registry, "h", AssetDefinition{"b"}, record);
  (*pending)(Result<void>());
  EXPECT_EQ(answers.back(), "ok");
  // The announcement follows the host's success, not the request: the failed "a" gave none and "b"
  // gives one.
  EXPECT_EQ(announced.ids, (Ids{"h"}));

  // Without a remove function the removal is refused, naming the source.
  removeAssetFromSource(registry, "h", "a", record);
  EXPECT_EQ(answers.back(), "Assets cannot be removed from this asset source: h.\n");
}

TEST(AssetSourceOperations, HostRegistrationChecks) {
  AssetRegistry registry;
  registry.add("l", localSource("l"));
  ExternalAssetSource::Functions none;
  // `none` also lacks the find function, yet the error names the taken id, so the id is checked
  // first.
  EXPECT_EQ(addExternalAssetSource(registry, "l", none).error().getMessage(),
            "AssetSource with id l already exists.\n");
  EXPECT_EQ(addExternalAssetSource(registry, "h", none).error().id(), "ASSET.FIND_FN_REQUIRED");
  EXPECT_FALSE(registry.contains("h"));
  // Unlike the registry's own notify calls, this operation refuses an id that is not registered.
  EXPECT_EQ(announceAssetSourceContentsChanged(registry, "h").error().id(), "ASSET.SOURCE_UNKNOWN");
  std::string unknown;
  findAssetSourceAssets(registry, entities::SceneEntitiesService(), "h", FindAssetsQuery{},
                        [&](const Result<FindAssetsResult>& r) { unknown = r.error().id(); });
  EXPECT_EQ(unknown, "ASSET.SOURCE_NOT_EXISTS");
}

// The limits the engine's settings hold by default.
constexpr std::size_t kMaxDepth = 1024;
constexpr types::JsonLimits kLimits{kMaxDepth, std::size_t{1} << 25};

// A source document with an extra member of `arrays` nested arrays: the
// document nests one level deeper.
std::string nestedDocument(std::size_t arrays) {
  // The outer object is a level itself: 1023 arrays make 1024 levels, the most allowed, and 1024
  // arrays make 1025 and are refused.
  return R"({"id":"src","assets":[],"extra":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

struct DocumentCase {
  const char* name;
  std::string json;
  // Without a value the entries are not narrowed at all; an empty list is a matcher that matches
  // nothing, so no entry is taken.
  std::optional<Ids> matcher;
  std::string error;  // empty: success
  // The ids held afterwards, on failure too: entries taken before a failing one stay in the
  // source.
  Ids assets;
};

class LocalSourceDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(LocalSourceDocument, Reads) {
  const DocumentCase& c = GetParam();
  AssetRegistry registry;
  Ids created;
  // The operation does not make the source itself: this callback has to register one under the
  // given id for the assets to go into.
  auto create = [&](const std::string& id) {
    created.push_back(id);
    registry.add(id, localSource(id));
  };
  // "base/" has no effect in these cases, as none of the documents holds the placeholder it
  // replaces.
  Result<std::string> result = addLocalAssetSourceFromDocument(registry, c.json, "base/", c.matcher, create, kLimits);
  if (!c.error.empty()) {
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().id(), c.error);
  } else {
    ASSERT_TRUE(result.hasValue()) << result.error().getMessage();
    EXPECT_EQ(*result, "src");
  }
  Ids ids;
  // find() gives null where the document was refused before a source was made, and dynamic_cast
  // passes null on, so the ids stay empty, as such a case expects.
  if (auto* source = dynamic_cast<LocalAssetSource*>(registry.find("src"))) {
    for (const AssetDefinition& asset : source->getAssets()) ids.push_back(asset.id);
  }
  EXPECT_EQ(ids, c.assets);
}

// A document has to parse as a whole before an entry is taken: BrokenAfterAFailingEntry reports
// the malformed JSON, not the meta of "b", and leaves nothing, while ThirdFails parses and keeps a
// and b but not c or d. A 7 among the entries is an error without a matcher but is passed over
// with one. In a matcher "a*" takes both ab and a.c, while "." stands for itself. Of repeated
// "assets" members the last one counts, even a null. The case names become test names, so they
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Documents, LocalSourceDocument,
    ::testing::Values(
        DocumentCase{"Empty", R"({"id":"src","assets":[]})", std::nullopt, "", {}},
        DocumentCase{"NoAssets", R"({"id":"src"})", std::nullopt, "ASSET.JSON_MALFORMED_LOCAL", {}},
        DocumentCase{"NotJson", "{", std::nullopt, "ASSET.JSON_MALFORMED_LOCAL", {}},
        DocumentCase{"IdNotText", R"({"id":3,"assets":[]})", std::nullopt, "ASSET.JSON_MALFORMED_LOCAL", {}},
        DocumentCase{"Duplicates", R"({"id":"src","assets":[{"id":"a"},{"id":"a"},{"id":"b"}]})", std::nullopt, "",
                     {"a", "b"}},
        DocumentCase{"ThirdFails",
                     R"({"id":"src","assets":[{"id":"a"},{"id":"b"},{"id":"c","meta":{"x":[1]}},{"id":"d"}]})",
                     std::nullopt, "ASSET.META_NON_STRING_ENTRY", {"a", "b"}},
        DocumentCase{"EntryNotObject", R"({"id":"src","assets":[{"id":"a"},7]})", std::nullopt,
                     "ASSET.JSON_MALFORMED_LOCAL", {"a"}},
        DocumentCase{"Matcher", R"({"id":"src","assets":[{"id":"ab"},{"id":"b"},7,{"id":"a.c"}]})",
                     Ids{"a*", "b"}, "", {"ab", "b", "a.c"}},
        DocumentCase{"DotIsLiteral", R"({"id":"src","assets":[{"id":"abc"},{"id":"a.c"}]})", Ids{"a.c"}, "",
                     {"a.c"}},
        DocumentCase{"EmptyMatcher", R"({"id":"src","assets":[{"id":"a"}]})", Ids{}, "", {}},
        DocumentCase{"AtTheDepthLimit", nestedDocument(kMaxDepth - 1), std::nullopt, "", {}},
        DocumentCase{"BeyondTheDepthLimit", nestedDocument(kMaxDepth), std::nullopt, "ASSET.JSON_MALFORMED_LOCAL", {}},
        // The entries of an "assets" array are read as the parse meets them;
        // the document reads as the whole of it would.
        DocumentCase{"AssetsObjectInKeyOrder", R"({"id":"src","assets":{"z":{"id":"z1"},"a":{"id":"a1"}}})",
                     std::nullopt, "", {"a1", "z1"}},
        DocumentCase{"LaterAssetsReplaceEarlier", R"({"id":"src","assets":[{"id":"x"}],"assets":[{"id":"y"}]})",
                     std::nullopt, "", {"y"}},
        DocumentCase{"LaterArrayAfterObject", R"({"assets":{"k":{"id":"o"}},"id":"src","assets":[{"id":"p"}]})",
                     std::nullopt, "", {"p"}},
        DocumentCase{"LaterNullAfterArray", R"({"id":"src","assets":[{"id":"x"}],"assets":null})", std::nullopt, "",
                     {}},
        DocumentCase{"IdAfterAssets", R"({"assets":[{"id":"a"},{"id":"b"}],"id":"src"})", std::nullopt, "",
                     {"a", "b"}},
        DocumentCase{"AssetsInAnotherMember", R"({"id":"src","x":{"assets":[{"id":"q"}]},"assets":[]})", std::nullopt,
                     "", {}},
        DocumentCase{"BrokenAfterAFailingEntry", R"({"id":"src","assets":[{"id":"a"},{"id":"b","meta":{"x":[1]}},)",
                     std::nullopt, "ASSET.JSON_MALFORMED_LOCAL", {}},
        DocumentCase{"BracketsInStringsAreNoDepth",
                     R"({"id":"src","assets":[{"id":")" + std::string(2 * kMaxDepth, '[') + R"("}]})", std::nullopt,
                     "", {std::string(2 * kMaxDepth, '[')}}),
    [](const ::testing::TestParamInfo<DocumentCase>& param) { return param.param.name; });

// Every asset a source takes is announced once, whether the source was new
// (it takes the document's definitions whole) or held assets already (one
// it holds is dropped, unannounced).
TEST(LocalSourceDocument, EveryAssetTakenIsAnnouncedOnce) {
  AssetRegistry registry;
  // registry.add() ends the process for an id it already holds, so the second document passes only
  // because this is not called again for "src".
  auto create = [&](const std::string& id) { registry.add(id, localSource(id)); };
  Announcements announced(registry);
  const std::string first = R"({"id":"src","assets":[{"id":"a"},{"id":"b"},{"id":"a"}]})";
  ASSERT_TRUE(addLocalAssetSourceFromDocument(registry, first, "", std::nullopt, create, kLimits).hasValue());
  // Three entries give two announcements, as the repeated "a" is dropped. The second document adds
  // one more, for "c", since "b" is held already.
  EXPECT_EQ(announced.ids, (Ids{"src", "src"}));
  const std::string second = R"({"id":"src","assets":[{"id":"b"},{"id":"c"}]})";
  ASSERT_TRUE(addLocalAssetSourceFromDocument(registry, second, "", std::nullopt, create, kLimits).hasValue());
  EXPECT_EQ(announced.ids, (Ids{"src", "src", "src"}));
  Ids ids;
  for (const AssetDefinition& asset : dynamic_cast<LocalAssetSource*>(registry.find("src"))->getAssets()) {
    ids.push_back(asset.id);
  }
  EXPECT_EQ(ids, (Ids{"a", "b", "c"}));
}

TEST(LocalSourceDocument, BasePathReplacesThePlaceholder) {
  AssetRegistry registry;
  auto create = [&](const std::string& id) { registry.add(id, localSource(id)); };
  ASSERT_TRUE(addLocalAssetSourceFromDocument(
                  registry, R"({"id":"src","assets":[{"id":"a","meta":{"uri":"{{base_url}}/x.png"}}]})", "a/b/",
                  std::nullopt, create, kLimits)
                  .hasValue());
  auto* source = dynamic_cast<LocalAssetSource*>(registry.find("src"));
  ASSERT_NE(source, nullptr);
  // The base path ends in a slash and another follows the placeholder, yet the result has a single
  // one: "a/b/" and "/x.png" give "a/b/x.png".
  EXPECT_EQ(source->getAssets().at(0).meta.at("uri"), "a/b/x.png");
  // Both the file name and the directory that holds it are dropped, so "a/b/c/source.json" gives
  // "a/b/". "c/source.json" has no directory above "c" and gives no value, which a caller must
  // allow for.
  EXPECT_EQ(documentBasePath("a/b/c/source.json"), std::optional<std::string>("a/b/"));
  EXPECT_EQ(documentBasePath("c/source.json"), std::nullopt);
}

}  // namespace
}  // namespace qor::assets
