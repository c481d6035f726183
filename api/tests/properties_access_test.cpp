// Typed reads and writes by key: table records, reflected members, the
// checks before a value is cast or written, and the value rules of the
// typed writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor::testing::appearance {
namespace {

// Passed to detached() by the tests that need a block carrying a BaselineAnimation component; they
// then reach that component through reg() and toEntity().
constexpr const char* kBaseline = "//velmar.qor/animation/baseline";

class PropertyAccessTest : public AppearanceTest {};

// Each write by key is read back by key, and opacity and blend mode also through their named
// getters, so a key and its getter must agree on one stored value.
TEST_F(PropertyAccessTest, TableRecordsRoundTripThroughTheirTypedAccessors) {
  const Block block = graphic();
  // 0.25 has an exact binary form, so the float comparisons below can use plain equality without a
  // tolerance.
  ASSERT_TRUE(qor().setFloat(block, "opacity", 0.25f).hasValue());
  EXPECT_EQ(qor().getFloat(block, "opacity").value(), 0.25f);
  EXPECT_EQ(qor().getOpacity(block).value(), 0.25f);
  ASSERT_TRUE(qor().setBool(block, "visible", false).hasValue());
  EXPECT_FALSE(qor().getBool(block, "visible").value());
  ASSERT_TRUE(qor().setString(block, "name", "Anna").hasValue());
  EXPECT_EQ(qor().getString(block, "name").value(), "Anna");
  ASSERT_TRUE(qor().setEnum(block, "blend/mode", "Multiply").hasValue());
  EXPECT_EQ(qor().getEnum(block, "blend/mode").value(), "Multiply");
  EXPECT_EQ(qor().getBlendMode(block).value(), types::BlendMode::Multiply);
  const types::Color red = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(qor().setColor(block, "stroke/color", red).hasValue());
  EXPECT_EQ(qor().getColor(block, "stroke/color").value(), red);
  EXPECT_FALSE(qor().getString(block, "uuid").value().empty());
}

// Covers two kinds of refusal: an accessor whose type differs from the record's kind, and a record
// that cannot be read or written at all. The second is reported ahead of the first.
TEST_F(PropertyAccessTest, WrongKindUnreadableAndUnwritableKeys) {
  const Block block = graphic();
  const struct {
    const char* name;
    std::string id;
    const char* kind;
  } cases[] = {
      {"setEnum on a Float record", errorIdOf(qor().setEnum(block, "opacity", "Normal")),
       "Float"},
      {"getColor on a Float record", errorIdOf(qor().getColor(block, "opacity")), "Float"},
      {"getFloat on a Double record", errorIdOf(qor().getFloat(block, "audio/totalDuration")), "Double"},
      {"getEnum on a String record", errorIdOf(qor().getEnum(block, "type")), "String"},
      {"getInt on a table record", errorIdOf(qor().getInt(block, "opacity")), "Float"},
  };
  // The table mixes a setter with getters, so either mismatch id is accepted here. The ids were
  // already computed when the array was initialised; the loop makes no further calls on the block.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.id == "BLOCK.PROPERTY_SETTER_MISMATCH" || c.id == "BLOCK.PROPERTY_GETTER_MISMATCH") << c.name;
  }
  // The "kind" parameter names what the record holds, not what the caller asked for: getFloat on
  // this key reports Double.
  auto mismatch = qor().getFloat(block, "audio/totalDuration");
  EXPECT_EQ(stringParam(mismatch.error(), "kind"), "Double");
  // "type" is a String record, as the table above shows, yet setEnum answers NOT_WRITEABLE and not
  // a mismatch. Writability is therefore decided before the kinds are compared.
  EXPECT_EQ(errorIdOf(qor().setEnum(block, "type", "x")), "BLOCK.PROPERTY_NOT_WRITEABLE");
  // getEnum and getBool get the same answer although the record can match at most one of them, so
  // readability too is settled before the kind.
  EXPECT_EQ(errorIdOf(qor().getEnum(block, "flip/horizontal")), "BLOCK.PROPERTY_NOT_READABLE");
  EXPECT_EQ(errorIdOf(qor().getBool(block, "flip/horizontal")), "BLOCK.PROPERTY_NOT_READABLE");
  EXPECT_EQ(errorIdOf(qor().setFloat(block, "lastFrame/x", 1.0f)), "BLOCK.PROPERTY_NOT_WRITEABLE");
}

