/*
 * Checks the JSON forms of colours, strokes, shadows, gradients, fills, scopes, source sets and
 * small vectors. The tests pass values through toJson and fromJson, look at the text with
 * rapidjson, and compare what is read back. Documents of earlier versions are read over a prepared
 * value, which shows what a version sets and what it leaves alone. The last tests cover faulty
 * input: it must give an error result and leave the target unchanged. The helpers written and
 * readBack report a failure themselves, so a test can chain them.
 */
#include <gtest/gtest.h>

#include <cereal/archives/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/types/appearance.h"
#include "engine/types/color.h"
#include "engine/types/gradient.h"
#include "engine/types/json_forms.h"
#include "engine/types/scopes.h"

namespace qor::types {
namespace {

// A parse failure is recorded with EXPECT because ASSERT can only be used in a function that
// returns void. The caller carries on with the document it gets.
rapidjson::Document parse(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

// Names come in document order and repeated names stay repeated, so comparing the list checks
// order and count as well as presence. The value must be an object.
std::vector<std::string> memberNames(const rapidjson::Value& object) {
  std::vector<std::string> names;
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) names.emplace_back(it->name.GetString());
  return names;
}

// Spaces and line breaks inside strings go too, so the result is good for searching numbers and
// keys but is no longer the same document.
std::string withoutSpace(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

template <typename T>
std::string written(const T& value) {
  // The result is checked before value() is touched, and the full error message goes into the test
  // log. A failed write yields an empty string.
  auto text = toJson(value);
  EXPECT_TRUE(text.hasValue()) << (text.hasValue() ? "" : text.error().getFullMessage());
  return text.hasValue() ? text.value() : std::string();
}

// The error of reading `json` as a T, or success.
template <typename T>
Result<void> readAs(const std::string& json) {
  // The value itself is dropped. This gives readers of different types one signature, so the
  // tables below can hold them as plain function pointers.
  auto value = fromJson<T>(json);
  if (value.hasValue()) return {};
  return std::move(value).error();
}

// `text` with its top-level "version" replaced.
std::string withVersion(const std::string& text, int version) {
  rapidjson::Document document = parse(text);
  // Only the number changes. Members that the given version did not have yet stay in the text,
  // which lets a test show that they are ignored. The member must already exist.
  document["version"].SetInt(version);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  return buffer.GetString();
}

template <typename T>
T readBack(const std::string& text, T initial = T{}) {
  // The document is read over initial. Fields that its version does not carry keep the value from
  // there, so the tests on old versions pass a prepared value and the round trips use a default
  // one.
  auto value = fromJson<T>(text, std::move(initial));
  EXPECT_TRUE(value.hasValue()) << text << "\n" << (value.hasValue() ? "" : value.error().getFullMessage());
  return value.hasValue() ? value.value() : T{};
}

// ---------------------------------------------------------------------------
// Written forms

TEST(JsonFormsTest, DefaultColourWritesMembersInOrder) {
  const std::string text = written(Color{});
  const auto document = parse(text);
  EXPECT_EQ(memberNames(document),
            (std::vector<std::string>{"version", "colorSpace", "tint", "externalReference", "components"}));
  EXPECT_EQ(document["version"].GetInt(), 5);
  EXPECT_EQ(document["colorSpace"].GetInt(), 0);
  // GetString gives a char pointer. Comparing with a std::string compares the characters, where
  // two pointers would be compared by address.
  EXPECT_EQ(document["externalReference"].GetString(), std::string());
  EXPECT_EQ(memberNames(document["components"]), (std::vector<std::string>{"version", "x", "y", "z", "w"}));
  EXPECT_EQ(document["components"]["version"].GetInt(), 1);
  // Floats are written as doubles with a decimal point.
  EXPECT_NE(withoutSpace(text).find("\"tint\":1.0,"), std::string::npos) << text;
  EXPECT_NE(withoutSpace(text).find("\"x\":0.0,"), std::string::npos) << text;
}

TEST(JsonFormsTest, FloatsAreWidenedToTheirExactDouble) {
  const std::string text = withoutSpace(written(makeSRGBColor(0.1f, 0.5f, 1.0f, 0.0f)));
  // 0.1 has no exact binary form: the nearest float, widened to double, prints as
  // 0.10000000149011612. The values 0.5 and 1 are exact and stay short.
  EXPECT_NE(text.find("\"x\":0.10000000149011612"), std::string::npos) << text;
  EXPECT_NE(text.find("\"y\":0.5,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"z\":1.0,"), std::string::npos) << text;
}

TEST(JsonFormsTest, SpotColourWritesNameInPlaceOfComponents) {
  Color spot;
  spot.colorSpace = ColorSpace::SpotColor;
  spot.spotColorName = "N";
  spot.tint = 0.5f;
  // These numbers have no place in a spot colour's form. The list of member names below shows that
  // no "components" member is written for them.
  spot.components = {9, 9, 9, 9};
  const auto document = parse(written(spot));
  EXPECT_EQ(memberNames(document),
            (std::vector<std::string>{"version", "colorSpace", "tint", "externalReference", "spotColorName"}));
  const Color back = readBack<Color>(written(spot));
  EXPECT_EQ(back.colorSpace, ColorSpace::SpotColor);
  EXPECT_EQ(back.spotColorName, "N");
  EXPECT_EQ(back.tint, 0.5f);
}

// A colour read over another keeps none of the other's fields that its own
// space does not use: a spot colour no components, an sRGB or CMYK colour
// no spot colour name (a setting is read over the value it had).
TEST(JsonFormsTest, ColourReadOverAnotherKeepsNoneOfItsUnusedFields) {
  Color spot;
  spot.colorSpace = ColorSpace::SpotColor;
  spot.spotColorName = "Gold";
  spot.components = {0.5f, 0.5f, 0.5f, 0.5f};
  // Built through the sRGB helper and then relabelled, so its components are (0, 1, 0, 0) in the
  // CMYK space.
  Color cmyk = makeSRGBColor(0, 1, 0, 0);
  cmyk.colorSpace = ColorSpace::CMYK;
  for (const Color& stored : {makeSRGBColor(1, 0, 0, 1), cmyk}) {
    const Color back = readBack<Color>(written(stored), spot);
    EXPECT_EQ(back, stored);
    EXPECT_EQ(back.spotColorName, "");
  }
  Color named = spot;
  // The form of a spot colour carries no components, so the value can only read back equal if its
  // own are the default ones. Reading over opaque white then shows that the old components are
  // reset.
  named.components = {};
  named.spotColorName = "Silver";
  const Color back = readBack<Color>(written(named), makeSRGBColor(1, 1, 1, 1));
  EXPECT_EQ(back, named);
  EXPECT_EQ(back.components, Color{}.components);
}

TEST(JsonFormsTest, StrokeWritesMembersInOrder) {
  Stroke stroke;
  stroke.dashArray = {1.0f, 2.0f};
  const auto document = parse(written(stroke));
  EXPECT_EQ(memberNames(document),
            (std::vector<std::string>{"version", "color", "width", "style", "position", "cornerGeometry", "enabled",
                                      "cap", "dashArray", "dashOffset", "startCap", "endCap", "dashStartCap",
                                      "dashEndCap"}));
  EXPECT_EQ(document["version"].GetInt(), 4);
  ASSERT_TRUE(document["dashArray"].IsArray());
  EXPECT_EQ(document["dashArray"].Size(), 2u);
  // An empty dash array is still written as an array and not left out. The reader of version 4 can
  // therefore expect the member.
  EXPECT_TRUE(parse(written(Stroke{}))["dashArray"].IsArray());
}

TEST(JsonFormsTest, ScopesWriteLegacyCompoundsAsFalseAndNeverTheAddFlag) {
  Scopes all;
  // The groups are set from lists in field order, so that every written flag should come out true.
  // A flag that came out false would mean a writer took the wrong field.
  all.text = {true, true};
  all.fill = {true, true};
  all.stroke.change = all.shape.change = true;
  all.layer = {true, true, true, true, true, true, true, true, true};
  all.appearance = {true, true, true, true, true, true};
  all.lifecycle = {true, true};
  all.editor = {true, true, true, true, true, true};
  const auto document = parse(written(all));
  const auto names = memberNames(document);
  // One version, 28 current flags, three legacy compounds (design/style, content/replace,
  // design/arrange) and four design/arrange/ members for single operations make 36.
  ASSERT_EQ(names.size(), 1u + 28u + 3u + 4u);
  // The flags stand directly after the version, at positions 1 to 28, and the legacy members
  // follow. The loop over those positions below relies on this order.
  EXPECT_EQ(names[1], "text/edit");
  EXPECT_EQ(names[28], "editor/zoom");
  EXPECT_EQ(std::count(names.begin(), names.end(), "editor/add"), 0);
  EXPECT_EQ(document["version"].GetInt(), 5);
  EXPECT_FALSE(document["design/style"].GetBool());
  EXPECT_FALSE(document["content/replace"].GetBool());
  EXPECT_FALSE(document["design/arrange"].GetBool());
  // Unlike the compound, the single arrange members carry the real layer flags, here flip.
  EXPECT_TRUE(document["design/arrange/flip"].GetBool());
  for (std::size_t i = 1; i <= 28; ++i) EXPECT_TRUE(document[names[i].c_str()].GetBool()) << names[i];

  Scopes onlyAdd;
  onlyAdd.editor.add = true;
  onlyAdd.layer.rotate = true;
  const auto back = readBack<Scopes>(written(onlyAdd));
  EXPECT_FALSE(back.editor.add);  // neither written nor read
  EXPECT_TRUE(back.layer.rotate);
  EXPECT_EQ(back.version, 5);
  // Since the add flag is not in the text, reading over a value that has it set leaves it set,
  // where reading over a default value gives false.
  EXPECT_TRUE(readBack<Scopes>(written(onlyAdd), onlyAdd).editor.add);
}

// ---------------------------------------------------------------------------
// Round trips

TEST(JsonFormsTest, ValuesReadBackEqual) {
  // The values are chosen to differ between neighbouring fields, for example 0.1 to 0.4, so that
  // two swapped members would break the equality.
  Color cmyk;
  cmyk.colorSpace = ColorSpace::CMYK;
  cmyk.components = {0.1f, 0.2f, 0.3f, 0.4f};
  cmyk.tint = 0.25f;
  cmyk.externalReference = "ext://ink";
  EXPECT_EQ(readBack<Color>(written(cmyk)), cmyk);

  Stroke stroke;
  stroke.enabled = true;
  stroke.color = makeSRGBColor(0.3f, 0.2f, 0.1f, 1.0f);
  stroke.width = 2.5f;
  stroke.style = StrokeStyle::LongDashed;
  stroke.position = StrokePosition::Outer;
  stroke.cornerGeometry = StrokeCornerGeometry::Round;
  stroke.startCap = StrokeCap::Round;
  stroke.endCap = StrokeCap::Square;
  // The five caps are not all alike, so a reader that copied one cap to the others, as it does for
  // older versions, would be caught.
  stroke.cap = StrokeCap::Square;
  stroke.dashStartCap = StrokeCap::Butt;
  stroke.dashEndCap = StrokeCap::Round;
  stroke.dashArray = {1.5f, 0.25f, 3.0f};
  stroke.dashOffset = -0.75f;
  EXPECT_EQ(readBack<Stroke>(written(stroke)), stroke);

  DropShadow shadow;
  shadow.enabled = true;
  shadow.clip = true;
  shadow.xBlurRadius = 7.0f;
  shadow.color.externalReference = "r";
  EXPECT_EQ(readBack<DropShadow>(written(shadow)), shadow);

  GradientBase gradient;
  // The default list has stops at 0 and 1, so this makes three and the round trip covers a list
  // longer than the one the reader starts from.
  gradient.addStops(makeSRGBColor(1, 0, 0, 1), 0.3f);
  EXPECT_EQ(readBack<GradientBase>(written(gradient)), gradient);

  Scopes scopes;
  scopes.text.character = true;
  scopes.fill.changeType = true;
  scopes.appearance.animation = true;
  scopes.editor.managePages = true;
  // Reading stores the document's version in the value, so equality needs the version that is
  // written, 5.
  scopes.version = 5;
  EXPECT_EQ(readBack<Scopes>(written(scopes)), scopes);

  EXPECT_EQ(readBack<Size2>(written(Size2{3.5f, -2.0f})), (Size2{3.5f, -2.0f}));
  EXPECT_EQ(readBack<Point2>(written(Point2{1.25f, 8.0f})), (Point2{1.25f, 8.0f}));
  EXPECT_EQ(readBack<RGBColor>(written(RGBColor{0.1f, 0.2f, 0.3f})), (RGBColor{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(readBack<CMYKColor>(written(CMYKColor{0.1f, 0.2f, 0.3f, 0.4f})), (CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(readBack<glm::vec2>(written(glm::vec2(1.0f, -1.0f))), glm::vec2(1.0f, -1.0f));
  EXPECT_EQ(readBack<glm::vec3>(written(glm::vec3(1.0f, 2.0f, 3.0f))), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(memberNames(parse(written(glm::vec3(1.0f, 2.0f, 3.0f)))),
            (std::vector<std::string>{"version", "x", "y", "z"}));
  EXPECT_EQ(memberNames(parse(written(CMYKColor{}))), (std::vector<std::string>{"version", "c", "m", "y", "k"}));

  const SourceSet sources = {Source{"https://a/1.jpg", 100, 50}, Source{"https://a/2.jpg", 400, 200}};
  // A source set has no surrounding object and no version: the array is the whole document.
  EXPECT_TRUE(parse(written(sources)).IsArray());
  EXPECT_EQ(readBack<SourceSet>(written(sources)), sources);
}

TEST(JsonFormsTest, NestsInsideTheDocumentArchive) {
  // The document writer stores members by name inside its own objects.
  DropShadow shadow;
  shadow.enabled = true;
  SourceSet sources = {Source{"u", 10, 20}};
  std::ostringstream out;
  {
    // The archive finishes the document when it is destroyed, so out.str() is only complete after
    // this scope.
    cereal::JSONOutputArchive archive(out);
    archive(cereal::make_nvp("shadow", shadow), cereal::make_nvp("sources", sources));
  }
  const auto document = parse(out.str());
  EXPECT_EQ(memberNames(document["shadow"]["color"]).front(), "version");
  EXPECT_TRUE(document["sources"].IsArray());

  DropShadow shadowBack;
  SourceSet sourcesBack;
  std::istringstream in(out.str());
  {
    cereal::JSONInputArchive archive(in);
    // The members are asked for in the opposite order to the one they were written in. The archive
    // finds them by name, so the order must not matter.
    archive(cereal::make_nvp("sources", sourcesBack), cereal::make_nvp("shadow", shadowBack));
  }
  EXPECT_EQ(shadowBack, shadow);
  EXPECT_EQ(sourcesBack, sources);
}

// ---------------------------------------------------------------------------
// Older documents

TEST(JsonFormsTest, OldColourVersions) {
  // Version 2 holds the components as a plain array read by position; from version 3 on they are
  // an object with x, y, z and w.
  const Color red = readBack<Color>(R"({"version": 2, "colorSpace": 0, "components": [1, 0, 0, 1]})");
  EXPECT_EQ(red, makeSRGBColor(1, 0, 0, 1));

  const Color v3 = readBack<Color>(
      R"({"version": 3, "colorSpace": 1, "components": {"version": 1, "x": 0.5, "y": 0, "z": 0, "w": 0.25}})");
  EXPECT_EQ(v3.colorSpace, ColorSpace::CMYK);
  EXPECT_EQ(v3.components, (math::Vec4<float>{0.5f, 0, 0, 0.25f}));

  Color before;
  before.externalReference = "kept";
  // Version 3 gives a spot colour's tint in the member "a", so 0.75 there becomes the tint. It has
  // no external reference, and the one from the prepared value stays.
  const Color spot3 = readBack<Color>(R"({"version": 3, "colorSpace": 2, "spotColorName": "S", "a": 0.75})", before);
  EXPECT_EQ(spot3.spotColorName, "S");
  EXPECT_EQ(spot3.tint, 0.75f);
  EXPECT_EQ(spot3.externalReference, "kept");

  // Version 4 has a tint of its own. An external reference in such a document is not read, even
  // though the member is present, so "kept" survives.
  const Color spot4 = readBack<Color>(
      R"({"version": 4, "colorSpace": 2, "spotColorName": "S", "tint": 0.5, "externalReference": "ignored"})", before);
  EXPECT_EQ(spot4.tint, 0.5f);
  EXPECT_EQ(spot4.externalReference, "kept");
}

// Builds a stroke document with a fixed width of 4 and the given version and style. The extra text
// goes in just before the closing brace, so it must begin with a comma.
std::string strokeJson(int version, int style, const std::string& extra = "") {
  return "{\"version\": " + std::to_string(version) +
         R"(, "color": {"version": 5, "colorSpace": 0, "tint": 1, "externalReference": "",
             "components": {"version": 1, "x": 0, "y": 0, "z": 0, "w": 1}},
             "width": 4, "style": )" +
         std::to_string(style) + R"(, "position": 0, "cornerGeometry": 1, "enabled": true)" + extra + "}";
}

TEST(JsonFormsTest, OldStrokeVersions) {
  struct Case {
    const char* name;
    std::string json;
    StrokeCap cap, startCap, endCap, dashStartCap, dashEndCap;
    std::vector<float> dashArray;
  };
  const auto R = StrokeCap::Round;
  const auto B = StrokeCap::Butt;
  const auto S = StrokeCap::Square;
  // An empty or absent dash array is filled from the style, scaled by the width of 4: style 0
  // gives {8, 8}, twice the width each, style 1 gives {4, 12}, and style 3 gives {16, 16}. Style 5
  // has no pattern. An array with entries is kept as it is, as {1, 2} in the version 3 row.
  // Version 1 also derives the caps from the style: round for styles 1 and 2, butt for 0 and 5.
  const Case cases[] = {
      {"v1 dashed round", strokeJson(1, 1), R, R, R, R, R, {4.0f, 12.0f}},
      {"v1 dotted", strokeJson(1, 2), R, R, R, R, R, {0.0f, 8.0f}},
      {"v1 dashed", strokeJson(1, 0), B, B, B, B, B, {8.0f, 8.0f}},
      {"v1 solid", strokeJson(1, 5), B, B, B, B, B, {}},
      {"v2 caps follow cap", strokeJson(2, 5, R"(, "cap": 2, "dashArray": [], "dashOffset": 0)"), S, S, S, S, S, {}},
      {"v2 long dashed without pattern", strokeJson(2, 3, R"(, "cap": 0, "dashArray": [], "dashOffset": 1)"), B, B,
       B, B, B, {16.0f, 16.0f}},
      {"v3 dash caps follow start and end",
       strokeJson(3, 0, R"(, "cap": 0, "dashArray": [1, 2], "dashOffset": 0, "startCap": 1, "endCap": 2)"), B, R, S, R,
       S, {1.0f, 2.0f}},
      {"v4 reads every cap",
       strokeJson(4, 4,
                  R"(, "cap": 1, "dashArray": [], "dashOffset": 0, "startCap": 2, "endCap": 0,
                      "dashStartCap": 1, "dashEndCap": 2)"),
       R, S, B, R, S, {12.0f, 20.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stroke before;
    // A leftover 99 would show if the reader kept the old pattern when the document has none. The
    // solid rows must end with an empty array despite it.
    before.dashArray = {99.0f};
    before.dashOffset = 5.0f;
    const Stroke stroke = readBack<Stroke>(c.json, before);
    EXPECT_EQ(stroke.cap, c.cap);
    EXPECT_EQ(stroke.startCap, c.startCap);
    EXPECT_EQ(stroke.endCap, c.endCap);
    EXPECT_EQ(stroke.dashStartCap, c.dashStartCap);
    EXPECT_EQ(stroke.dashEndCap, c.dashEndCap);
    EXPECT_EQ(stroke.dashArray, c.dashArray);
    EXPECT_TRUE(stroke.enabled);
    EXPECT_EQ(stroke.width, 4.0f);
  }
  // Version 1 carries no dash offset, so over a default stroke the result is 0.
  EXPECT_EQ(readBack<Stroke>(strokeJson(1, 1)).dashOffset, 0.0f);
}

// Each flag of a scope set as written is read into its own field, whether
// the members stand in the written order or in the reverse one, and a flag
// of the wrong kind fails alike in both orders.
TEST(JsonFormsTest, ScopeFlagsReadInAnyOrder) {
  const std::string plain = written(Scopes{});
  const std::vector<std::string> names = memberNames(parse(plain));
  const auto serialised = [](const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString());
  };
  // Turns the member order around. Names and values are copied with the new document's allocator,
  // because the source document is destroyed when the lambda returns.
  const auto reversed = [&](const std::string& text) {
    rapidjson::Document document = parse(text);
    rapidjson::Document back;
    back.SetObject();
    for (auto it = document.MemberEnd(); it != document.MemberBegin();) {
      // MemberEnd points behind the last member, so the iterator steps back before it is used, and
      // the loop ends once the first member has been copied.
      --it;
      back.AddMember(rapidjson::Value(it->name, back.GetAllocator()), rapidjson::Value(it->value, back.GetAllocator()),
                     back.GetAllocator());
    }
    return serialised(back);
  };
  int flags = 0;
  for (const std::string& name : names) {
    // Leaves out the version and the legacy members, which are not flags with a field of their
    // own.
    if (name == "version" || name.starts_with("design/") || name == "content/replace") continue;
    ++flags;
    rapidjson::Document document = parse(plain);
    // Only the flag's own member is changed. For layer/move, the mirror design/arrange/move still
    // says false in this text, so the true value has to come from layer/move itself.
    document[name.c_str()].SetBool(true);
    const std::string text = serialised(document);
    const Scopes inOrder = readBack<Scopes>(text);
    // Written again, the set holds that flag alone (and its legacy mirror).
    const rapidjson::Document again = parse(written(inOrder));
    for (const std::string& other : names) {
      if (other == "version" || other.starts_with("design/") || other == "content/replace") continue;
      // All other flags must stay false. This catches two names that lead to the same field, or a
      // name that leads to a neighbour's field.
      EXPECT_EQ(again[other.c_str()].GetBool(), other == name) << name << " " << other;
    }
    EXPECT_EQ(readBack<Scopes>(reversed(text)), inOrder) << name;

    // An integer 1 is not accepted as true. With this single wrong member in the text, both orders
    // must name the same one in their message.
    document[name.c_str()].SetInt(1);
    const std::string wrong = serialised(document);
    const Result<void> inOrderError = readAs<Scopes>(wrong);
    const Result<void> reversedError = readAs<Scopes>(reversed(wrong));
    ASSERT_FALSE(inOrderError.hasValue()) << name;
    ASSERT_FALSE(reversedError.hasValue()) << name;
    EXPECT_EQ(inOrderError.error().getFullMessage(), reversedError.error().getFullMessage()) << name;
  }
  // Guards the filter above: if it skipped too much, the loop would pass while checking little.
  EXPECT_EQ(flags, 28);
}

TEST(JsonFormsTest, OldScopeVersions) {
  Scopes before;
  before.text.edit = true;  // not carried by versions 1 and 2
  before.editor.add = true;
  // The members that versions 1 and 2 have in common. The fragment neither starts nor ends with a
  // comma, so the text before it must end with one and the closing brace can follow directly.
  const std::string always =
      R"("lifecycle/destroy": true, "lifecycle/duplicate": false, "editor/inspect": true, "editor/present": false,
         "editor/managePages": false, "editor/select": true, "editor/zoom": false)";

  const Scopes v1 = readBack<Scopes>(R"({"version": 1, "design/arrange": true, )" + always + "}", before);
  // Starting from the prepared value means that whatever version 1 does not carry, such as
  // text.edit and editor.add, is expected unchanged.
  Scopes expected1 = before;
  expected1.version = 1;
  // Version 1 knows only the compound, so one "design/arrange": true spreads over move, resize,
  // rotate and flip.
  expected1.layer.move = expected1.layer.resize = expected1.layer.rotate = expected1.layer.flip = true;
  expected1.lifecycle.destroy = true;
  expected1.editor.inspect = expected1.editor.select = true;
  EXPECT_EQ(v1, expected1);

  const Scopes v2 = readBack<Scopes>(R"({"version": 2, "design/style": true, "content/replace": false,
      "design/arrange/move": false, "design/arrange/resize": true, "design/arrange/rotate": false,
      "design/arrange/flip": false, )" + always + "}",
                                     before);
  // Both documents end with the same lifecycle and editor members, so the expectation for version
  // 2 builds on the one for version 1.
  Scopes expected2 = expected1;
  expected2.version = 2;
  expected2.legacyDesignStyle = true;
  // "design/style" spreads over the character, fill and stroke changes, the five later layer flags
  // and the appearance group. It does not reach fill.changeType or shape.change.
  expected2.text.character = expected2.fill.change = expected2.stroke.change = true;
  // The first four are move, resize, rotate and flip. Version 2 gives them one by one, and only
  // resize is true, so the four set by version 1's compound are replaced.
  expected2.layer = {false, true, false, false, true, true, true, true, true};
  expected2.appearance = {true, true, true, true, true, true};
  EXPECT_EQ(v2, expected2);
  EXPECT_FALSE(v2.fill.changeType);
  EXPECT_FALSE(v2.shape.change);

  // The opposite choice of compounds: "content/replace" alone turns on text.edit, fill.change and
  // layer.crop. Text.character belongs to "design/style" and stays off.
  const Scopes v2Replace = readBack<Scopes>(R"({"version": 2, "design/style": false, "content/replace": true,
      "design/arrange/move": false, "design/arrange/resize": false, "design/arrange/rotate": false,
      "design/arrange/flip": false, )" + always + "}");
  EXPECT_TRUE(v2Replace.legacyContentReplace);
  EXPECT_TRUE(v2Replace.text.edit);
  EXPECT_TRUE(v2Replace.fill.change);
  EXPECT_TRUE(v2Replace.layer.crop);
  EXPECT_FALSE(v2Replace.text.character);

  // Version 3 carries neither "fill/changeType" nor "appearance/animation".
  Scopes all;
  all.layer.move = true;
  all.fill.changeType = true;
  all.appearance.animation = true;
  // The text holds every current member and only claims to be version 3, so the two newer flags
  // are present as true and must still be ignored.
  const std::string v3 = withVersion(written(all), 3);
  const Scopes back3 = readBack<Scopes>(v3);
  EXPECT_EQ(back3.version, 3);
  EXPECT_TRUE(back3.layer.move);
  EXPECT_FALSE(back3.fill.changeType);
  EXPECT_FALSE(back3.appearance.animation);
}

TEST(JsonFormsTest, SourceSetDropsSourcesOfEqualWidth) {
  const SourceSet set = readBack<SourceSet>(
      R"([{"uri": "a", "width": 100, "height": 1}, {"uri": "b", "width": 100, "height": 2},
          {"uri": "c", "width": 50, "height": 3}])");
  // The set is ordered by width, so "c" with 50 comes first. Of the two sources of width 100 the
  // one met first, "a", is kept and "b" is dropped.
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.begin()->uri, "c");
  EXPECT_EQ(std::next(set.begin())->uri, "a");
}

// The gradient part shared by the legacy fills below: one stop at 0.25 in opaque red. A stop is
// stored as a pair, with its position in "first" and its colour in "second".
const char* const kStops =
    R"({"version": 1, "colorStops": [{"first": 0.25, "second": {"version": 5, "colorSpace": 0, "tint": 1,
        "externalReference": "", "components": {"version": 1, "x": 1, "y": 0, "z": 0, "w": 1}}}]})";

