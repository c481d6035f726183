/*
 * Checks the two spot colour registries: one maps colour names to optional RGB and CMYK
 * approximations, the other maps cutout types to spot colour names. The helpers written and
 * readInto run a registry's save and load inside a JSON object; the text is then parsed with
 * RapidJSON to check its members and their order, or read into a second registry and compared. A
 * successful read replaces the whole map and a failed one leaves it alone, which is why several
 * targets are filled beforehand. Malformed documents come from two parameter tables, one for each
 * registry. Tests share no state, as each builds its own registries.
 */
#include <gtest/gtest.h>

#include <cereal/archives/json.hpp>
#include <rapidjson/document.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/serialize/spot_color_registry.h"
#include "engine/types/json_forms.h"

namespace qor::scene {
namespace {

using types::CMYKColor;
using types::CutoutType;
using types::RGBColor;

// Uses EXPECT because the ASSERT macros can only be used in functions returning void. On a parse
// error the test is marked as failed and the document is returned all the same.
rapidjson::Document parse(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

// RapidJSON iterates members in document order and keeps duplicates, so comparing the result with
// a list checks the order and the absence of extra members too. The value must be an object.
std::vector<std::string> memberNames(const rapidjson::Value& object) {
  std::vector<std::string> names;
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) names.emplace_back(it->name.GetString());
  return names;
}

// The unqualified call to save picks the overload for the registry type given. A failed write is
// recorded and yields an empty string, so tests that expect a failure call writeJsonObject
// themselves.
template <typename Registry>
std::string written(const Registry& registry) {
  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { save(archive, registry); });
  EXPECT_TRUE(text.hasValue());
  return text.hasValue() ? *text : std::string();
}

// The counterpart of written, but it returns the result unchecked, because the tests of bad
// documents need the error.
template <typename Registry>
Result<void> readInto(const std::string& text, Registry& registry) {
  return types::readJsonObject(text, [&](cereal::JSONInputArchive& archive) { load(archive, registry); });
}

// ---------------------------------------------------------------------------
// Registry operations

TEST(SpotColorRegistryTest, StartsEmptyAndSettersCreateOrReplaceOneApproximation) {
  SpotColorRegistry registry;
  EXPECT_TRUE(registry.colors.empty());

  registry.setRGBApproximation("Gold", {1.0f, 0.8f, 0.0f});
  ASSERT_EQ(registry.colors.size(), 1u);
  EXPECT_EQ(registry.colors.at("Gold").rgb, (RGBColor{1.0f, 0.8f, 0.0f}));
  EXPECT_FALSE(registry.colors.at("Gold").cmyk.has_value());

  registry.setCMYKApproximation("Gold", {0.0f, 0.2f, 1.0f, 0.0f});
  // Setting RGB a second time, after CMYK, shows that each setter replaces its own approximation
  // and keeps the other one.
  registry.setRGBApproximation("Gold", {0.9f, 0.7f, 0.1f});
  ASSERT_EQ(registry.colors.size(), 1u);
  EXPECT_EQ(registry.colors.at("Gold").rgb, (RGBColor{0.9f, 0.7f, 0.1f}));
  EXPECT_EQ(registry.colors.at("Gold").cmyk, (CMYKColor{0.0f, 0.2f, 1.0f, 0.0f}));

  registry.setCMYKApproximation("Silver", {0.1f, 0.1f, 0.1f, 0.3f});
  ASSERT_EQ(registry.colors.size(), 2u);
  // A name first seen by the CMYK setter has no RGB, the mirror image of Gold above.
  EXPECT_FALSE(registry.colors.at("Silver").rgb.has_value());
}

TEST(CutoutSpotColorRegistryTest, StartsWithTheTwoCutContoursAndSetsPerType) {
  CutoutSpotColorRegistry registry;
  ASSERT_EQ(registry.spotColorPerType.size(), 2u);
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Solid), "CutContour");
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Dashed), "PerfCutContour");

  registry.setSpotColorForType(CutoutType::Dashed, "Perforation");
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Dashed), "Perforation");
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Solid), "CutContour");

  // With the defaults gone the setter has to insert the key, not just update it. The size of 1
  // shows that Dashed does not come back along with it.
  registry.spotColorPerType.clear();
  registry.setSpotColorForType(CutoutType::Solid, "Kiss");
  EXPECT_EQ(registry.spotColorPerType.size(), 1u);
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Solid), "Kiss");
}

// ---------------------------------------------------------------------------
// Writing