// The three Struct records hold different containers; another container is
// refused before any cast, and the block keeps its value.
TEST_F(PropertyAccessTest, StructRecordsOfAnotherContainerAreRefused) {
  const Block block = graphic();
  // Gives the dash array a known value first, so that the last check can tell an untouched array
  // from an overwritten one.
  ASSERT_TRUE(qor().setStrokeDashArray(block, {2.0f, 3.0f}).hasValue());
  auto stops = qor().getGradientColorStops(block, "stroke/dashArray");
  ASSERT_FALSE(stops.hasValue());
  EXPECT_EQ(stops.error().id(), "BLOCK.PROPERTY_GETTER_MISMATCH");
  // All these records report the kind "Struct", so the kind alone cannot tell a dash array from
  // gradient stops; the refusal has to rest on the container type as well.
  EXPECT_EQ(stringParam(stops.error(), "kind"), "Struct");
  EXPECT_EQ(errorIdOf(qor().setSourceSet(block, "stroke/dashArray", {{"a", 10, 10}})),
            "BLOCK.PROPERTY_SETTER_MISMATCH");
  // An empty list of stops passes the checks on the list itself, so the call gets as far as the
  // key and fails on its container.
  EXPECT_EQ(errorIdOf(qor().setGradientColorStops(block, "fill/video/sourceSet", {})),
            "BLOCK.PROPERTY_SETTER_MISMATCH");
  EXPECT_EQ(errorIdOf(qor().getSourceSet(block, "fill/gradient/colors")), "BLOCK.PROPERTY_GETTER_MISMATCH");
  EXPECT_EQ(qor().getStrokeDashArray(block).value(), (std::vector<float>{2.0f, 3.0f}));
}

// Enum members of a component reached by key follow the same rule as table records: only the
// matching accessor works, and a refused write changes nothing.
TEST_F(PropertyAccessTest, ReflectedMembersReadAndWriteOnlyWithTheirOwnType) {
  const Block animation = detached(kBaseline);
  ASSERT_TRUE(qor().setEnum(animation, "animation/baseline/direction", "Down").hasValue());
  EXPECT_EQ(qor().getEnum(animation, "animation/baseline/direction").value(), "Down");
  // Reads the component itself, so the check does not depend on the getter undoing whatever the
  // setter did.
  EXPECT_EQ(reg().get<designblocks::BaselineAnimation>(toEntity(animation)).direction,
            designblocks::BaselineAnimationDirection::Down);

  auto asFloat = qor().getFloat(animation, "animation/baseline/direction");
  ASSERT_FALSE(asFloat.hasValue());
  EXPECT_EQ(asFloat.error().id(), "BLOCK.PROPERTY_GETTER_MISMATCH");
  EXPECT_EQ(stringParam(asFloat.error(), "kind"), "Enum");
  // An integer is not taken in place of an enum name, even a small one such as 1. The direction
  // must still read "Down" afterwards.
  auto asInt = qor().setInt(animation, "animation/baseline/direction", 1);
  ASSERT_FALSE(asInt.hasValue());
  EXPECT_EQ(asInt.error().id(), "BLOCK.PROPERTY_SETTER_MISMATCH");
  EXPECT_EQ(qor().getEnum(animation, "animation/baseline/direction").value(), "Down");

  // Names must match exactly: "down" differs from the valid "Down" only in case and is still
  // refused. The error hands the rejected text back as "value".
  for (const char* name : {"down", "Sideways", ""}) {
    auto refused = qor().setEnum(animation, "animation/baseline/direction", name);
    ASSERT_FALSE(refused.hasValue()) << name;
    EXPECT_EQ(refused.error().id(), "BLOCK.ENUM_VALUE_INVALID");
    EXPECT_EQ(stringParam(refused.error(), "value"), name);
  }
  EXPECT_EQ(qor().getEnumValues("animation/baseline/direction").value(),
            (std::vector<std::string>{"Up", "Right", "Down", "Left"}));
}

