/*
 * Checks the functions that read and write single JSON members through the archive types In and
 * Out. The reading side runs a table of small documents and matches the text of the failure, if
 * there is one. The writing side covers non-finite numbers, then compares the member writers with
 * the archive's own name-value pairs on random trees. That comparison depends on both runs drawing
 * the same random numbers in the same order.
 */
#include <gtest/gtest.h>

#include <cereal/archives/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::types {
namespace {

namespace jf = jsonfields;

// The values are 0, 1 and 2. readEnum gets the last one, C, as its upper bound, so 2 is accepted
// and 3 refused.
enum class Three : std::uint8_t { A, B, C };

// Reads `text` through `read`; returns "" on success, else the failure: the
// engine error's id and message for a JsonFormError, the text of any other
// exception.
std::string readFailure(const std::string& text, const std::function<void(jf::In&)>& read) {
  // The archive is built inside the try block because it parses the document in its constructor. A
  // NaN literal therefore shows up as a failure text here, before the reader has run.
  try {
    std::istringstream stream(text);
    jf::In archive(stream);
    read(archive);
    return "";
  } catch (const JsonFormError& e) {
    // Putting the id in front lets a table row match on it, as the row for enum value 3 does with
    // BLOCK.ENUM_VALUE_INVALID.
    return std::string(e.error().id()) + ": " + e.error().getMessage();
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(JsonFields, ReadersRefuseWhatADocumentMayNotCarry) {
  struct Case {
    const char* name;
    const char* json;
    std::function<void(jf::In&)> read;
    const char* failure;  // part of the failure; "": any failure; nullptr: the read succeeds
  };
  // The integer rows sit one step past the limit: 2147483648 is 2^31 and 4294967296 is 2^32. A
  // negative number given to an unsigned reader or to readEnum is reported as the wrong type, not
  // as out of range. Rows that must succeed check the value inside their own lambda and carry
  // nullptr as the failure.
  const Case cases[] = {
      {"version", R"({"version": 3})", [](jf::In& a) { EXPECT_EQ(jf::readVersion(a), 3); }, nullptr},
      {"missing key", R"({"other": 1})", [](jf::In& a) { jf::readFloat(a, "x"); },
       "JSON Parsing failed - provided NVP (x) not found"},
      {"string for a float", R"({"x": "1"})", [](jf::In& a) { jf::readFloat(a, "x"); },
       "Serialization JSON error - member (x) has the wrong type"},
      {"number for a bool", R"({"b": 1})", [](jf::In& a) { jf::readBool(a, "b"); },
       "Serialization JSON error - member (b) has the wrong type"},
      {"number for a string", R"({"s": 1})", [](jf::In& a) { jf::readString(a, "s"); },
       "Serialization JSON error - member (s) has the wrong type"},
      {"fraction for an integer", R"({"i": 1.5})", [](jf::In& a) { jf::readInt(a, "i"); },
       "Serialization JSON error - member (i) has the wrong type"},
      {"fractional version", R"({"version": 2.5})", [](jf::In& a) { jf::readVersion(a); },
       "Serialization JSON error - member (version) has the wrong type"},
      {"version beyond 16 bits", R"({"version": 70000})", [](jf::In& a) { jf::readVersion(a); },
       "Serialization JSON error - member (version) is out of range"},
      {"version below 16 bits", R"({"version": -40000})", [](jf::In& a) { jf::readVersion(a); },
       "Serialization JSON error - member (version) is out of range"},
      {"int beyond 32 bits", R"({"i": 2147483648})", [](jf::In& a) { jf::readInt(a, "i"); },
       "member (i) is out of range"},
      {"negative unsigned", R"({"u": -1})", [](jf::In& a) { jf::readUint(a, "u"); },
       "Serialization JSON error - member (u) has the wrong type"},
      {"unsigned beyond 32 bits", R"({"u": 4294967296})", [](jf::In& a) { jf::readUint(a, "u"); },
       "member (u) is out of range"},
      // NaN and infinity are not JSON: the archive refuses the document.
      {"NaN literal", R"({"d": NaN})", [](jf::In& a) { jf::readDouble(a, "d"); }, ""},
      {"infinity literal", R"({"f": -Infinity})", [](jf::In& a) { jf::readFloat(a, "f"); }, ""},
      {"float beyond single precision", R"({"f": 1e300})", [](jf::In& a) { jf::readFloat(a, "f"); },
       "member (f) is out of range (not a finite single-precision number)"},
      {"largest float", R"({"f": 3.4028234663852886e38})",
       [](jf::In& a) { EXPECT_EQ(jf::readFloat(a, "f"), std::numeric_limits<float>::max()); }, nullptr},
      {"last enum value", R"({"e": 2})", [](jf::In& a) { EXPECT_EQ(jf::readEnum(a, "e", Three::C), Three::C); },
       nullptr},
      {"enum out of range", R"({"e": 3})", [](jf::In& a) { jf::readEnum(a, "e", Three::C); },
       "BLOCK.ENUM_VALUE_INVALID: Invalid enum value 3 for property e."},
      {"negative enum", R"({"e": -1})", [](jf::In& a) { jf::readEnum(a, "e", Three::C); },
       "Serialization JSON error - member (e) has the wrong type"},
      {"number for a node", R"({"n": 4})", [](jf::In& a) { jf::readNode(a, "n", [] {}); },
       "Serialization JSON error - member (n) has the wrong type"},
      {"object for an array", R"({"list": {"a": 1}})",
       [](jf::In& a) { jf::readArray(a, "list", [](std::size_t) {}); },
       "Serialization JSON error - member (list) has the wrong type"},
      {"string element for a number", R"({"list": [1, "2"]})",
       [](jf::In& a) {
         // Array elements have no name of their own, so the element reader is given the array's
         // name for its message. The first element, 1, reads well; the string "2" then fails under
         // the name "list".
         jf::readArray(a, "list", [&](std::size_t) { jf::readUintElement(a, "list"); });
       },
       "Serialization JSON error - member (list) has the wrong type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failure = readFailure(c.json, c.read);
    // nullptr has to be ruled out first, since the next branch dereferences the pointer. The text
    // match is a search for a part, because the archive may add words around it.
    if (c.failure == nullptr) {
      EXPECT_EQ(failure, "");
    } else if (*c.failure == '\0') {
      EXPECT_NE(failure, "");
    } else {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    }
  }
}

// A failed read leaves the target of readObject as it was.
TEST(JsonFields, FailedObjectReadKeepsTheTarget) {
  RGBColor color{0.25f, 0.5f, 0.75f};
  // Red reads as 1 before green fails on a string. A reader that filled the target member by
  // member would leave {1, 0.5, 0.75} behind.
  const std::string failure = readFailure(R"({"c": {"version": 1, "r": 1, "g": "x", "b": 0}})",
                                          [&](jf::In& a) { jf::readObject(a, "c", color); });
  EXPECT_NE(failure.find("wrong type"), std::string::npos) << failure;
  EXPECT_EQ(color, (RGBColor{0.25f, 0.5f, 0.75f}));
}

TEST(JsonFields, NonFiniteValuesAreRefusedOrWrittenAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The plain writers refuse a non-finite number, and writeJsonObject hands the refusal back as a
  // result instead of letting it escape.
  const auto failed = writeJsonObject([&](jf::Out& a) { jf::writeDouble(a, "d", nan); });
  ASSERT_FALSE(failed.hasValue());
  EXPECT_EQ(failed.error().id(), "BLOCK.VALUE_NOT_FINITE");
  const auto failedFloat =
      writeJsonObject([&](jf::Out& a) { jf::writeFloat(a, "f", std::numeric_limits<float>::infinity()); });
  ASSERT_FALSE(failedFloat.hasValue());
  EXPECT_EQ(failedFloat.error().id(), "BLOCK.VALUE_NOT_FINITE");

  const auto zeroed = writeJsonObject([&](jf::Out& a) {
    jf::writeDoubleOrZero(a, "d", nan);
    jf::writeFloatOrZero(a, "f", -std::numeric_limits<float>::infinity());
    jf::writeFloatOrZero(a, "g", 1.5f);
  });
  ASSERT_TRUE(zeroed.hasValue());
  // The starting values differ from the expected ones, so a read that assigned nothing would be
  // noticed.
  double d = 1.0;
  float f = 1.0f;
  float g = 0.0f;
  EXPECT_EQ(readFailure(*zeroed,
                        [&](jf::In& a) {
                          d = jf::readDouble(a, "d");
                          f = jf::readFloat(a, "f");
                          g = jf::readFloat(a, "g");
                        }),
            "");
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(g, 1.5f);
}

// One member of each kind, as the member writers write it or as a
// name-value pair through the archive.
struct Member {
  // The field kind selects which of the other fields is written: 0 double, 1 float, 2 int, 3
  // unsigned, 4 bool, 5 string, and anything else a version. The switches in writeWithFields and
  // writeAsPairs must agree on this numbering.
  std::string name;
  int kind = 0;
  double number = 0.0;
  std::int32_t integer = 0;
  std::uint32_t count = 0;
  bool flag = false;
  std::string text;
};

void writeWithFields(jf::Out& a, const Member& m) {
  switch (m.kind) {
    case 0: jf::writeDouble(a, m.name.c_str(), m.number); break;
    case 1: jf::writeFloat(a, m.name.c_str(), static_cast<float>(m.number)); break;
    case 2: jf::writeInt(a, m.name.c_str(), m.integer); break;
    case 3: jf::writeUint(a, m.name.c_str(), m.count); break;
    case 4: jf::writeBool(a, m.name.c_str(), m.flag); break;
    case 5: jf::writeString(a, m.name.c_str(), m.text); break;
    // A version has a fixed member name, so the random name is ignored here and in writeAsPairs
    // alike.
    default: jf::writeVersion(a, m.integer);
  }
}

void writeAsPairs(jf::Out& a, const Member& m) {
  switch (m.kind) {
    case 0: a(cereal::make_nvp(m.name.c_str(), m.number)); break;
    // The float writer emits the float widened to double. Narrowing and widening again gives the
    // pair the same digits; passing m.number directly would keep precision that a float has lost.
    case 1: a(cereal::make_nvp(m.name.c_str(), static_cast<double>(static_cast<float>(m.number)))); break;
    case 2: a(cereal::make_nvp(m.name.c_str(), m.integer)); break;
    case 3: a(cereal::make_nvp(m.name.c_str(), m.count)); break;
    case 4: a(cereal::make_nvp(m.name.c_str(), m.flag)); break;
    case 5: a(cereal::make_nvp(m.name.c_str(), m.text)); break;
    default: a(cereal::make_nvp("version", m.integer));
  }
}

// Random objects holding members, nested objects and arrays (whose
// elements carry no names), written both ways.
void writeTree(jf::Out& a, std::mt19937& random, int depth,
               const std::function<void(jf::Out&, const Member&)>& put) {
  // From 0 to 5 members, so empty objects and empty arrays occur too.
  const int count = static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) {
    const unsigned roll = random() % 10;
    // An odd roll adds a slash, a quote and a non-ASCII letter, so that the escaping of names is
    // compared as well. The string must outlive the nested call below, which works with a pointer
    // into it.
    const std::string name = "m" + std::to_string(random() % 1000) + (roll % 2 ? "/é\"q" : "");
    // Nesting stops at depth 3, where rolls 8 and 9 fall through to a plain member. This bounds
    // the recursion.
    if (depth < 3 && roll == 8) {
      jf::writeNode(a, name.c_str(), [&] { writeTree(a, random, depth + 1, put); });
    } else if (depth < 3 && roll == 9) {
      jf::writeArray(a, name.c_str(), [&] { writeTree(a, random, depth + 1, put); });
    } else {
      Member m{name, static_cast<int>(random() % 7)};
      // The first part lies within 2^31 in magnitude and the exponent runs from -40 to 39, so the
      // value stays within 2^70. That fits a float, and the float writer never meets an infinity.
      m.number = std::ldexp(static_cast<double>(random()) - 2147483648.0, static_cast<int>(random() % 80) - 40);
      // These fields are drawn whatever the kind is, so the number of draws does not depend on
      // which field gets written.
      m.integer = static_cast<std::int32_t>(random());
      m.count = static_cast<std::uint32_t>(random());
      m.flag = random() % 2 == 0;
      m.text = std::string(random() % 5, 'a') + (roll % 3 ? "\n\"\u00e9" : "");
      put(a, m);
    }
  }
}

TEST(JsonFields, MemberWritersWriteWhatTheArchiveWritesForANameValuePair) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const auto written = [&](const std::function<void(jf::Out&, const Member&)>& put) {
      // A fresh generator for each run makes both writers walk the same tree. Sharing one between
      // the runs would compare two different documents.
      std::mt19937 random(seed);
      std::ostringstream text;
      {
        // The archive closes its outermost object in its destructor, so the inner scope must end
        // before the text is taken from the stream.
        jf::Out archive(text, cereal::JSONOutputArchive::Options(
                                  324, cereal::JSONOutputArchive::Options::IndentChar::space, 0));
        writeTree(archive, random, 0, put);
      }
      return text.str();
    };
    EXPECT_EQ(written(writeWithFields), written(writeAsPairs)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace qor::types
