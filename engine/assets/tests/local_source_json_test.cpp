// Reading the entries of local-source JSON documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets/local_asset_source.h"
#include "engine/entities/entities_service.h"
#include "engine/types/json_document_parse.h"

namespace qor::assets {
namespace {

using nlohmann::json;

// Parses the entry's text and passes the value to the static reader, so no source object is
// needed. Bad input shows up in two ways: as an error in the result, or as an exception of the
// JSON library that passes through this helper.
Result<AssetDefinition> read(const std::string& entry, const std::string& basePath = "") {
  return LocalAssetSource::parseAssetDefinitionFromJSON(qor::types::parseJson(entry), basePath);
}

// For entries that must be readable. A failure is recorded along with the entry's text, and an
// empty definition is returned so that the calling test can go on. EXPECT is needed because ASSERT
// cannot be used in a function that returns a value.
AssetDefinition readOk(const std::string& entry, const std::string& basePath = "") {
  Result<AssetDefinition> result = read(entry, basePath);
  EXPECT_TRUE(result.hasValue()) << entry << ": " << (result.hasValue() ? "" : result.error().getMessage());
  return result.hasValue() ? std::move(result).value() : AssetDefinition{};
}

TEST(AssetDefinitionReader, FullEntry) {
  const AssetDefinition asset = readOk(R"({
    "id": "photo",
    "groups": ["nature", "sky"],
    "meta": {"uri": "{{base_url}}/img/p.jpg", "width": 3, "flag": true, "ratio": 0.1},
    "payload": {
      "color": {"colorSpace": "SpotColor", "name": "Gold", "externalReference": "ref",
                "representation": {"colorSpace": "CMYK", "c": 0, "m": 0.2, "y": 1, "k": 0}},
      "typeface": {"name": "Serif", "fonts": [
        {"uri": "{{base_url}}/f/r.ttf", "subFamily": "Regular"},
        {"uri": "i.ttf", "subFamily": "Italic", "weight": "Light", "style": "italic"}]},
      "transformPreset": {"type": "FixedSize", "width": 210, "height": 297, "designUnit": "Millimeter"},
      "sourceSet": [{"uri": "{{base_url}}s.jpg", "width": 99.9, "height": 20}, "not an object"]
    },
    "label": {"en": "Photo {{base_url}}", "de": "Foto"},
    "tags": {"en": ["sky", "blue"]},
    "credits": {"name": "Ann", "url": "https://ann"},
    "license": {"name": "CC0"},
    "utm": {"source": "s", "medium": "m"},
    "unknown": 1
  })", "https://cdn/assets/");