TEST(JsonFormsTest, LegacyFillValueAlternatives) {
  // The index selects the alternative: 1 linear, 2 radial, 3 conical. The member that holds the
  // stops is called "whatever", "stops" and "s" in the three documents, so the reader must not
  // depend on its name.
  const FillValue radial = readBack<FillValue>(std::string(R"({"version": 1, "type": 2, "data": {"index": 2, "data": {
      "whatever": )") + kStops + R"(, "centerPoint": {"version": 1, "x": 0.5, "y": 0.25}, "radius": 3}}})");
  EXPECT_EQ(radial.type, FillValue::FillType::RadialGradient);
  const auto* gradient = std::get_if<RadialGradient>(&radial.data);
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->centerPoint, glm::vec2(0.5f, 0.25f));
  EXPECT_EQ(gradient->radius, 3.0f);
  ASSERT_EQ(gradient->colorStops.size(), 1u);
  EXPECT_EQ(gradient->colorStops[0], (GradientColorStop{0.25f, makeSRGBColor(1, 0, 0, 1)}));

  const Fill linear = readBack<Fill>(std::string(R"({"version": 0, "enabled": true, "value": {"version": 1,
      "type": 1, "data": {"index": 1, "data": {"stops": )") + kStops +
                                     R"(, "startPoint": {"version": 1, "x": 1, "y": 2},
      "endPoint": {"version": 1, "x": 3, "y": 4}}}}})");
  EXPECT_TRUE(linear.enabled);
  const auto* line = std::get_if<LinearGradient>(&linear.value.data);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->endPoint, glm::vec2(3, 4));

  const FillValue conical = readBack<FillValue>(std::string(R"({"version": 1, "type": 3, "data": {"index": 3,
      "data": {"s": )") + kStops + R"(, "centerPoint": {"version": 1, "x": 0.5, "y": 0.5}}}})");
  ASSERT_TRUE(conical.getConicalGradient().has_value());
  EXPECT_EQ(conical.getConicalGradient()->centerPoint, glm::vec2(0.5f, 0.5f));

  FillValue before;
  before.data = makeSRGBColor(0, 1, 0, 1);
  // Index 7 selects no known alternative. This is not an error: the fill read before stays as it
  // was.
  const FillValue unknown = readBack<FillValue>(R"({"version": 1, "type": 0, "data": {"index": 7, "data": {}}})", before);
  EXPECT_EQ(unknown, before);
}

