// The "documentTypefaces" records of scene and block-set documents: well
// formed ones load, a malformed one refuses the whole document.
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/serialize/tests/serializer_fixture.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/json_archives.h"
#include "engine/types/json_document_parse.h"

namespace qor::editor::testing {
namespace {

using nlohmann::json;

// Builds the record with the serializer's own writer, so the tests start from the members it
// really writes and then spoil one at a time.
json typefaceRecord() {
  assets::AssetDefinition asset;
  asset.id = "Serif";
  asset.payload.edit().typeface = assets::Typeface{"Serif", {{"https://x/serif.ttf", "Regular", 400, 0}}};
  std::stringstream stream;
  {
    // The archive closes its JSON when it is destroyed, so this scope has to end before the
    // stream's text is parsed.
    serialize::JSONOutputArchive archive(stream, nullptr);
    serialize::saveAssetDefinition(archive, asset);
  }
  return qor::types::parseJson(stream.str());
}

class DocumentTypefacesTest : public SerializerFixture {};

TEST_F(DocumentTypefacesTest, MalformedRecordRefusesTheSceneDocument) {
  buildScene();
  json document = qor::types::parseJson(saveText());
  document["documentTypefaces"] = json::array({typefaceRecord()});
  // The intact record must load first; otherwise the refusals below could have some other cause.
  ASSERT_TRUE(loadText(document.dump()));

  // Counted after the successful load, since that load can itself change how many entities are
  // alive.
  const std::size_t before = reg().alive();
  json broken = typefaceRecord();
  // The weight was the number 400. The intact record stays ahead of the broken one, so one good
  // record must not be enough to let the document in.
  broken["payload.typeface"]["fonts"][0]["weight"] = "bold";
  document["documentTypefaces"] = json::array({typefaceRecord(), broken});
  const Result<void> loaded = loadText(document.dump());
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().getFullMessage().find("weight"), std::string::npos) << loaded.error().getFullMessage();
  // The scene that was there stays.
  EXPECT_EQ(reg().alive(), before);

  // Here the element is a bare string, not an object with a wrong member.
  document["documentTypefaces"] = json::array({"Serif"});
  EXPECT_FALSE(loadText(document.dump()));
}

TEST_F(DocumentTypefacesTest, MalformedRecordRefusesTheBlockSet) {
  const Entity graphic = create("//velmar.qor/graphic");
  std::stringstream out;
  // One block is saved, so the intact load below must return exactly one.
  ASSERT_TRUE(serializer->saveElements(services, out, {graphic}));
  json document = qor::types::parseJson(out.str());
  document["documentTypefaces"] = json::array({typefaceRecord()});
  auto loaded = serializer->loadElements(services, document.dump(), std::nullopt);
  ASSERT_TRUE(loaded) << loaded.error().getFullMessage();
  EXPECT_EQ(loaded.value().size(), 1u);

  // Taken after the first load, so entities it created are not mistaken for leftovers of the
  // refused one.
  const std::size_t before = reg().alive();
  json broken = typefaceRecord();
  // This record lacks a member instead of holding one of the wrong type, and the expected message
  // names the absent member.
  broken.erase("hasPayloadColor");
  document["documentTypefaces"] = json::array({broken});
  loaded = serializer->loadElements(services, document.dump(), std::nullopt);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().getFullMessage().find("provided NVP (hasPayloadColor) not found"), std::string::npos)
      << loaded.error().getFullMessage();
  EXPECT_EQ(reg().alive(), before);
}

}  // namespace
}  // namespace qor::editor::testing