  EXPECT_EQ(asset.id, "photo");
  EXPECT_EQ(asset.groups, (std::vector<std::string>{"nature", "sky"}));
  // The base path ends in a slash and the text after the placeholder begins with one; the two
  // become a single slash.
  EXPECT_EQ(asset.meta.at("uri"), "https://cdn/assets/img/p.jpg");
  // Meta holds only texts, so numbers are written with six decimals and booleans as words.
  EXPECT_EQ(asset.meta.at("width"), "3.000000");
  EXPECT_EQ(asset.meta.at("flag"), "true");
  EXPECT_EQ(asset.meta.at("ratio"), "0.100000");
  const auto& spot = std::get<AssetSpotColor>(*asset.payload->color);
  EXPECT_EQ(spot.name, "Gold");
  EXPECT_EQ(spot.externalReference, "ref");
  EXPECT_EQ(std::get<AssetCMYKColor>(spot.representation), (AssetCMYKColor{0, 0.2f, 1, 0}));
  // The first font names neither weight nor style and gets 400 and 0. In the second, "Light"
  // becomes 300 and "italic" becomes 1.
  EXPECT_EQ(*asset.payload->typeface,
            (Typeface{"Serif", {Font{"https://cdn/assets/f/r.ttf", "Regular", 400, 0}, Font{"i.ttf", "Italic", 300, 1}}}));
  EXPECT_EQ(std::get<AssetFixedSize>(*asset.payload->transformPreset),
            (AssetFixedSize{210, 297, types::DesignUnit::Millimeter}));
  // Sizes lose their fraction, so 99.9 becomes 99. An element that is not an object is neither
  // skipped nor refused: it becomes an empty source, which keeps the positions of the others.
  EXPECT_EQ(*asset.payload->sourceSet,
            (std::vector<types::Source>{{"https://cdn/assets/s.jpg", 99, 20}, {"", 0, 0}}));
  EXPECT_FALSE(asset.payload->properties.has_value());
  // Labels are taken as written; the placeholder is replaced in uris, not here.
  EXPECT_EQ(asset.label.at("en"), "Photo {{base_url}}");
  EXPECT_EQ(asset.label.at("de"), "Foto");
  EXPECT_EQ(asset.tags.at("en"), (std::vector<std::string>{"sky", "blue"}));
  EXPECT_EQ(asset.credits, (AssetResultCredits{"Ann", "https://ann"}));
  // A missing part of the license reads as an empty text.
  EXPECT_EQ(asset.license, (AssetResultLicense{"CC0", ""}));
  EXPECT_EQ(asset.utm, (AssetResultUTM{"s", "m"}));
}

TEST(AssetDefinitionReader, LooseForms) {
  EXPECT_EQ(readOk(R"({"id": "a"})"), AssetDefinition{.id = "a"});
  // A payload, credits or utm of the wrong kind reads as if it were absent. This leniency ends at
  // the outer value: a wrong type inside credits throws, as a later test shows.
  EXPECT_EQ(readOk(R"({"id": "a", "payload": "x", "credits": 3, "utm": []})"), AssetDefinition{.id = "a"});
  EXPECT_EQ(readOk(R"({"id": "a", "payload": [1]})"), AssetDefinition{.id = "a"});

  const AssetDefinition loose = readOk(R"({"id": "a", "label": "Plain", "tags": ["x", "y"], "groups": "g",
                                          "meta": ["first"]})");
  // A plain text in place of a locale map is stored under the empty locale.
  EXPECT_EQ(loose.label.at(""), "Plain");
  // An array in place of a map uses its indexes as keys, so ["x", "y"] gives "0" and "1", each
  // with a list of one tag. Meta treats arrays the same way.
  EXPECT_EQ(loose.tags.at("0"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(loose.tags.at("1"), (std::vector<std::string>{"y"}));
  EXPECT_EQ(loose.groups, (std::vector<std::string>{"g"}));
  EXPECT_EQ(loose.meta.at("0"), "first");
  EXPECT_EQ(readOk(R"({"id": "a", "tags": {"en": "one"}})").tags.at("en"), (std::vector<std::string>{"one"}));

  const AssetDefinition emptySet = readOk(R"({"id": "a", "payload": {"sourceSet": null}})");
  // A null source set counts as present but empty, which is not the same as unset.
  ASSERT_TRUE(emptySet.payload->sourceSet.has_value());
  EXPECT_TRUE(emptySet.payload->sourceSet->empty());

  const AssetDefinition noFonts = readOk(R"({"id": "a", "payload": {"typeface": {"name": "T", "fonts": null}}})");
  // Null fonts give an empty list, whereas leaving out the key is an error.
  EXPECT_TRUE(noFonts.payload->typeface->fonts.empty());

  const AssetDefinition rgb =
      readOk(R"({"id": "a", "payload": {"color": {"colorSpace": "sRGB", "r": 1, "g": true, "b": 0.5, "a": 0.1}}})");
  // True reads as 1, and the alpha value of the entry is ignored.
  EXPECT_EQ(std::get<AssetRGBColor>(*rgb.payload->color), (AssetRGBColor{1, 1, 0.5f}));

  const AssetDefinition free = readOk(
      R"({"id": "a", "payload": {"transformPreset": {"type": "FreeAspectRatio", "width": 3, "height": 4}}})");
  // The index is the position among the variant's alternatives, so reordering them breaks this
  // check.
  EXPECT_EQ(free.payload->transformPreset->index(), 1u);
}

// A document of a million entries keeps them all: each map and list of an
// entry takes the room of its members and no more (a map of five members
// kept 13 buckets, of one member 13, a list of three room for four), and a
// map's texts lie in one block of their lengths and bytes.
TEST(AssetDefinitionReader, ListsAndMapsTakeTheRoomOfTheirMembers) {
  const AssetDefinition asset = readOk(R"({"id": "image-1", "groups": ["a", "b", "c"],
    "label": {"en": "Image 1", "de": "Bild 1"}, "tags": {"en": ["photo", "sample", "number 1"]},
    "meta": {"uri": "u", "thumbUri": "t", "width": 1920, "height": 1080, "mimeType": "image/jpeg"}})");
  ASSERT_EQ(asset.meta.size(), 5u);
  EXPECT_LE(asset.meta.bucket_count(), 7u);
  EXPECT_LE(asset.label.bucket_count(), 3u);
  EXPECT_LE(asset.tags.bucket_count(), 2u);
  EXPECT_EQ(asset.tags.at("en").size(), 3u);
  // A list that grew by push_back could hold spare room; the exact capacity shows that the room
  // was set from the number of members.
  EXPECT_EQ(asset.groups.capacity(), 3u);
  // The texts with a byte for each length, and the block's count, bucket
  // count and size.
  EXPECT_EQ(asset.meta.storedBytes(), 3u + 5 * 2 + std::string("uri" "u" "thumbUri" "t" "width" "1920.000000"
                                                                "height" "1080.000000" "mimeType" "image/jpeg").size());
  // After the 3 bytes for the block come one for the length of "en", one for the number of tags
  // and three for their lengths. With 21 bytes of text the sum is 29.
  EXPECT_EQ(asset.tags.storedBytes(), 3u + 1 + 1 + 3 + std::string("en" "photo" "sample" "number 1").size());
}

// A template, so that the asset's own maps and the standard ones go through the same loop. Each
// key is turned into a string, whatever type the map gives it as.
template <typename Map>
std::vector<std::string> keysInOrder(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.emplace_back(entry.first);
  return keys;
}

// An entry's maps come in the order of hash maps given room for their
// members and filled key by key in byte order (the order of a parsed
// object), and so does the meta of a query result; with neither its locale
// nor "en", a result's label is the first such a hash map gives.
TEST(AssetDefinitionReader, MapsComeInTheOrderOfHashMapsFilledKeyByKey) {
  std::vector<std::string> keys;
  for (int i = 0; i < 30; ++i) keys.push_back("k" + std::to_string(i));
  // Byte order is not number order: k10 comes before k2. The reference maps must be filled in this
  // order, because the order of insertion affects the order of iteration.
  std::sort(keys.begin(), keys.end());
  std::unordered_map<std::string, std::string> meta;
  std::unordered_map<std::string, std::string> labels;
  std::unordered_map<std::string, std::vector<std::string>> tags;
  // The room has to be reserved before filling. The bucket count shapes the order of iteration,
  // and a map that grows step by step may end with a different one.
  meta.reserve(keys.size());
  labels.reserve(keys.size());
  tags.reserve(keys.size());
  for (const std::string& key : keys) {
    meta[key] = key + "-meta";
    labels[key] = key + "-label";
    tags[key] = {key + "-tag"};
  }
  // The text names them the other way round.
  std::string metaText;
  std::string labelText;
  std::string tagText;
  // Writing the keys backwards shows that their order in the document has no effect on the result.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    // The first pair written is the last key, so that one gets no comma before it.
    const char* comma = key == keys.rbegin() ? "" : ",";
    metaText += fmt::format(R"({}"{}":"{}-meta")", comma, *key, *key);
    labelText += fmt::format(R"({}"{}":"{}-label")", comma, *key, *key);
    tagText += fmt::format(R"({}"{}":["{}-tag"])", comma, *key, *key);
  }
  const AssetDefinition asset =
      readOk(fmt::format(R"({{"id":"a","meta":{{{}}},"label":{{{}}},"tags":{{{}}}}})", metaText, labelText, tagText));
  EXPECT_EQ(keysInOrder(asset.meta), keysInOrder(meta));
  EXPECT_EQ(keysInOrder(asset.label), keysInOrder(labels));
  EXPECT_EQ(keysInOrder(asset.tags), keysInOrder(tags));