// ---------------------------------------------------------------------------
// Faulty values and documents

TEST(JsonFormsTest, NonFiniteNumbersAreNotWritten) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Color color;
  color.tint = nan;
  Stroke stroke;
  // The array has one good entry before the bad one, so the check has to look at every entry and
  // not just at the first.
  stroke.dashArray = {1.0f, inf};
  DropShadow shadow;
  // The bad number sits two objects deep, in the shadow's colour and there in its components. The
  // error names the innermost member, "y".
  shadow.color.components.y = -inf;
  GradientBase gradient;
  gradient.colorStops[1].stop = nan;

  const std::vector<std::pair<const char*, Result<std::string>>> results = [&] {
    std::vector<std::pair<const char*, Result<std::string>>> all;
    all.emplace_back("tint", toJson(color));
    // Elements of the dash array have no name, so the error carries the name of the array.
    all.emplace_back("dashArray", toJson(stroke));
    all.emplace_back("y", toJson(shadow));
    all.emplace_back("first", toJson(gradient));
    all.emplace_back("height", toJson(Size2{1.0f, inf}));
    return all;
  }();
  for (const auto& [member, result] : results) {
    SCOPED_TRACE(member);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().id(), "BLOCK.VALUE_NOT_FINITE");
    // The name is read from the error's parameters, not searched for in the message, so a change
    // of wording does not affect this check.
    const auto& params = result.error().entries()[0].info.params;
    EXPECT_EQ(std::get<std::string>(params.at("member")), member);
  }

  // Inside the document archive the form throws rather than write a broken
  // document.
  std::ostringstream out;
  // The document archive has no result to return, so the refusal travels as an exception.
  // catchJsonFormErrors turns it back into a result with the same id as toJson gives.
  const auto caught = catchJsonFormErrors([&] {
    cereal::JSONOutputArchive archive(out);
    archive(cereal::make_nvp("stroke", stroke));
  });
  ASSERT_FALSE(caught.hasValue());
  EXPECT_EQ(caught.error().id(), "BLOCK.VALUE_NOT_FINITE");
}