// Reading must check the stored number too, since a component can be changed directly in the
// registry without passing through setEnum. The table record and the reflected member answer with
// the same id.
TEST_F(PropertyAccessTest, EnumerationValuesOutsideTheirEnumerationReadAsErrors) {
  const Block block = graphic();
  // Writes straight to the registry, because setEnum accepts only known names and could never
  // store 200.
  reg().replace<types::BlendMode>(toEntity(block), static_cast<types::BlendMode>(200));
  auto table = qor().getEnum(block, "blend/mode");
  ASSERT_FALSE(table.hasValue());
  EXPECT_EQ(table.error().id(), "BLOCK.PROPERTY_INVALID_ENUM_VALUE");

  const Block animation = detached(kBaseline);
  // 9 lies outside the enumeration, which lists four names, so the getter has no name to return
  // and must fail.
  reg().get<designblocks::BaselineAnimation>(toEntity(animation)).direction =
      static_cast<designblocks::BaselineAnimationDirection>(9);
  EXPECT_EQ(errorIdOf(qor().getEnum(animation, "animation/baseline/direction")),
            "BLOCK.PROPERTY_INVALID_ENUM_VALUE");
}

// A bad name on a table key gives a different id from a bad name on a reflected member, which
// answers BLOCK.ENUM_VALUE_INVALID. Callers that branch on the id must handle both.
TEST_F(PropertyAccessTest, EnumerationNamesOfTableKeys) {
  const Block block = graphic();
  auto unknown = qor().setEnum(block, "blend/mode", "multiply");
  ASSERT_FALSE(unknown.hasValue());
  EXPECT_EQ(unknown.error().id(), "BLOCK.PROPERTY_INVALID_ENUM_VALUE_CHOICES");
  // The choices are listed in single quotes, so searching for the quoted name cannot match part of
  // a longer name.
  EXPECT_NE(stringParam(unknown.error(), "choices").find("'Multiply'"), std::string::npos);
  // The refused write left the mode alone.
  EXPECT_EQ(qor().getEnum(block, "blend/mode").value(), "Normal");
  ASSERT_TRUE(qor().setEnum(block, "width/mode", "Auto").hasValue());
  EXPECT_EQ(qor().getWidthMode(block).value(), SizeMode::Auto);
}

// The form of the error depends on the block: a valid block yields a hint with its own keys, while
// an invalid one has no keys to offer and yields only the key that was asked for.
TEST_F(PropertyAccessTest, UnknownKeysListTheBlocksKeys) {
  const Block block = graphic();
  auto read = qor().getFloat(block, "no/such/key");
  ASSERT_FALSE(read.hasValue());
  EXPECT_EQ(read.error().id(), "BLOCK.PROPERTY_NOT_FOUND_WITH_HINT");
  const std::string properties = stringParam(read.error(), "properties");
  EXPECT_NE(properties.find("\"opacity\""), std::string::npos);
  // The prefix ends in a line break, which keeps the text that follows it on a line of its own.
  EXPECT_EQ(stringParam(read.error(), "prefix").back(), '\n');
  EXPECT_EQ(errorIdOf(qor().setBool(block, "no/such/key", true)), "BLOCK.PROPERTY_NOT_FOUND_WITH_HINT");
  auto invalid = qor().getFloat(kNeverIssued, "no/such/key");
  ASSERT_FALSE(invalid.hasValue());
  EXPECT_EQ(invalid.error().id(), "BLOCK.PROPERTY_NOT_FOUND");
  EXPECT_EQ(stringParam(invalid.error(), "property"), "no/such/key");
}