  // The callbacks can be null because this test only adds and queries, and never applies an asset.
  LocalAssetSource source("s", {}, nullptr, nullptr);
  ASSERT_TRUE(source.addAsset(asset).hasValue());
  FindAssetsQuery query;
  query.perPage = 1;
  // The keys run from k0 to k29, so neither "fr" nor "en" exists and the fallback has to choose.
  query.locale = "fr";
  source.findAssets(entities::SceneEntitiesService(), query, [&](const Result<FindAssetsResult>& found) {
    ASSERT_TRUE(found.hasValue());
    const FindAssetResult& result = found.value().assets.at(0);
    EXPECT_EQ(keysInOrder(result.meta), keysInOrder(meta));
    // The expected label is whatever the reference map yields first. It is not written out because
    // that order depends on the standard library.
    EXPECT_EQ(result.label, labels.begin()->second);
    EXPECT_EQ(result.tags, tags.begin()->second);
  });
}

TEST(AssetDefinitionReader, FontWeightsAndStyles) {
  struct Case {
    const char* font;
    std::uint16_t weight;
    std::uint8_t style;
  };
  // Names are matched by exact spelling and anything unknown falls back to the default without an
  // error. "Light" and "light" both give 300, but "Bold" gives 400 where "bold" gives 700. The
  // text "700" is not read as a number either, and "Italic" leaves the style at 0.
  const Case cases[] = {
      {R"({"uri": "u", "subFamily": "s"})", 400, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "thin"})", 100, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "extraLight"})", 200, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "Light"})", 300, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "light"})", 300, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "medium"})", 500, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "semiBold"})", 600, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "bold"})", 700, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "Bold"})", 400, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "extraBold"})", 800, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "heavy"})", 900, 0},
      {R"({"uri": "u", "subFamily": "s", "weight": "700"})", 400, 0},
      {R"({"uri": "u", "subFamily": "s", "style": "Italic"})", 400, 0},
      {R"({"uri": "u", "subFamily": "s", "style": "italic"})", 400, 1},
  };
  for (const Case& c : cases) {
    // Fonts are read here without an asset around them, so a failure can come only from the font
    // reader.
    const Result<Font> font = parseFont(qor::types::parseJson(c.font));
    ASSERT_TRUE(font.hasValue()) << c.font;
    EXPECT_EQ(font.value().weight, c.weight) << c.font;
    EXPECT_EQ(font.value().style, c.style) << c.font;
  }
}