TEST(JsonFormsTest, MalformedDocumentsGiveErrors) {
  struct Case {
    const char* name;
    Result<void> (*read)(const std::string&);
    std::string json;
    std::string message;  // part of the error's message
  };
  // Version 65541 is 65536 + 5, so cutting it to 16 bits would give the valid version 5; it must
  // be refused instead. Version 5.0 is refused too, although its value is whole, because it is
  // written as a fraction. A source set has no member name, so its message uses "source set" in
  // that place.
  const Case cases[] = {
      {"missing member", readAs<Color>, R"({"version": 5, "colorSpace": 0, "components": {"version": 1, "x": 0,
         "y": 0, "z": 0, "w": 0}, "externalReference": ""})",
       "JSON Parsing failed - provided NVP (tint) not found"},
      {"string for a number", readAs<RGBColor>, R"({"version": 1, "r": 0, "g": "x", "b": 0})",
       "member (g) has the wrong type"},
      {"number for a string", readAs<Color>, R"({"version": 3, "colorSpace": 2, "spotColorName": 5, "a": 1})",
       "member (spotColorName) has the wrong type"},
      {"number for a boolean", readAs<Scopes>, R"({"version": 0, "lifecycle/destroy": 1})",
       "member (lifecycle/destroy) has the wrong type"},
      {"fractional version", readAs<Color>, R"({"version": 5.0, "colorSpace": 0})",
       "member (version) has the wrong type"},
      {"version beyond 16 bits", readAs<Color>, R"({"version": 65541, "colorSpace": 0})",
       "member (version) is out of range"},
      {"float out of range", readAs<RGBColor>, R"({"version": 1, "r": 1e300, "g": 0, "b": 0})",
       "member (r) is out of range"},
      {"negative width", readAs<Source>, R"({"uri": "u", "width": -1, "height": 0})",
       "member (width) has the wrong type"},
      {"short positional components", readAs<Color>, R"({"version": 2, "colorSpace": 0, "components": [1, 2]})",
       "No more objects in input"},
      {"array member is a number", readAs<GradientBase>, R"({"version": 1, "colorStops": 3})",
       "member (colorStops) has the wrong type"},
      {"array member is an object", readAs<GradientBase>, R"({"version": 1, "colorStops": {"a": 1}})",
       "member (colorStops) has the wrong type"},
      {"source set is an object", readAs<SourceSet>, R"({"uri": "u", "width": 1, "height": 1})",
       "member (source set) has the wrong type"},
      {"NaN literal", readAs<RGBColor>, R"({"version": 1, "r": NaN, "g": 0, "b": 0})", "JSON parse error"},
      {"truncated", readAs<RGBColor>, "{\"version\": 1,", "JSON parse error"},
      {"scalar document", readAs<RGBColor>, "42", "neither an object nor an array"},
      {"trailing garbage", readAs<RGBColor>, R"({"version": 1, "r": 0, "g": 0, "b": 0} x)", "JSON parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = c.read(c.json);
    ASSERT_FALSE(result.hasValue());
    // These failures share one id, so only the message tells them apart. The check looks for a
    // part of it.
    EXPECT_EQ(result.error().id(), "UTILS.STD_EXPECTED_STRING_ERROR");
    EXPECT_NE(result.error().getMessage().find(c.message), std::string::npos) << result.error().getMessage();
  }
}

