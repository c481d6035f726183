// The asset definition, image asset and text animation records: their
// member order, the readings of older versions, and malformed records.
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/serialize/asset_definition_json.h"
#include "engine/serialize/json_archives.h"
#include "engine/types/json_document_parse.h"

namespace qor::serialize {
namespace {

using nlohmann::ordered_json;

// Checks JSON records by writing values to text, editing the parsed text where a test needs old or
// damaged input, and reading it back. writeObject and readObject wrap an archive around a string
// stream and hand it to the caller's lambda; save and load build on them for asset definitions,
// while the image and text animation tests call them directly. Failures travel as the exception's
// text, so a test can check which member was blamed. Most asset tests start from fullAsset, whose
// filled members are also the ones the malformed cases damage.
template <typename F>
std::string writeObject(F&& body) {
  std::stringstream stream;
  {
    // The inner scope matters: cereal's JSON output archive writes its closing brace in the
    // destructor, so the stream holds a complete object only after the archive is gone.
    JSONOutputArchive archive(stream, nullptr);
    // The cast gives the generic lambda cereal's own archive type, so the save functions are
    // called with that type and not with the derived one.
    body(static_cast<cereal::JSONOutputArchive&>(archive));
  }
  return stream.str();
}

// Reads the object; the message of the failure, or "" on success.
template <typename F>
std::string readObject(const std::string& text, F&& body) {
  try {
    std::istringstream stream(text);
    // cereal parses the text in the archive's constructor. Building it inside the try turns a
    // syntax error into a returned message, like a missing member.
    JSONInputArchive archive(stream, nullptr);
    body(static_cast<cereal::JSONInputArchive&>(archive));
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Parsing into ordered_json keeps the members in the order they were written, which keysOf and the
// order checks rely on.
ordered_json save(const assets::AssetDefinition& asset) {
  return qor::types::parseOrderedJson(writeObject([&](auto& archive) { saveAssetDefinition(archive, asset); }));
}

// Walks the object in insertion order. With plain nlohmann::json the keys would come out sorted,
// and the order test would prove nothing.
std::vector<std::string> keysOf(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Fills all four optional payloads, with two fonts and two sources. MalformedRecordsFailTheRead
// reaches into fonts[0], sourceSet[0], tags[0] and designUnit, so dropping an entry or choosing
// another preset kind here would upset those cases.
assets::AssetDefinition fullAsset() {
  assets::AssetDefinition asset;
  asset.id = "font-a";
  asset.groups = {"serif", "display"};
  asset.meta = {{"vendor", "x"}};
  asset.payload.edit().color = assets::AssetSpotColor{"Gold", "ref", types::CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}};
  asset.payload.edit().typeface = assets::Typeface{"Serif", {{"a.ttf", "Regular", 400, 0}, {"b.ttf", "Bold Italic", 700, 1}}};
  asset.payload.edit().sourceSet = std::vector<types::Source>{{"s.png", 10, 20}, {"l.png", 100, 200}};
  asset.payload.edit().transformPreset = assets::AssetFixedSize{1080.0f, 1920.0f, types::DesignUnit::Inch};
  asset.label = {{"en", "A"}, {"de", "Ä"}};
  asset.tags = {{"en", {"x", "y"}}};
  asset.credits = {"C", "https://c"};
  asset.license = {"L", "https://l"};
  asset.utm = {"src", "med"};
  return asset;
}

// Without a failure pointer a failed read fails the test. With one, the message goes to the
// caller, who must check it; the asset returned may then be only partly filled, as the read fills
// it in place.
assets::AssetDefinition load(const std::string& text, std::string* failure = nullptr) {
  assets::AssetDefinition asset;
  const std::string message = readObject(text, [&](auto& archive) { loadAssetDefinition(archive, asset); });
  if (failure) *failure = message;
  EXPECT_TRUE(failure || message.empty()) << message;
  return asset;
}

TEST(AssetDefinitionRecord, RoundTripWithEveryPayload) {
  const assets::AssetDefinition asset = fullAsset();
  const ordered_json record = save(asset);
  // Pins the member order of the written record: each payload follows its own flag, and credits,
  // license and utm are flattened into dotted names.
  EXPECT_EQ(keysOf(record),
            (std::vector<std::string>{"version", "id", "groups", "meta", "hasPayloadColor", "payload.color",
                                      "hasPayloadTypeface", "payload.typeface", "hasPayloadSourceSet",
                                      "payload.sourceSet", "hasPayloadTransformPreset", "payload.transformPreset",
                                      "label", "tags", "credits.name", "credits.url", "license.name", "license.url",
                                      "utm.source", "utm.medium"}));
  EXPECT_EQ(record["version"], 2);
  EXPECT_EQ(load(record.dump()), asset);
}

TEST(AssetDefinitionRecord, WithoutPayloadsOnlyTheFlagsAreWritten) {
  assets::AssetDefinition asset;
  asset.id = "plain";
  const ordered_json record = save(asset);
  // The record is const, so this lookup cannot add a missing key; the flags themselves have to be
  // written, as false, even when their payloads are left out.
  for (const char* flag : {"hasPayloadColor", "hasPayloadTypeface", "hasPayloadSourceSet", "hasPayloadTransformPreset"}) {
    EXPECT_EQ(record[flag], false) << flag;
  }
  for (const char* payload : {"payload.color", "payload.typeface", "payload.sourceSet", "payload.transformPreset"}) {
    EXPECT_FALSE(record.contains(payload)) << payload;
  }
  EXPECT_EQ(load(record.dump()), asset);
}

TEST(AssetDefinitionRecord, ColourAndPresetForms) {
  struct Case {
    assets::AssetDefinition asset;
    const char* member;
    ordered_json expected;
  };
  // Builds an asset that differs from a default one in a single payload, which keeps each case
  // down to the form under test.
  auto with = [](auto&& setter) {
    assets::AssetDefinition asset;
    setter(asset.payload.edit());
    return asset;
  };
  // Pins the stored type numbers: for colours RGB is 0 and spot 2; for presets fixed ratio is 0,
  // free 1, fixed size 2 and content ratio 3. A spot colour puts repType and its approximation's
  // channels in the same object. Floats are widened to double, so 0.1f appears as
  // 0.10000000149011612.
  const Case cases[] = {
      {with([](auto& p) { p.color = assets::AssetSpotColor{"Gold", "ref", types::CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}}; }),
       "payload.color",
       qor::types::parseOrderedJson(R"({"version": 1, "type": 2, "name": "Gold", "externalReference": "ref", "repType": 1,
           "c": 0.10000000149011612, "m": 0.20000000298023224, "y": 0.30000001192092896, "k": 0.4000000059604645})")},
      {with([](auto& p) { p.color = types::RGBColor{1.0f, 0.5f, 0.0f}; }), "payload.color",
       qor::types::parseOrderedJson(R"({"version": 1, "type": 0, "r": 1.0, "g": 0.5, "b": 0.0})")},
      {with([](auto& p) { p.transformPreset = assets::AssetFixedSize{1080.0f, 1920.0f, types::DesignUnit::Pixel}; }),
       "payload.transformPreset",
       qor::types::parseOrderedJson(R"({"version": 1, "type": 2, "width": 1080.0, "height": 1920.0, "designUnit": 0})")},
      {with([](auto& p) { p.transformPreset = assets::AssetContentAspectRatio{}; }), "payload.transformPreset",
       qor::types::parseOrderedJson(R"({"version": 1, "type": 3})")},
      {with([](auto& p) { p.transformPreset = assets::AssetFreeAspectRatio{}; }), "payload.transformPreset",
       qor::types::parseOrderedJson(R"({"version": 1, "type": 1})")},
      {with([](auto& p) { p.transformPreset = assets::AssetFixedAspectRatio{16.0f, 9.0f}; }),
       "payload.transformPreset", qor::types::parseOrderedJson(R"({"version": 1, "type": 0, "width": 16.0, "height": 9.0})")},
  };
  for (const Case& c : cases) {
    const ordered_json record = save(c.asset);
    // ordered_json keeps its members as a list, so this comparison covers their order as well as
    // their values.
    EXPECT_EQ(record[c.member], c.expected) << record[c.member].dump();
    EXPECT_EQ(load(record.dump()), c.asset) << record.dump();
  }
}

// An unknown type number is no error. The colour falls back to a default RGB and the preset to a
// default fixed ratio, and the channels or sizes that the record lacks are not asked for.
TEST(AssetDefinitionRecord, UnknownKindsReadAsDefaults) {
  ordered_json record = save(fullAsset());
  record["payload.color"] = qor::types::parseOrderedJson(R"({"version": 1, "type": 7})");
  record["payload.transformPreset"] = qor::types::parseOrderedJson(R"({"version": 1, "type": 9})");
  const assets::AssetDefinition read = load(record.dump());
  EXPECT_EQ(read.payload->color, assets::AssetColor{types::RGBColor{}});
  EXPECT_EQ(read.payload->transformPreset, assets::AssetTransformPreset{assets::AssetFixedAspectRatio{}});
  // A spot colour whose approximation is neither RGB nor CMYK.
  record["payload.color"] = qor::types::parseOrderedJson(R"({"version": 1, "type": 2, "name": "S", "externalReference": "",
      "repType": 5})");
  // The spot colour must be copied here. std::get returns a reference into the temporary asset
  // from load, which ends with this statement.
  const auto spot = std::get<assets::AssetSpotColor>(*load(record.dump()).payload->color);
  EXPECT_EQ(spot.name, "S");
  EXPECT_EQ(spot.representation, (std::variant<types::RGBColor, types::CMYKColor>{types::RGBColor{}}));
}

TEST(AssetDefinitionRecord, VersionOneHasNoTransformPreset) {
  ordered_json record = save(fullAsset());
  record["version"] = 1;
  // The flag and the preset are still in the record at this point, so it is the version number
  // that keeps the preset from being read.
  EXPECT_FALSE(load(record.dump()).payload->transformPreset.has_value());
  // Records of version 1 may lack both members.
  record.erase("hasPayloadTransformPreset");
  record.erase("payload.transformPreset");
  EXPECT_EQ(load(record.dump()).id, "font-a");
}

TEST(AssetDefinitionRecord, RepeatedMapKeysKeepTheFirstEntry) {
  ordered_json record = save(assets::AssetDefinition{});
  // Maps are stored as arrays of key and value objects, so a key can occur twice. The later entry
  // must not overwrite the earlier: "en" keeps {"a"} and "k" keeps "1".
  record["tags"] = qor::types::parseOrderedJson(R"([{"key": "en", "value": ["a"]}, {"key": "en", "value": ["b"]}])");
  record["meta"] = qor::types::parseOrderedJson(R"([{"key": "k", "value": "1"}, {"key": "k", "value": "2"}])");
  const assets::AssetDefinition read = load(record.dump());
  EXPECT_EQ(read.tags, (std::unordered_map<std::string, std::vector<std::string>>{{"en", {"a"}}}));
  EXPECT_EQ(read.meta.at("k"), "1");
}

// The maps are written in the order of the hash maps they stand for, and
// read back in the order of hash maps filled entry by entry as written.
TEST(AssetDefinitionRecord, MapsKeepTheOrderOfTheirHashMaps) {
  std::unordered_map<std::string, std::string> meta;
  std::unordered_map<std::string, std::vector<std::string>> tags;
  // Forty keys give the hash tables an order of their own, unlike the order of insertion, so a
  // writer that sorted the keys or kept insertion order would be noticed.
  for (int i = 0; i < 40; ++i) {
    meta["key " + std::to_string(i)] = std::to_string(i);
    tags["locale " + std::to_string(i)] = {std::to_string(i)};
  }
  assets::AssetDefinition asset;
  asset.meta = meta;
  asset.label = meta;
  asset.tags = tags;
  const ordered_json record = save(asset);
  const auto writtenKeys = [&](const char* member) {
    std::vector<std::string> keys;
    for (const ordered_json& entry : record[member]) keys.push_back(entry["key"]);
    return keys;
  };
  // Takes the keys in iteration order and works for any map whose entries have a first, so it
  // serves both the standard maps here and the asset's own.
  const auto keysOfMap = [](const auto& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.emplace_back(entry.first);
    return keys;
  };
  EXPECT_EQ(writtenKeys("meta"), keysOfMap(meta));
  EXPECT_EQ(writtenKeys("label"), keysOfMap(meta));
  EXPECT_EQ(writtenKeys("tags"), keysOfMap(tags));

  std::unordered_map<std::string, std::string> metaRead;
  // Filling a table in the written order can give another iteration order than the source table
  // has. The expected order is therefore rebuilt by the same insertions and not taken from meta.
  for (const std::string& key : writtenKeys("meta")) metaRead.try_emplace(key, meta.at(key));
  const assets::AssetDefinition read = load(record.dump());
  EXPECT_EQ(keysOfMap(read.meta), keysOfMap(metaRead));
  // The contents must match even where the two assets iterate their maps in different orders.
  EXPECT_EQ(read, asset);
}

TEST(AssetDefinitionRecord, MalformedRecordsFailTheRead) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(ordered_json&);
    // A part of the expected message, mostly the name of the member at fault.
    const char* message;
  };
  // The numbers sit just outside what is accepted or far beyond it: style 256 is one more than a
  // byte holds, weight 70000 exceeds 65535, and 1e300 is a valid double but too large for a float.
  // An empty array in place of the colour fails on its missing version member.
  const Case cases[] = {
      {"missing id", [](ordered_json& r) { r.erase("id"); }, "provided NVP (id) not found"},
      {"missing payload", [](ordered_json& r) { r.erase("payload.typeface"); }, "provided NVP (payload.typeface) not found"},
      {"flag as number", [](ordered_json& r) { r["hasPayloadColor"] = 1; }, "hasPayloadColor"},
      {"id as number", [](ordered_json& r) { r["id"] = 5; }, "id"},
      {"groups as string", [](ordered_json& r) { r["groups"] = "serif"; }, "groups"},
      {"group as number", [](ordered_json& r) { r["groups"] = ordered_json::array({1}); }, "groups"},
      {"meta entry as string", [](ordered_json& r) { r["meta"] = ordered_json::array({"k"}); }, "meta"},
      {"colour as array", [](ordered_json& r) { r["payload.color"] = ordered_json::array(); }, "(version) not found"},
      {"colour as string", [](ordered_json& r) { r["payload.color"] = "red"; }, "payload.color"},
      {"type as text", [](ordered_json& r) { r["payload.color"]["type"] = "2"; }, "type"},
      {"negative weight", [](ordered_json& r) { r["payload.typeface"]["fonts"][0]["weight"] = -400; }, "weight"},
      {"weight too large", [](ordered_json& r) { r["payload.typeface"]["fonts"][0]["weight"] = 70000; }, "weight"},
      {"style too large", [](ordered_json& r) { r["payload.typeface"]["fonts"][0]["style"] = 256; }, "style"},
      {"design unit out of range", [](ordered_json& r) { r["payload.transformPreset"]["designUnit"] = 3; }, "designUnit"},
      {"float too large", [](ordered_json& r) { r["payload.transformPreset"]["width"] = 1e300; }, "width"},
      {"source width negative", [](ordered_json& r) { r["payload.sourceSet"][0]["width"] = -1; }, "width"},
      {"source missing uri", [](ordered_json& r) { r["payload.sourceSet"][0].erase("uri"); }, "provided NVP (uri) not found"},
      {"tag list as string", [](ordered_json& r) { r["tags"][0]["value"] = "x"; }, "value"},
      {"version too large", [](ordered_json& r) { r["version"] = 40000; }, "version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each case, so that one damage cannot hide behind the one before.
    ordered_json record = save(fullAsset());
    c.edit(record);
    std::string failure;
    load(record.dump(), &failure);
    // A read that succeeds leaves the message empty; the search then finds nothing, and the case
    // fails as it should.
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
  }
}

// The old name imageUri is accepted at version 1 only, and saving moves the value to imageFileURI
// under version 2. The height of -2 shows that the sizes are signed and pass through unclamped.
TEST(ImageAssetRecord, VersionOneReadsTheOldUriAndIsWrittenAsVersionTwo) {
  assets::ImageAsset image;
  const std::string message = readObject(
      R"({"version": 1, "id": "up-1", "imageUri": "https://x/a.png", "thumbPath": "t.png", "width": 640, "height": -2})",
      [&](auto& archive) { loadImageAsset(archive, image); });
  ASSERT_EQ(message, "");
  EXPECT_EQ(image, (assets::ImageAsset{"up-1", "https://x/a.png", "t.png", 640, -2}));
  const ordered_json written =
      qor::types::parseOrderedJson(writeObject([&](auto& archive) { saveImageAsset(archive, image); }));
  EXPECT_EQ(written, qor::types::parseOrderedJson(R"({"version": 2, "id": "up-1", "imageFileURI": "https://x/a.png",
      "thumbPath": "t.png", "width": 640, "height": -2})"));
  // Version 2 needs the new name.
  const std::string failure = readObject(
      R"({"version": 2, "id": "up-1", "imageUri": "a.png", "thumbPath": "", "width": 0, "height": 0})",
      [&](auto& archive) { loadImageAsset(archive, image); });
  EXPECT_NE(failure.find("provided NVP (imageFileURI) not found"), std::string::npos) << failure;
}

TEST(TextAnimationRecord, WritesVersionStyleAndWidenedOverlap) {
  const animation::TextAnimationProps props{animation::TextAnimationWritingStyle::Word, 0.1f};
  const ordered_json written =
      qor::types::parseOrderedJson(writeObject([&](auto& archive) { saveTextAnimationProps(archive, props); }));
  // Parsing the literal gives the same double as widening 0.1f, so exact comparison works. The
  // writing style is stored as its number, 2 for Word.
  EXPECT_EQ(written, qor::types::parseOrderedJson(R"({"version": 1, "writingStyle": 2, "overlap": 0.10000000149011612})"));
}

}  // namespace
}  // namespace qor::serialize