TEST(AssetDefinitionReader, ErrorResults) {
  struct Case {
    const char* entry;
    const char* id;
    const char* parameter;  // name=value, or empty
  };
  // The order of the checks shows in the ids: an empty font lacks both uri and sub-family but
  // reports the uri. The representation of a spot colour is read as a colour in its own right, so
  // a missing colour space gives the general error. A second spot colour inside the first is
  // refused even when it is complete.
  const Case cases[] = {
      {R"({"id": "a", "meta": {"x": null}})", "ASSET.META_NON_STRING_ENTRY", ""},
      {R"({"id": "a", "meta": {"x": {"y": 1}}})", "ASSET.META_NON_STRING_ENTRY", ""},
      {R"({"id": "a", "payload": {"color": 1}})", "ASSET.COLOR_MISSING_COLOR_SPACE", ""},
      {R"({"id": "a", "payload": {"color": {"colorSpace": "srgb", "r": 1, "g": 1, "b": 1}}})",
       "ASSET.COLOR_SPACE_UNKNOWN", "colorSpace=srgb"},
      {R"({"id": "a", "payload": {"color": {"colorSpace": "sRGB", "r": 1, "g": 1}}})", "ASSET.COLOR_SRGB_MISSING_FIELDS",
       ""},
      {R"({"id": "a", "payload": {"color": {"colorSpace": "CMYK", "c": 1, "m": 1, "y": 1}}})",
       "ASSET.COLOR_CMYK_MISSING_FIELDS", ""},
      {R"({"id": "a", "payload": {"color": {"colorSpace": "SpotColor", "name": "n", "representation": {}}}})",
       "ASSET.COLOR_SPOT_MISSING_FIELDS", ""},
      {R"({"id": "a", "payload": {"color": {"colorSpace": "SpotColor", "name": "n", "externalReference": "",
           "representation": {"r": 1}}}})",
       "ASSET.COLOR_MISSING_COLOR_SPACE", ""},
      {R"({"id": "a", "payload": {"color": {"colorSpace": "SpotColor", "name": "n", "externalReference": "",
           "representation": {"colorSpace": "SpotColor", "name": "m", "externalReference": "",
             "representation": {"colorSpace": "sRGB", "r": 0, "g": 0, "b": 0}}}}})",
       "ASSET.COLOR_SPOT_REPRESENTATION_INVALID", ""},
      {R"({"id": "a", "payload": {"typeface": {"fonts": []}}})", "ASSET.TYPEFACE_MISSING_FAMILY", ""},
      {R"({"id": "a", "payload": {"typeface": {"name": "T"}}})", "ASSET.TYPEFACE_MISSING_WEIGHT", ""},
      {R"({"id": "a", "payload": {"typeface": {"name": "T", "fonts": [{}]}}})", "ASSET.FONT_MISSING_URL", ""},
      {R"({"id": "a", "payload": {"typeface": {"name": "T", "fonts": [{"uri": "u"}]}}})", "ASSET.FONT_MISSING_NAME",
       ""},
      {R"({"id": "a", "payload": {"transformPreset": {"width": 1}}})", "ASSET.TRANSFORM_PRESET_MISSING_TYPE", ""},
      {R"({"id": "a", "payload": {"transformPreset": {"type": "FixedSize", "width": 1, "height": 1}}})",
       "ASSET.TRANSFORM_PRESET_FIXED_SIZE_MISSING_FIELDS", ""},
      {R"({"id": "a", "payload": {"transformPreset": {"type": "FixedSize", "width": 1, "height": 1,
           "designUnit": "inch"}}})",
       "UTILS.ENUM_VALUE_INVALID", ""},
      {R"({"id": "a", "payload": {"transformPreset": {"type": "FixedAspectRatio", "width": 1}}})",
       "ASSET.TRANSFORM_PRESET_FIXED_ASPECT_MISSING_FIELDS", ""},
      {R"({"id": "a", "payload": {"transformPreset": {"type": "Square"}}})", "ASSET.TRANSFORM_PRESET_TYPE_UNKNOWN",
       "type=Square"},
      // The colour is read before the typeface.
      {R"({"id": "a", "payload": {"typeface": {}, "color": {}}})", "ASSET.COLOR_MISSING_COLOR_SPACE", ""},
  };
  for (const Case& c : cases) {
    const Result<AssetDefinition> result = read(c.entry);
    ASSERT_FALSE(result.hasValue()) << c.entry;
    EXPECT_EQ(result.error().id(), c.id) << c.entry;
    const std::string parameter = c.parameter;
    // Only cases that name a parameter check one. For "colorSpace=srgb" the part before the sign
    // is looked up among the parameters of the first error entry, and the part after it is the
    // expected text.
    if (!parameter.empty()) {
      const auto eq = parameter.find('=');
      const auto& params = result.error().entries().front().info.params;
      auto found = params.find(parameter.substr(0, eq));
      // This must stop the test on a miss, because the next line reads through the iterator.
      ASSERT_NE(found, params.end()) << c.entry;
      EXPECT_EQ(std::get<std::string>(found->second), parameter.substr(eq + 1)) << c.entry;
    }
  }
}