// A number that names no value of a stroke's or a legacy fill's
// enumeration is kept as it is, and written back as it was read; a colour
// space must be one of the three, and a number must fit its enumeration.
TEST(JsonFormsTest, EnumerationNumbersThatNameNoValueAreKept) {
  // 4000000000 is above the largest signed 32-bit number but fits in 32 unsigned bits, so endCap
  // must keep it exactly.
  const auto stroke = fromJson<Stroke>(strokeJson(
      4, 77, R"(, "cap": 9, "dashArray": [], "dashOffset": 0, "startCap": 3, "endCap": 4000000000,
               "dashStartCap": 5, "dashEndCap": 6)"));
  ASSERT_TRUE(stroke.hasValue()) << stroke.error().getFullMessage();
  EXPECT_EQ(static_cast<std::uint32_t>(stroke.value().style), 77u);
  EXPECT_TRUE(stroke.value().dashArray.empty()) << "a style that names no value has no preset pattern";
  EXPECT_EQ(static_cast<std::uint32_t>(stroke.value().cap), 9u);
  EXPECT_EQ(static_cast<std::uint32_t>(stroke.value().endCap), 4000000000u);
  // The same rule in the version 1 layout, for the position and the corner geometry.
  const auto corner = fromJson<Stroke>(R"({"version": 1, "color": {"version": 2, "colorSpace": 0,
      "components": [0, 0, 0, 1]}, "width": 1, "style": 5, "position": 9, "cornerGeometry": 77, "enabled": true})");
  ASSERT_TRUE(corner.hasValue()) << corner.error().getFullMessage();
  EXPECT_EQ(static_cast<std::uint32_t>(corner.value().position), 9u);
  EXPECT_EQ(static_cast<std::uint32_t>(corner.value().cornerGeometry), 77u);
  for (const Stroke& read : {stroke.value(), corner.value()}) {
    // Writing must not replace an unknown number with a default, or a document would change merely
    // by being loaded and saved.
    auto again = fromJson<Stroke>(written(read));
    ASSERT_TRUE(again.hasValue());
    EXPECT_EQ(again.value(), read);
  }
  const auto fill = fromJson<FillValue>(R"({"version": 1, "type": 200, "data": {"index": 0, "data": {"version": 5,
      "colorSpace": 0, "tint": 1, "externalReference": "", "components": {"version": 1, "x": 1, "y": 0, "z": 0,
      "w": 1}}}})");
  ASSERT_TRUE(fill.hasValue()) << fill.error().getFullMessage();
  // The fill type is held to 8 bits: 200 fits and is kept, while 256 is refused in the table
  // below.
  EXPECT_EQ(static_cast<std::uint32_t>(fill.value().type), 200u);

  struct Case {
    const char* name;
    Result<void> (*read)(const std::string&);
    std::string json;
    const char* id;
  };
  // These numbers are refused for different reasons. Colour space 3 fits its type but names no
  // value, which has an id of its own. Values such as 256 for a fill type, 2^32 for a cap and the
  // negative numbers do not fit the type at all and give the general id.
  const Case refused[] = {
      {"colour space", readAs<Color>, R"({"version": 5, "colorSpace": 3, "tint": 1, "externalReference": ""})",
       "UTILS.ENUM_VALUE_INVALID"},
      {"negative colour space", readAs<Color>,
       R"({"version": 5, "colorSpace": -1, "tint": 1, "externalReference": ""})", "UTILS.STD_EXPECTED_STRING_ERROR"},
      {"fill type past 8 bits", readAs<FillValue>, R"({"version": 1, "type": 256, "data": {"index": 0, "data": {}}})",
       "UTILS.STD_EXPECTED_STRING_ERROR"},
      {"cap past 32 bits", readAs<Stroke>, strokeJson(4, 5, R"(, "cap": 4294967296, "dashArray": [], "dashOffset": 0)"),
       "UTILS.STD_EXPECTED_STRING_ERROR"},
      {"negative position", readAs<Stroke>, R"({"version": 1, "color": {"version": 2, "colorSpace": 0,
          "components": [0, 0, 0, 1]}, "width": 1, "style": 5, "position": -1, "cornerGeometry": 0, "enabled": true})",
       "UTILS.STD_EXPECTED_STRING_ERROR"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto result = c.read(c.json);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().id(), c.id) << result.error().getFullMessage();
  }
  const auto color = fromJson<Color>(R"({"version": 5, "colorSpace": 3, "tint": 1, "externalReference": ""})");
  ASSERT_FALSE(color.hasValue());
  // The error for a bad colour space names the member, and its message lists the accepted values,
  // so a user can correct the document.
  EXPECT_EQ(std::get<std::string>(color.error().entries()[0].info.params.at("member")), "colorSpace");
  EXPECT_NE(color.error().getMessage().find("2 (SpotColor)"), std::string::npos) << color.error().getMessage();
}

