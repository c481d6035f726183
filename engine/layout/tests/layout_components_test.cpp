// Layout records: defaults, equality, reflection names and JSON forms.
#include <cmath>
#include <limits>
#include <string>

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include "engine/layout/layout_json.h"
#include "engine/layout/layout_module.h"
#include "engine/model/layout/layout_components.h"
#include "engine/reflection/meta_type.h"
#include "engine/types/json_forms.h"

namespace qor::layout {
namespace {

// Checks the layout records along three routes: direct comparison, a trip through JSON text, and
// lookup by reflection name. The write and read helpers wrap save and load in the types JSON
// functions, so a failure reaches the tests as a Result they can inspect. Documents that save
// would not produce are spelled out as text, with positionDoc assembling the position ones from a
// version and a tail.
TEST(LayoutValues, DefaultsAndEquality) {
  EXPECT_EQ(LayoutValue().unit, LayoutUnit::DesignUnit);
  EXPECT_EQ(LayoutValue().value, 0.0f);
  const Position position;
  EXPECT_EQ(position.left.unit, LayoutUnit::Undefined);
  EXPECT_EQ(position.bottom.unit, LayoutUnit::Undefined);
  EXPECT_EQ(position.type, PositionType::Absolute);
  EXPECT_EQ(Size().width.unit, LayoutUnit::Auto);
  EXPECT_EQ(Size().height.unit, LayoutUnit::Auto);

  // The number counts only for units that use it: Auto 5 equals Auto 0 and Undefined 3 equals
  // Undefined 0, while 5 and 0 design units differ.
  EXPECT_EQ((LayoutValue{LayoutUnit::Auto, 5}), (LayoutValue{LayoutUnit::Auto, 0}));
  EXPECT_EQ((LayoutValue{LayoutUnit::Undefined, 3}), (LayoutValue{LayoutUnit::Undefined, 0}));
  EXPECT_NE((LayoutValue{LayoutUnit::DesignUnit, 5}), (LayoutValue{LayoutUnit::DesignUnit, 0}));
  // Where the number counts, float rules apply, so a NaN percentage is unequal even to itself.
  const LayoutValue nan{LayoutUnit::Percent, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_NE(nan, nan);
  EXPECT_NE((LayoutValue{LayoutUnit::Percent, 1}), (LayoutValue{LayoutUnit::DesignUnit, 1}));

  // Position equality leaves the type out: a Relative (1, 2) equals the default Absolute (1, 2).
  // Code that must notice a change of type has to compare it separately.
  Position relative(1, 2);
  relative.type = PositionType::Relative;
  EXPECT_EQ(relative, Position(1, 2));
  EXPECT_EQ(Size(3.0f, 4.0f).width, LayoutValue::designUnits(3));
}

// EXPECT is used because the ASSERT macros return without a value, which a function returning a
// string cannot do.
std::string write(const auto& value) {
  auto text = types::writeJsonObject([&](cereal::JSONOutputArchive& archive) { save(archive, value); });
  EXPECT_TRUE(text.hasValue());
  return text.hasValue() ? text.value() : std::string();
}

// The Result goes back unchecked, so one helper serves both documents that must load and documents
// that must fail.
template <typename T>
Result<void> read(const std::string& text, T& value) {
  return types::readJsonObject(text, [&](cereal::JSONInputArchive& archive) { load(archive, value); });
}

TEST(LayoutJson, RoundTripsEveryRecord) {
  Position position;
  position.left = LayoutValue::designUnits(12.5f);
  position.top = LayoutValue::percent(0.25f);
  position.right = LayoutValue::autoValue();
  position.type = PositionType::Relative;
  const std::string positionText = write(position);
  // These searches pin the written version and the number stored for Relative. The space after the
  // colon is part of the match, so a change in the archive's formatting would break them too.
  EXPECT_NE(positionText.find("\"version\": 2"), std::string::npos);
  EXPECT_NE(positionText.find("\"type\": 1"), std::string::npos);
  Position readPosition;
  ASSERT_TRUE(read(positionText, readPosition).hasValue());
  EXPECT_EQ(readPosition, position);
  // Needed next to the comparison above, which would pass with the wrong type.
  EXPECT_EQ(readPosition.type, PositionType::Relative);

  const Size size(LayoutValue::percent(0.5f), LayoutValue::autoValue());
  // Starts at 1 x 1, so the comparison holds only if the load replaces both lengths.
  Size readSize(1.0f, 1.0f);
  ASSERT_TRUE(read(write(size), readSize).hasValue());
  EXPECT_EQ(readSize, size);

  // Four different numbers, so that two swapped sides would show.
  const Margin margin{1, 2, 3, 4};
  Margin readMargin;
  ASSERT_TRUE(read(write(margin), readMargin).hasValue());
  EXPECT_EQ(readMargin, margin);
}

const char* kEdge = R"({"version": 1, "unit": 0, "value": 0})";

// The tail is pasted straight after the version, so it must be empty or begin with a comma: "2"
// with a type of 1 ends the document in "version": 2, "type": 1}. The left edge is the one that
// differs, 7 in unit 1, which reads back as 7 design units.
std::string positionDoc(const std::string& version, const std::string& tail) {
  return std::string(R"({"bottom": )") + kEdge + R"(, "extra": [1, 2], "left": {"value": 7, "unit": 1, "version": 1},)" +
         R"( "top": )" + kEdge + R"(, "right": )" + kEdge + R"(, "version": )" + version + tail + "}";
}

// In version 1 the type is not read: a stored 1 still gives Absolute, and the key may be absent.
// In version 2 the same 1 gives Relative, and a missing key fails with a message that names it.
TEST(LayoutJson, PositionVersionDecidesTheType) {
  Position p;
  // Keys in any order, extra keys ignored.
  ASSERT_TRUE(read(positionDoc("1", R"(, "type": 1)"), p).hasValue());
  EXPECT_EQ(p.type, PositionType::Absolute);
  EXPECT_EQ(p.left, LayoutValue::designUnits(7));
  ASSERT_TRUE(read(positionDoc("1", ""), p).hasValue());
  ASSERT_TRUE(read(positionDoc("2", R"(, "type": 1)"), p).hasValue());
  EXPECT_EQ(p.type, PositionType::Relative);
  const auto missing = read(positionDoc("2", ""), p);
  ASSERT_FALSE(missing.hasValue());
  EXPECT_NE(missing.error().getMessage().find("type"), std::string::npos);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct BadDocument {
  const char* name;
  std::string text;
};

class LayoutJsonErrors : public ::testing::TestWithParam<BadDocument> {};

TEST_P(LayoutJsonErrors, FailTheRead) {
  // Both targets start away from their defaults and from the numbers in the documents, so an edge
  // or length overwritten before the failure would show.
  Position p(1, 2);
  LayoutValue v = LayoutValue::designUnits(9);
  // The text picks the reader: positionDoc writes a "left" key and the plain length documents have
  // none. A new length case must not contain that word.
  const bool isPosition = GetParam().text.find("left") != std::string::npos;
  const auto result = isPosition ? read(GetParam().text, p) : read(GetParam().text, v);
  EXPECT_FALSE(result.hasValue());
  // A failed read leaves its target as it was.
  EXPECT_EQ(p, Position(1, 2));
  EXPECT_EQ(v, LayoutValue::designUnits(9));
}

// Several cases sit just past a numeric limit: 3000000000 exceeds the int32 maximum of 2147483647,
// 70000 the int16 maximum of 32767, and 1e300 the float maximum of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutJsonErrors,
    ::testing::Values(BadDocument{"UnitBeyondInt32", R"({"version": 1, "unit": 3000000000, "value": 0})"},
                      BadDocument{"UnitNotAUnit", R"({"version": 1, "unit": 7, "value": 0})"},
                      BadDocument{"UnitNegative", R"({"version": 1, "unit": -1, "value": 0})"},
                      BadDocument{"UnitFraction", R"({"version": 1, "unit": 1.5, "value": 0})"},
                      BadDocument{"UnitString", R"({"version": 1, "unit": "1", "value": 0})"},
                      BadDocument{"ValueString", R"({"version": 1, "unit": 1, "value": "x"})"},
                      BadDocument{"ValueBeyondFloat", R"({"version": 1, "unit": 1, "value": 1e300})"},
                      BadDocument{"MissingValue", R"({"version": 1, "unit": 1})"},
                      BadDocument{"VersionBeyondInt16", R"({"version": 70000, "unit": 1, "value": 0})"},
                      BadDocument{"TypeNegative", positionDoc("2", R"(, "type": -1)")},
                      BadDocument{"TypeNotAType", positionDoc("2", R"(, "type": 2)")}),
    [](const ::testing::TestParamInfo<BadDocument>& param) { return std::string(param.param.name); });

TEST(LayoutJson, NonFiniteLengthsAreNotWritten) {
  const auto nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(types::writeJsonObject([&](cereal::JSONOutputArchive& archive) {
                 save(archive, LayoutValue::designUnits(nan));
               }).hasValue());
  // One infinite side among three valid ones is enough to fail the whole margin.
  EXPECT_FALSE(types::writeJsonObject([&](cereal::JSONOutputArchive& archive) {
                 save(archive, Margin{0, std::numeric_limits<float>::infinity(), 0, 0});
               }).hasValue());
  // The ignored number of an automatic length is written as 0.
  LayoutValue readBack = LayoutValue::designUnits(1);
  ASSERT_TRUE(read(write(LayoutValue{LayoutUnit::Auto, nan}), readBack).hasValue());
  // Unit and number are checked apart, because comparing two automatic lengths would ignore the
  // number.
  EXPECT_EQ(readBack.unit, LayoutUnit::Auto);
  EXPECT_EQ(readBack.value, 0.0f);
}

TEST(LayoutReflection, NamesMembersAndEnumerators) {
  registerLayoutReflection();
  registerLayoutReflection();  // a second engine updates in place
  const auto position = reflection::MetaType::fromName("qor/layout/Position");
  ASSERT_TRUE(position);
  EXPECT_EQ(position, reflection::MetaType::fromType<Position>());
  std::vector<std::string> names;
  for (const auto& member : position.getMembers()) names.push_back(reflection::MetaType::getMemberName(member));
  // The comparison includes the order in which the members are listed.
  EXPECT_EQ(names, (std::vector<std::string>{"left", "top", "right", "bottom", "type"}));
  const auto twin = position.getByRefMember(ecs::hashName("left"));
  ASSERT_TRUE(twin);
  EXPECT_TRUE(twin.isReference());
  EXPECT_TRUE(reflection::MetaType::fromName("qor/layout/Size"));
  EXPECT_TRUE(reflection::MetaType::fromName("qor/layout/LayoutValue"));
  EXPECT_TRUE(reflection::MetaType::fromName("qor/layout/LayoutUnit"));
  // Components carry the per-component functions ("has" here).
  EXPECT_TRUE(position.getFunction(0x6b223ac0u).hasValue());
}

}  // namespace
}  // namespace qor::layout