TEST(AssetDefinitionReader, WrongJsonTypesRaiseTheLibraryError) {
  // These entries are valid JSON, so the exception comes from reading the values and not from
  // parsing the text. A missing id belongs here too: it throws, while other missing fields give an
  // error result. Callers therefore have to handle both.
  const char* entries[] = {
      R"([1])",
      R"("entry")",
      R"({})",
      R"({"id": 5})",
      R"({"id": "a", "groups": [1]})",
      R"({"id": "a", "label": {"en": 1}})",
      R"({"id": "a", "payload": {"typeface": {"name": "T", "fonts": [{"uri": "u", "subFamily": "s", "weight": 700}]}}})",
      R"({"id": "a", "payload": {"color": {"colorSpace": "sRGB", "r": "1", "g": 1, "b": 1}}})",
      R"({"id": "a", "payload": {"sourceSet": [{"width": "10"}]}})",
      R"({"id": "a", "credits": {"name": 1}})",
  };
  for (const char* entry : entries) {
    EXPECT_THROW((void)read(entry), nlohmann::json::exception) << entry;
  }
}

// Meta numbers read as printf's "%f" writes them, whole or not.
TEST(AssetMetaNumbers, ReadAsSixDecimals) {
  // The fixed seed makes the generator give the same sequence on every run, so a failure can be
  // repeated.
  std::mt19937_64 random(4242);
  // The list covers both zeros, whole numbers around 2^53, where doubles stop holding every
  // integer, very large values and the infinities. Negative zero must keep its sign and read as
  // -0.000000.
  std::vector<double> numbers = {0.0, -0.0, 1.0, -1.0, 1920.0, 1e15, -1e15, 9007199254740991.0,
                                 9007199254740992.0, 1e300, 0.5, -2.25, 3.4028234663852886e38,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (int i = 0; i < 4000; ++i) {
    // The remainder is converted to int before 40 is subtracted, as an unsigned value would wrap
    // below zero. The exponents run from -40 to 99.
    const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 140) - 40);
    const double value = static_cast<double>(random() % 2000001) / 1000.0 * magnitude * (random() % 2 ? -1 : 1);
    // Odd rounds drop the fraction and even rounds keep it, so whole and broken numbers are both
    // covered over the full range of sizes.
    numbers.push_back(i % 2 ? std::trunc(value) : value);
    // The largest value is 2000 * 2^99, about 1.3e33, which still fits a float, so this conversion
    // never overflows.
    numbers.push_back(static_cast<float>(value));
  }
  for (const double number : numbers) EXPECT_EQ(sixDecimals(number), fmt::format("{:f}", number)) << number;
}