TEST(JsonFormsTest, FailedReadLeavesTheTargetUntouched) {
  Stroke stroke;
  stroke.width = 9.0f;
  stroke.color = makeSRGBColor(0, 0, 1, 1);
  const Stroke before = stroke;
  // Colour and width read fine, the style does not.
  const std::string json = R"({"version": 4, "color": {"version": 5, "colorSpace": 0, "tint": 0.5,
      "externalReference": "", "components": {"version": 1, "x": 1, "y": 1, "z": 1, "w": 1}},
      "width": 1, "style": "Solid", "position": 0, "cornerGeometry": 0, "enabled": false})";
  // The value is loaded into directly, without fromJson, because fromJson returns a new value and
  // would not show what happened to the target.
  const auto result = readJsonObject(json, [&](cereal::JSONInputArchive& archive) { load(archive, stroke); });
  ASSERT_FALSE(result.hasValue());
  // The document's colour and its width of 1 had been read before "Solid" failed as a style.
  // Neither may show, so the width is still 9.
  EXPECT_EQ(stroke, before);

  // The same inside a nested member: the shadow's colour fails half way.
  DropShadow shadow;
  const DropShadow shadowBefore = shadow;
  // Before the failure at z, the enabled flag, the colour's tint and the components x and y have
  // been read. None of them may reach the shadow.
  const std::string shadowJson = R"({"version": 1, "enabled": true, "color": {"version": 5, "colorSpace": 0,
      "tint": 0.5, "externalReference": "x", "components": {"version": 1, "x": 1, "y": 1, "z": true, "w": 1}},
      "xOffset": 0, "yOffset": 0, "xBlurRadius": 0, "yBlurRadius": 0, "clip": true})";
  const auto shadowResult =
      readJsonObject(shadowJson, [&](cereal::JSONInputArchive& archive) { load(archive, shadow); });
  ASSERT_FALSE(shadowResult.hasValue());
  EXPECT_NE(shadowResult.error().getMessage().find("member (z) has the wrong type"), std::string::npos);
  EXPECT_EQ(shadow, shadowBefore);

  // And for the gradient stops, which resize the list while reading.
  GradientBase gradient;
  const GradientBase gradientBefore = gradient;
  // The first stop reads completely and the second fails on its position, with a third still to
  // come. The target must keep its two default stops, with neither a new length nor a new first
  // stop.
  const auto gradientResult = readJsonObject(
      R"({"version": 1, "colorStops": [{"first": 0.5, "second": {"version": 2, "colorSpace": 0,
          "components": [1, 1, 1, 1]}}, {"first": "x"}, {"first": 1}]})",
      [&](cereal::JSONInputArchive& archive) { load(archive, gradient); });
  ASSERT_FALSE(gradientResult.hasValue());
  EXPECT_EQ(gradient, gradientBefore);
}

