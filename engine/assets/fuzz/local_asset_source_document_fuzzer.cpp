// Feeds arbitrary bytes as a local asset source definition document: the
// document level, every entry (meta, labels, tags, payload colours,
// typefaces, presets and source sets) and the wildcard matcher, once with
// and once without it. Built only with clang and libFuzzer (see
// scripts/fuzz.sh).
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

void read(const std::string& text, const std::optional<std::vector<std::string>>& matcher) {
  AssetRegistry registry;
  auto create = [&](const std::string& id) {
    registry.add(id, std::make_unique<LocalAssetSource>(id, std::vector<std::string>{}, nullptr, nullptr));
  };
  (void)addLocalAssetSourceFromDocument(registry, text, "base/", matcher, create);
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