TEST(CutoutSpotColorRegistryTest, AFreshRegistryIsWrittenInAscendingTypeOrder) {
  const CutoutSpotColorRegistry registry;
  const auto document = parse(written(registry));
  EXPECT_EQ(memberNames(document), (std::vector<std::string>{"version", "spotColorPerType"}));
  EXPECT_EQ(document["version"].GetInt(), 1);
  const auto& items = document["spotColorPerType"];
  ASSERT_TRUE(items.IsArray());
  // An ASSERT, since indexing past the end of a RapidJSON array below would be invalid.
  ASSERT_EQ(items.Size(), 2u);
  // The map is written as an array of key and value pairs, not as a JSON object, which lets the
  // keys be numbers.
  EXPECT_EQ(memberNames(items[0]), (std::vector<std::string>{"key", "value"}));
  EXPECT_TRUE(items[0]["key"].IsUint());
  EXPECT_EQ(items[0]["key"].GetUint(), 0u);
  EXPECT_STREQ(items[0]["value"].GetString(), "CutContour");
  // Solid is written as 0 and Dashed as 1, so ascending order puts CutContour first.
  EXPECT_EQ(items[1]["key"].GetUint(), 1u);
  EXPECT_STREQ(items[1]["value"].GetString(), "PerfCutContour");
}

TEST(SpotColorRegistryTest, AnRgbOnlyColourWritesAnEmptyCmykWrapper) {
  SpotColorRegistry registry;
  // These three values are exact in binary, so the 0.5 written for g can be compared as a double
  // without a tolerance.
  registry.setRGBApproximation("Gold", {1.0f, 0.5f, 0.25f});
  const auto document = parse(written(registry));
  EXPECT_EQ(memberNames(document), (std::vector<std::string>{"version", "colors"}));
  const auto& items = document["colors"];
  ASSERT_EQ(items.Size(), 1u);
  EXPECT_STREQ(items[0]["key"].GetString(), "Gold");
  const auto& value = items[0]["value"];
  EXPECT_EQ(memberNames(value), (std::vector<std::string>{"version", "rgb", "cmyk"}));
  EXPECT_EQ(value["version"].GetInt(), 1);
  // A present value has the flag first, set to false, and then its data.
  EXPECT_EQ(memberNames(value["rgb"]), (std::vector<std::string>{"nullopt", "data"}));
  EXPECT_FALSE(value["rgb"]["nullopt"].GetBool());
  EXPECT_EQ(memberNames(value["rgb"]["data"]), (std::vector<std::string>{"version", "r", "g", "b"}));
  EXPECT_EQ(value["rgb"]["data"]["g"].GetDouble(), 0.5);
  // An absent value consists of the flag alone; there is no data member, not even a null one.
  EXPECT_EQ(memberNames(value["cmyk"]), (std::vector<std::string>{"nullopt"}));
  EXPECT_TRUE(value["cmyk"]["nullopt"].GetBool());

  SpotColorRegistry back;
  ASSERT_TRUE(readInto(written(registry), back).hasValue());
  EXPECT_EQ(back.colors, registry.colors);
  // The absent CMYK must come back as absent, not as a colour of four zeros.
  EXPECT_FALSE(back.colors.at("Gold").cmyk.has_value());
}

TEST(SpotColorRegistryTest, ANonFiniteComponentFailsTheWrite) {
  SpotColorRegistry registry;
  // JSON has no number for infinity, so the write has to be refused; one bad component out of four
  // is enough.
  registry.setCMYKApproximation("Bad", {0.0f, std::numeric_limits<float>::infinity(), 0.0f, 0.0f});
  // Called directly, because written would record the expected failure as a failed test.
  const auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { save(archive, registry); });
  ASSERT_FALSE(text.hasValue());
  EXPECT_EQ(text.error().id(), "BLOCK.VALUE_NOT_FINITE");
}

// ---------------------------------------------------------------------------
// Round trips