TEST(JsonFormsTest, DeepNestingIsAnErrorNotACrash) {
  // At this depth a parser that calls itself once per level would run out of stack and end the
  // whole test program, so reaching the checks is already part of the result.
  constexpr std::size_t depth = 200000;
  std::string arrays(depth, '[');
  arrays.append(depth, ']');
  // The outermost value is an array, which is not the object a colour needs, so an error is
  // expected whatever the parser makes of the depth.
  const auto fromArrays = fromJson<Color>(arrays);
  EXPECT_FALSE(fromArrays.hasValue());

  std::string objects;
  for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
  objects += "1";
  objects.append(depth, '}');
  const auto fromObjects = fromJson<Color>(objects);
  ASSERT_FALSE(fromObjects.hasValue());
  // The complaint is about the missing version member, so the deep document was parsed to its end
  // and the colour reader did look at it.
  EXPECT_NE(fromObjects.error().getMessage().find("provided NVP (version) not found"), std::string::npos);

  // Deep nesting inside a member that the form reads positionally.
  const auto positional = fromJson<Color>(R"({"version": 2, "colorSpace": 0, "components": )" + arrays + "}");
  // Here the version and colour space are valid, so the reader goes into the components by
  // position and meets an array where a number belongs. That must end in an error as well.
  EXPECT_FALSE(positional.hasValue());
}

}  // namespace
}  // namespace qor::types