// Non-finite numbers are refused before anything is stored. Which id comes back depends on the key
// as well as on the value, so the expected ids are listed row by row.
TEST_F(PropertyAccessTest, NumberRulesOfTheTypedWrites) {
  const Block block = graphic();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr double kInfD = std::numeric_limits<double>::infinity();
  constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();
  // Infinity also lies outside the 0 to 1 range of opacity, but the finite check answers first; a
  // finite 2.0 gets BLOCK.VALUE_NOT_FINITE_IN_UNIT_RANGE instead.
  EXPECT_EQ(errorIdOf(qor().setFloat(block, "opacity", kInf)), "BLOCK.VALUE_NOT_FINITE");
  EXPECT_EQ(errorIdOf(qor().setFloat(block, "opacity", std::nanf(""))), "BLOCK.VALUE_NOT_FINITE");
  // NaN shows the difference between keys: "playback/duration" answers VALUE_NOT_NUMBER, while
  // "playback/time" answers VALUE_NOT_FINITE for the same value.
  const struct {
    const char* key;
    double value;
    const char* id;
  } doubles[] = {
      {"playback/duration", kInfD, "BLOCK.VALUE_NOT_FINITE"},
      {"playback/duration", -kInfD, "BLOCK.VALUE_NOT_FINITE"},
      {"playback/duration", kNaND, "BLOCK.VALUE_NOT_NUMBER"},
      {"playback/trimLength", kInfD, "BLOCK.VALUE_NOT_FINITE"},
      {"fill/video/totalDuration", kInfD, "BLOCK.VALUE_NOT_FINITE"},
      {"playback/time", kNaND, "BLOCK.VALUE_NOT_FINITE"},
  };
  for (const auto& c : doubles) {
    EXPECT_EQ(errorIdOf(qor().setDouble(block, c.key, c.value)), c.id) << c.key << " " << c.value;
  }
  EXPECT_EQ(errorIdOf(qor().setColor(block, "stroke/color", types::makeSRGBColor(2.0f, 0.0f, 0.0f, 1.0f))),
            "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
  // Still 1.0 after the two refused opacity writes at the top of the test.
  EXPECT_EQ(qor().getOpacity(block).value(), 1.0f);
}

// Every row uses the same unknown key. The first four lists still fail with an error about the
// stops, so the list is checked before the key is looked up; only the valid list {0.2, 0.6} gets
// as far as the key error.
TEST_F(PropertyAccessTest, GradientStopsAreCheckedInOrderBeforeTheKey) {
  const Block block = graphic();
  const types::Color c = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  // Equal neighbours such as 0.5 and 0.5 count as duplicates, not as unsorted. NaN must be
  // reported as out of range, and since every ordered comparison with NaN is false, a test of the
  // form "below 0 or above 1" would let it through.
  const struct {
    std::vector<types::GradientColorStop> stops;
    const char* id;
  } cases[] = {
      {{{0.5f, c}, {0.5f, c}}, "BLOCK.GRADIENT_COLOR_STOPS_DUPLICATE"},
      {{{-0.1f, c}}, "BLOCK.GRADIENT_COLOR_STOPS_OUT_OF_RANGE"},
      {{{std::nanf(""), c}}, "BLOCK.GRADIENT_COLOR_STOPS_OUT_OF_RANGE"},
      {{{0.6f, c}, {0.2f, c}}, "BLOCK.GRADIENT_COLOR_STOPS_NOT_SORTED"},
      {{{0.2f, c}, {0.6f, c}}, "BLOCK.PROPERTY_NOT_FOUND_WITH_HINT"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(errorIdOf(qor().setGradientColorStops(block, "no/such/key", k.stops)), k.id);
  }
}

// A key is recorded as changed only once its write has succeeded; a refused write must leave no
// trace, or a sync would pass on a change that never happened.
TEST_F(PropertyAccessTest, SuccessfulWritesRecordTheKeyForSyncedBlocks) {
  const Block block = graphic();
  designblocks::SyncedProperties sync;
  sync.outgoing = {"opacity", "animation/baseline/direction"};
  reg().emplaceOrReplace<designblocks::SyncedProperties>(toEntity(block), sync);
  // 2.0 is outside the opacity range, so the write fails and the component that holds the changes
  // is not even created.
  ASSERT_FALSE(qor().setFloat(block, "opacity", 2.0f).hasValue());
  EXPECT_EQ(reg().tryGet<designblocks::DirtySyncProperties>(toEntity(block)), nullptr);
  ASSERT_TRUE(qor().setFloat(block, "opacity", 0.5f).hasValue());
  // Looked up again after the successful write, because the component did not exist before it.
  const auto* dirty = reg().tryGet<designblocks::DirtySyncProperties>(toEntity(block));
  ASSERT_NE(dirty, nullptr);
  EXPECT_TRUE(dirty->changes.contains("opacity"));
}

}  // namespace
}  // namespace qor::testing::appearance