TEST(SpotColorRegistryTest, RoundTripsEveryCombinationOfApproximations) {
  SpotColorRegistry registry;
  registry.setRGBApproximation("RgbOnly", {0.1f, 0.2f, 0.3f});
  registry.setCMYKApproximation("CmykOnly", {0.4f, 0.5f, 0.6f, 0.7f});
  // One third has no finite decimal form and 1e-7f below is very small, so either would come back
  // changed if too few digits were written.
  registry.setRGBApproximation("Both", {1.0f / 3.0f, 0.0f, 1.0f});
  registry.setCMYKApproximation("Both", {0.0f, 1.0f, 1e-7f, 0.25f});
  // Indexing creates an entry with neither approximation, which must survive as a name of its own.
  registry.colors["Neither"];

  SpotColorRegistry back;
  // An entry missing from the document, there to show that reading replaces the map and does not
  // merge into it.
  back.setRGBApproximation("Stale", {1.0f, 1.0f, 1.0f});
  ASSERT_TRUE(readInto(written(registry), back).hasValue());
  EXPECT_EQ(back.colors, registry.colors);  // the stale entry is gone, floats are exact
}

TEST(SpotColorRegistryTest, AnEmptyMapIsAnEmptyArrayAndReadsBackEmpty) {
  const SpotColorRegistry empty;
  const auto document = parse(written(empty));
  // The array has to be written even when empty: a document without colors is an error, as the
  // table of bad documents below shows.
  ASSERT_TRUE(document["colors"].IsArray());
  EXPECT_EQ(document["colors"].Size(), 0u);

  SpotColorRegistry back;
  back.setRGBApproximation("Stale", {1.0f, 1.0f, 1.0f});
  ASSERT_TRUE(readInto(written(empty), back).hasValue());
  EXPECT_TRUE(back.colors.empty());
}

TEST(CutoutSpotColorRegistryTest, RoundTripsAndReplacesTheWholeMap) {
  CutoutSpotColorRegistry registry;
  registry.setSpotColorForType(CutoutType::Solid, "Kiss");
  // The target starts with both default contours, so the maps are equal only if reading drops the
  // Dashed default that the document no longer has.
  registry.spotColorPerType.erase(CutoutType::Dashed);

  CutoutSpotColorRegistry back;
  ASSERT_TRUE(readInto(written(registry), back).hasValue());
  EXPECT_EQ(back.spotColorPerType, registry.spotColorPerType);
}

// ---------------------------------------------------------------------------
// Reading

TEST(SpotColorRegistryTest, ReadsAnyVersionAnyKeyOrderAndKeepsTheFirstOfDuplicates) {
  // Versions are 2 where the writer puts 1, members come in reverse order with data ahead of its
  // flag, and r is an integer. The second Gold has no RGB but a CMYK of all ones, so a merge or a
  // later winner would show in the result.
  const std::string text = R"({"colors": [
      {"value": {"cmyk": {"nullopt": true}, "rgb": {"data": {"b": 0.5, "g": 0.25, "r": 1, "version": 2},
                 "nullopt": false}, "version": 2}, "key": "Gold"},
      {"key": "Gold", "value": {"version": 1, "rgb": {"nullopt": true}, "cmyk": {"nullopt": false,
                 "data": {"version": 1, "c": 1, "m": 1, "y": 1, "k": 1}}}}],
    "version": 2})";
  SpotColorRegistry registry;
  ASSERT_TRUE(readInto(text, registry).hasValue());
  ASSERT_EQ(registry.colors.size(), 1u);
  // The components are matched by name: b, g, r in the text as 0.5, 0.25, 1 become 1, 0.25, 0.5.
  EXPECT_EQ(registry.colors.at("Gold").rgb, (RGBColor{1.0f, 0.25f, 0.5f}));
  // Still absent, so the second Gold was dropped whole and did not fill the gap left by the first.
  EXPECT_FALSE(registry.colors.at("Gold").cmyk.has_value());
}

TEST(CutoutSpotColorRegistryTest, DescendingItemsReadIntoTheSameMapAndWriteBackAscending) {
  // Key 1 comes twice, as "P" and then as "ignored"; the first one wins, as with the colours.
  const std::string text =
      R"({"version": 2, "spotColorPerType": [{"key": 1, "value": "P"}, {"key": 0, "value": "S"},
                                              {"key": 1, "value": "ignored"}]})";
  CutoutSpotColorRegistry registry;
  ASSERT_TRUE(readInto(text, registry).hasValue());
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Solid), "S");
  EXPECT_EQ(registry.getSpotColorForType(CutoutType::Dashed), "P");
  // Items are written in the order of their types, not in the order in which they were read: 1, 0
  // in the text becomes 0, 1.
  const auto document = parse(written(registry));
  EXPECT_EQ(document["spotColorPerType"][0]["key"].GetUint(), 0u);
  EXPECT_EQ(document["spotColorPerType"][1]["key"].GetUint(), 1u);
}