TEST(ReplaceBaseUrl, Table) {
  struct Case {
    const char* text;
    const char* basePath;
    const char* expected;
  };
  const Case cases[] = {
      {"{{base_url}}/f.png", "https://a/b/", "https://a/b/f.png"},
      {"{{base_url}}/f.png", "https://a/b", "https://a/b/f.png"},
      {"{{base_url}}/f.png", "", "/f.png"},
      {"{{base_url}}f.png", "https://a/", "https://a/f.png"},
      {"{{base_url}}/x {{base_url}}/y", "p/", "p/x p/y"},
      {"a{{base_url}}/{{base_url}}", "https://host/long/base/", "ahttps://host/long/base/https://host/long/base/"},
      {"no placeholder", "p/", "no placeholder"},
      // Within one pass, text brought in by the base path is not searched again.
      {"{{base_url}}x", "{{base_url}}", "{{base_url}}x"},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceBaseUrl(c.text, c.basePath), c.expected) << c.text << " " << c.basePath;
}

TEST(DocumentBasePath, FolderAboveTheDocument) {
  // Two parts are cut off, the document's name and the folder it lies in: doc.json and b go, and
  // the slash after a stays.
  EXPECT_EQ(documentBasePath("scheme://host/a/b/doc.json"), "scheme://host/a/");
  // Uris in the document therefore name its own folder again, as in /b/f.ttf, and the joined path
  // has a single slash between a and b.
  EXPECT_EQ(replaceBaseUrl("{{base_url}}/b/f.ttf", *documentBasePath("scheme://host/a/b/doc.json")),
            "scheme://host/a/b/f.ttf");
  // A document directly below the root has no second folder to remove and gives the root itself.
  EXPECT_EQ(documentBasePath("/doc.json"), "/");
  // A relative path with one folder has nothing above that folder, so there is no base path. The
  // empty optional keeps this apart from an empty base, and callers must check it before use.
  EXPECT_EQ(documentBasePath("a/doc.json"), std::nullopt);
  EXPECT_EQ(documentBasePath("doc.json"), std::nullopt);
}

}  // namespace
}  // namespace qor::assets
