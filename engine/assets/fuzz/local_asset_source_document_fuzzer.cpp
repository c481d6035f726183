// Feeds arbitrary bytes as a local asset source definition document: the
// document level, every entry (meta, labels, tags, payload colours,
// typefaces, presets and source sets) and the wildcard matcher, once with
// and once without it; then the source it filled answers queries (pages,
// locales, words, tags, groups, sorting), its groups and a look-up of every
// asset it found, each exactly once; a document the token reader reads is
// checked against its parse. Built only with clang and libFuzzer
// (see scripts/fuzz.sh).
//
// With QOR_FUZZ_WRITE_SEEDS=<dir> in the environment the program instead
// writes a few documents of its own into <dir> and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/assets/local_asset_source_document.h"
#include "engine/assets/local_asset_source_tokens.h"
#include "engine/entities/entities_service.h"
#include "engine/types/json_document_parse.h"

namespace {

using namespace qor::assets;

void writeSeeds(const std::string& dir) {
  const char* documents[] = {
      R"({"id":"s","assets":[]})",
      R"({"id":"s","assets":[{"id":"a","groups":["g"],"meta":{"uri":"{{base_url}}/a.png","w":3},
          "label":{"en":"A","de":"B"},"tags":{"en":["x","y"]},
          "payload":{"color":{"colorSpace":"SpotColor","name":"N","externalReference":"",
                              "representation":{"colorSpace":"CMYK","c":1,"m":0,"y":0,"k":0}},
                     "sourceSet":[{"uri":"{{base_url}}/b.png","width":2,"height":1}],
                     "transformPreset":{"type":"FixedSize","width":1,"height":2,"designUnit":"Inch"}}}]})",
      R"({"id":"s","assets":{"k":{"id":"t","payload":{"typeface":{"name":"T","fonts":[
          {"uri":"f.ttf","subFamily":"Bold","weight":"bold","style":"italic"}]}}}}})",
  };
  int i = 0;
  for (const char* document : documents) std::ofstream(dir + "/doc" + std::to_string(i++) + ".json") << document;
}

// Calls `ask` with a callback that counts its answers; stops the fuzzer
// unless there was exactly one.
template <typename Answer, typename Ask>
void answeredOnce(Ask ask) {
  int answers = 0;
  ask([&answers](const Answer&) { ++answers; });
  if (answers != 1) __builtin_trap();
}

void query(IAssetSource& source) {
  const qor::entities::SceneEntitiesService scene;
  std::vector<FindAssetsQuery> queries(5);
  queries[0].perPage = 1000;
  queries[1] = {.perPage = 2, .page = 1, .query = "a b", .locale = "de", .sortingOrder = AssetSortingOrder::Ascending};
  queries[2] = {.perPage = 3, .tags = {"x"}, .groups = {"g"}, .locale = "en",
                .sortingOrder = AssetSortingOrder::Descending, .sortKey = "w"};
  queries[3] = {.perPage = 10, .excludeGroups = {"g", ""}, .sortActiveFirst = true};
  queries[4] = {.perPage = -1, .page = 1 << 30};
  std::vector<std::string> found;
  for (const FindAssetsQuery& q : queries) {
    source.findAssets(scene, q, [&](const qor::Result<FindAssetsResult>& result) {
      if (!result.hasValue()) return;
      for (const auto& asset : result.value().assets) found.push_back(asset.id);
    });
  }
  answeredOnce<qor::Result<std::vector<std::string>>>([&](auto done) { source.getGroups(done); });
  for (const std::string& id : found) {
    for (const std::optional<std::string>& locale : {std::optional<std::string>{}, std::optional<std::string>("de")}) {
      answeredOnce<qor::Result<std::optional<FindAssetResult>>>(
          [&](auto done) { source.fetchAsset(scene, id, locale, done); });
    }
  }
}

// The limits the engine's settings hold by default.
constexpr std::size_t kMaxDepth = 1024;
constexpr qor::types::JsonLimits kLimits{kMaxDepth, std::size_t{1} << 25};

// Whether the document's index finds each of its definitions, and nothing
// more.
bool indexesItsDefinitions(const AssetSourceDocument& document) {
  if (document.ids.size() != document.definitions.size()) return false;
  for (std::size_t i = 0; i < document.definitions.size(); ++i) {
    if (document.ids.find(document.definitions[i].id, document.definitions) != i) return false;
  }
  return true;
}

// The document read by tokens is the one its parse gives, where the tokens
// read it at all.
void compareWithParse(const std::string& text, const std::optional<std::vector<std::string>>& matcher) {
  const std::optional<AssetSourceDocument> tokens = readAssetSourceTokens(text, "base/", matcher, kLimits);
  if (!tokens) return;
  qor::types::JsonLimitFault fault = qor::types::JsonLimitFault::None;
  const nlohmann::json parsed = qor::types::parseJsonWithin(text, kLimits, fault);
  if (parsed.is_discarded()) std::abort();
  const qor::Result<AssetSourceDocument> reference = readAssetSourceDocument(parsed, "base/", matcher);
  if (!reference.hasValue() || reference->stoppedBy || tokens->sourceId != reference->sourceId ||
      tokens->definitions != reference->definitions || !indexesItsDefinitions(*tokens) ||
      !indexesItsDefinitions(reference.value())) {
    std::abort();
  }
}

void read(const std::string& text, const std::optional<std::vector<std::string>>& matcher) {
  compareWithParse(text, matcher);
  AssetRegistry registry;
  auto create = [&](const std::string& id) {
    registry.add(id, std::make_unique<LocalAssetSource>(id, std::vector<std::string>{}, nullptr, nullptr));
  };
  const auto id = addLocalAssetSourceFromDocument(registry, text, "base/", matcher, create, kLimits);
  if (!id.hasValue()) return;
  if (IAssetSource* source = registry.find(id.value())) query(*source);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (const char* dir = std::getenv("QOR_FUZZ_WRITE_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  read(text, std::nullopt);
  read(text, std::vector<std::string>{"*", "a*b", ""});
  return 0;
}