// A bad document fails with an error that names the problem and leaves the
// registry as it was.
struct BadDocument {
  // A label for failure output only; it has no effect on the check.
  const char* what;
  const char* text;
  // Only has to occur somewhere in the message, so the text around it may change. The member name
  // in brackets ties the error to the right place.
  const char* expectedInMessage;
};

// Adds nothing of its own; a separate suite for each registry lets each table run against its own
// test body.
class BadSpotColorsTest : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadSpotColorsTest, FailsAndLeavesTheRegistryUnchanged) {
  SpotColorRegistry registry;
  // An entry that none of the documents contains, so clearing the map or applying part of a
  // document would be noticed.
  registry.setRGBApproximation("Kept", {0.5f, 0.5f, 0.5f});
  const auto before = registry.colors;
  const auto result = readInto(GetParam().text, registry);
  // Has to stop the test here, because a successful result has no error to read on the next line.
  ASSERT_FALSE(result.hasValue()) << GetParam().what;
  EXPECT_NE(result.error().getMessage().find(GetParam().expectedInMessage), std::string::npos)
      << GetParam().what << ": " << result.error().getMessage();
  EXPECT_EQ(registry.colors, before) << GetParam().what;
}

// A number as an item is blamed on colors, the array around it. With key 5 and an empty value, the
// key is reported, so it is checked before the value. A nullopt of 0 is refused, as numbers do not
// pass for booleans. 1e300 is a valid double beyond the float maximum of about 3.4e38, so the
// error can name the member, while 1e999 exceeds double as well and NaN is not JSON, so both
// already fail in the parser.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSpotColorsTest,
    ::testing::Values(
        BadDocument{"missing version", R"({"colors": []})", "(version) not found"},
        BadDocument{"missing colors", R"({"version": 1})", "(colors) not found"},
        BadDocument{"colors is an object", R"({"version": 1, "colors": {}})", "member (colors) has the wrong type"},
        BadDocument{"version is a string", R"({"version": "1", "colors": []})", "member (version) has the wrong type"},
        BadDocument{"item is a number", R"({"version": 1, "colors": [5]})", "member (colors) has the wrong type"},
        BadDocument{"key is a number", R"({"version": 1, "colors": [{"key": 5, "value": {}}]})",
                    "member (key) has the wrong type"},
        BadDocument{"missing rgb",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "cmyk": {"nullopt": true}}}]})",
                    "(rgb) not found"},
        BadDocument{"nullopt is a number",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": 0},
                        "cmyk": {"nullopt": true}}}]})",
                    "member (nullopt) has the wrong type"},
        BadDocument{"present without data",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": false},
                        "cmyk": {"nullopt": true}}}]})",
                    "(data) not found"},
        BadDocument{"component is a string",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": false,
                        "data": {"version": 1, "r": "1", "g": 0, "b": 0}}, "cmyk": {"nullopt": true}}}]})",
                    "member (r) has the wrong type"},
        BadDocument{"component beyond float range",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": true},
                        "cmyk": {"nullopt": false, "data": {"version": 1, "c": 1e300, "m": 0, "y": 0, "k": 0}}}}]})",
                    "member (c) is out of range"},
        BadDocument{"component is NaN",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": false,
                        "data": {"version": 1, "r": NaN, "g": 0, "b": 0}}, "cmyk": {"nullopt": true}}}]})",
                    "JSON parse error"},
        BadDocument{"component is infinite",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": false,
                        "data": {"version": 1, "r": 1e999, "g": 0, "b": 0}}, "cmyk": {"nullopt": true}}}]})",
                    "JSON parse error"},
        // A failure after a good item still applies nothing.
        BadDocument{"good item, then a bad one",
                    R"({"version": 1, "colors": [{"key": "A", "value": {"version": 1, "rgb": {"nullopt": true},
                        "cmyk": {"nullopt": true}}}, {"key": "B"}]})",
                    "(value) not found"}));

// ---------------------------------------------------------------------------

class BadCutoutSpotColorsTest : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadCutoutSpotColorsTest, FailsAndLeavesTheRegistryUnchanged) {
  CutoutSpotColorRegistry registry;
  // Differs from the default "CutContour" and from the "S" of the documents, so both a reset and a
  // partly applied document would show. In the last case, Solid would turn into "S" if items were
  // stored as they are read.
  registry.setSpotColorForType(CutoutType::Solid, "Kept");
  const auto before = registry.spotColorPerType;
  const auto result = readInto(GetParam().text, registry);
  ASSERT_FALSE(result.hasValue()) << GetParam().what;
  EXPECT_NE(result.error().getMessage().find(GetParam().expectedInMessage), std::string::npos)
      << GetParam().what << ": " << result.error().getMessage();
  EXPECT_EQ(registry.spotColorPerType, before) << GetParam().what;
}

// A key must be an unsigned integer, so "0", -1 and 0.5 all fail as a wrong type. Key 2 has the
// right type but names no cutout type, so it gets the enumeration error, which lists the valid
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCutoutSpotColorsTest,
    ::testing::Values(
        BadDocument{"missing spotColorPerType", R"({"version": 1})", "(spotColorPerType) not found"},
        BadDocument{"key is a string", R"({"version": 1, "spotColorPerType": [{"key": "0", "value": "S"}]})",
                    "member (key) has the wrong type"},
        BadDocument{"key is negative", R"({"version": 1, "spotColorPerType": [{"key": -1, "value": "S"}]})",
                    "member (key) has the wrong type"},
        BadDocument{"key is fractional", R"({"version": 1, "spotColorPerType": [{"key": 0.5, "value": "S"}]})",
                    "member (key) has the wrong type"},
        BadDocument{"value is a number", R"({"version": 1, "spotColorPerType": [{"key": 0, "value": 7}]})",
                    "member (value) has the wrong type"},
        BadDocument{"missing value", R"({"version": 1, "spotColorPerType": [{"key": 0}]})", "(value) not found"},
        BadDocument{"good item, then an unknown type",
                    R"({"version": 1, "spotColorPerType": [{"key": 0, "value": "S"}, {"key": 2, "value": "X"}]})",
                    "Invalid enum value, expected one of: [0 (Solid), 1 (Dashed)]"}));

TEST(CutoutSpotColorRegistryTest, AnUnknownTypeNumberIsAnEnumerationError) {
  CutoutSpotColorRegistry registry;
  // 4294967295 is the largest 32-bit unsigned value: it passes the type check and is refused only
  // by the enumeration check, without wrapping round to a small or negative number.
  const auto result = readInto(R"({"version": 1, "spotColorPerType": [{"key": 4294967295, "value": "X"}]})", registry);
  ASSERT_FALSE(result.hasValue());
  EXPECT_EQ(result.error().id(), "UTILS.ENUM_VALUE_INVALID");
  // Nothing was set beforehand, so a fresh registry with its two defaults serves as the expected
  // state.
  EXPECT_EQ(registry.spotColorPerType, CutoutSpotColorRegistry().spotColorPerType);
}

// The registries as members of a scene document, under their keys.
TEST(SpotColorRegistriesTest, ReadUnderTheirDocumentKeys) {
  SpotColorRegistry colors;
  colors.setCMYKApproximation("Varnish", {0.0f, 0.0f, 0.0f, 0.1f});
  CutoutSpotColorRegistry cutouts;
  cutouts.setSpotColorForType(CutoutType::Dashed, "Perf");
  const auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) {
    // Named members make the archive nest each registry as an object under its key, where written
    // puts the registry's members directly into the outer object.
    archive(cereal::make_nvp("spotColors", colors), cereal::make_nvp("cutoutSpotColors", cutouts));
  });
  ASSERT_TRUE(text.hasValue());

  SpotColorRegistry colorsBack;
  CutoutSpotColorRegistry cutoutsBack;
  ASSERT_TRUE(types::readJsonObject(*text, [&](cereal::JSONInputArchive& archive) {
                // Read in the opposite order to the writing, so the members have to be found by
                // name and not by position.
                archive(cereal::make_nvp("cutoutSpotColors", cutoutsBack), cereal::make_nvp("spotColors", colorsBack));
              }).hasValue());
  EXPECT_EQ(colorsBack.colors, colors.colors);
  EXPECT_EQ(cutoutsBack.spotColorPerType, cutouts.spotColorPerType);

  // A member of the wrong JSON type under its key fails the read.
  SpotColorRegistry untouched;
  // The failure comes back as a failed result through readJsonObject, even though it arises inside
  // the nested load.
  EXPECT_FALSE(types::readJsonObject(R"({"spotColors": 3})", [&](cereal::JSONInputArchive& archive) {
                 archive(cereal::make_nvp("spotColors", untouched));
               }).hasValue());
  EXPECT_TRUE(untouched.colors.empty());
}

}  // namespace
}  // namespace qor::scene
