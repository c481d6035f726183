#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>
#include <cereal/types/vector.hpp>

#include "engine/types/json_fields.h"
#include "engine/types/json_member_seek.h"

namespace qor::types::jsonfields {
namespace {

// Reads the named members one after the other, each either as the archive
// reads a name on its own or after seekMember; "{name" enters the named
// object and "}" leaves it. Each read gives its number, or "missing" when
// the archive refuses it.
std::string readSequence(const std::string& json, const std::vector<std::string>& names, bool seek) {
  std::istringstream text(json);
  cereal::JSONInputArchive archive(text);
  std::string out;
  for (const std::string& name : names) {
    if (name == "}") {
      archive.finishNode();
      continue;
    }
    const bool enter = name.front() == '{';
    const std::string key = enter ? name.substr(1) : name;
    if (seek) seekMember(archive, key.c_str());
    try {
      if (enter) {
        archive.setNextName(key.c_str());
        archive.startNode();
        out += "{ ";
      } else {
        int value = 0;
        archive(cereal::make_nvp(key.c_str(), value));
        out += std::to_string(value) + " ";
      }
    } catch (const cereal::Exception&) {
      out += "missing ";
    }
  }
  return out;
}

struct SeekCase {
  const char* json;
  std::vector<std::string> names;
  const char* expected;
};

// The seek lands where the archive's own search does: in order, out of
// order, after the end, on repeated names (the first one, then the next in
// order), on names that are prefixes of others or hold a NUL, inside nested
// objects, and not at all for a missing name.
TEST(JsonMemberSeekTest, LandsWhereTheArchivesSearchDoes) {
  const std::vector<SeekCase> cases = {
      {R"({"a": 1, "b": 2, "c": 3})", {"a", "b", "c"}, "1 2 3 "},
      {R"({"a": 1, "b": 2, "c": 3})", {"c", "a", "b", "c", "a"}, "3 1 2 3 1 "},
      {R"({"a": 1, "b": 2, "c": 3})", {"c", "b", "x", "a"}, "3 2 missing 1 "},
      {R"({"a": 1, "b": 2, "a": 3, "c": 4})", {"b", "a", "a", "c", "a"}, "2 3 1 4 1 "},
      {R"({"a": 1, "b": 2, "a": 3, "c": 4})", {"a", "b", "a"}, "1 2 3 "},
      {R"({"ab": 1, "a": 2, "abc": 3})", {"a", "abc", "ab"}, "2 3 1 "},
      {R"({"a\u0000b": 1, "a": 2, "b": 3})", {"b", "a", "a"}, "3 1 2 "},
      {R"({"n": {"x": 1, "y": 2}, "m": 5})", {"m", "{n", "y", "x", "}", "m"}, "5 { 2 1 5 "},
      {R"({"e": {}, "m": 5})", {"{e", "m", "}", "m"}, "{ missing 5 "},
  };
  for (const SeekCase& c : cases) {
    const std::string plain = readSequence(c.json, c.names, false);
    EXPECT_EQ(plain, c.expected) << c.json;
    EXPECT_EQ(readSequence(c.json, c.names, true), plain) << c.json;
  }
}

// passMember moves past the next member only when it has the name, so that
// the read after a member the reader has no use for finds its own next; the
// counter counts every read that had to search (found or not). A look for a
// member a document may leave out moves to it where it is, and counts only
// where it finds it out of place.
TEST(JsonMemberSeekTest, PassingAMemberKeepsTheNextReadInPlace) {
  struct PassCase {
    std::vector<std::string> names;  // "-name" passes the member, "?name" looks for it
    const char* expected;
    std::size_t searches;
  };
  const char* json = R"({"a": 1, "b": 2, "c": 3})";
  const std::vector<PassCase> cases = {
      {{"a", "b", "c"}, "1 2 3 ", 0},
      {{"-a", "b", "c"}, "2 3 ", 0},
      {{"b", "c"}, "2 3 ", 1},
      {{"-b", "a", "-a", "b"}, "1 2 ", 0},
      {{"a", "-c", "-x", "b"}, "1 2 ", 0},
      {{"a", "b", "c", "-c", "-a"}, "1 2 3 ", 0},
      {{"c", "a"}, "3 1 ", 2},
      {{"a", "x", "b"}, "1 missing 2 ", 1},
      {{"?a", "a", "?b", "b"}, "yes 1 yes 2 ", 0},
      {{"a", "?x", "b", "c", "?x"}, "1 no 2 3 no ", 0},
      {{"a", "?c", "c", "b"}, "1 yes 3 2 ", 2},
  };
  for (const PassCase& c : cases) {
    std::istringstream text(json);
    cereal::JSONInputArchive archive(text);
    std::string out;
    const std::size_t before = memberSeeksOutOfPlace();
    for (const std::string& name : c.names) {
      if (name.front() == '-') {
        passMember(archive, name.c_str() + 1);
        continue;
      }
      if (name.front() == '?') {
        out += hasMember(archive, name.c_str() + 1) ? "yes " : "no ";
        continue;
      }
      try {
        out += std::to_string(readInt(archive, name.c_str())) + " ";
      } catch (const cereal::Exception&) {
        out += "missing ";
      }
    }
    EXPECT_EQ(out, c.expected) << ::testing::PrintToString(c.names);
    EXPECT_EQ(memberSeeksOutOfPlace() - before, c.searches) << ::testing::PrintToString(c.names);
  }
}

// The field readers keep the archive's error for a missing member.
TEST(JsonMemberSeekTest, FieldReadersKeepTheMissingMemberError) {
  std::istringstream text(R"({"a": 1, "b": true})");
  cereal::JSONInputArchive archive(text);
  EXPECT_TRUE(readBool(archive, "b"));
  EXPECT_EQ(readInt(archive, "a"), 1);
  try {
    (void)readInt(archive, "c");
    FAIL() << "read a missing member";
  } catch (const cereal::Exception& e) {
    EXPECT_STREQ(e.what(), "JSON Parsing failed - provided NVP (c) not found");
  }
}

// Reads "kind:name" steps ("b" bool, "i" 64-bit integer, "d" double, "s"
// text, "v" a list of integers as an object with a form of its own) through
// the field readers, or through the archive's own read of the name under the
// same error guard; "{name" and "}" enter and leave objects, by enterNode
// or by the archive's own start of the named node. Each step gives its value
// or its error message.
std::string readTyped(const std::string& json, const std::vector<std::string>& steps, bool fieldReaders) {
  std::istringstream text(json);
  cereal::JSONInputArchive archive(text);
  std::string out;
  for (const std::string& step : steps) {
    if (step == "}") {
      archive.finishNode();
      continue;
    }
    try {
      if (step.front() == '{') {
        const std::string name = step.substr(1);
        if (fieldReaders) {
          enterNode(archive, name.c_str());
        } else {
          guardKind(name.c_str(), [&] {
            archive.setNextName(name.c_str());
            archive.startNode();
          });
        }
        out += "{ ";
        continue;
      }
      const char kind = step.front();
      const std::string name = step.substr(2);
      const auto plain = [&](auto& value) { guardKind(name.c_str(), [&] { archive(cereal::make_nvp(name.c_str(), value)); }); };
      if (kind == 'v') {
        // A failed read leaves the list as it was.
        std::vector<std::int64_t> value = {-1};
        if (fieldReaders) {
          readObject(archive, name.c_str(), value);
        } else {
          std::vector<std::int64_t> next = value;
          plain(next);
          value = std::move(next);
        }
        out += "[";
        for (const std::int64_t n : value) out += " " + std::to_string(n);
        out += " ] ";
      } else if (kind == 'b') {
        bool value = false;
        fieldReaders ? void(value = readBool(archive, name.c_str())) : plain(value);
        out += value ? "true " : "false ";
      } else if (kind == 'i') {
        std::int64_t value = 0;
        fieldReaders ? void(value = readInt64(archive, name.c_str())) : plain(value);
        out += std::to_string(value) + " ";
      } else if (kind == 'd') {
        double value = 0.0;
        fieldReaders ? void(value = readDouble(archive, name.c_str())) : plain(value);
        out += std::to_string(value) + " ";
      } else {
        std::string value;
        fieldReaders ? void(value = readString(archive, name.c_str())) : plain(value);
        out += "'" + value + "' ";
      }
    } catch (const std::exception& e) {
      out += std::string("<") + e.what() + "> ";
    }
  }
  return out;
}

// The field readers take plain values from where the archive's own read of
// the name lands: in and out of order, the first of repeated names, names
// that are prefixes of others or hold a NUL, names that differ in one byte,
// text that holds a NUL, numbers of every kind, values of the wrong kind (the
// same error, and the reads after it land as they would), missing names and
// nested objects.
TEST(JsonMemberSeekTest, FieldReadersReadWhatTheArchiveReads) {
  const std::vector<SeekCase> cases = {
      {R"({"a": true, "b": 2, "c": 1.5, "d": "x"})", {"b:a", "i:b", "d:c", "s:d"}, nullptr},
      {R"({"a": true, "b": 2, "c": 1.5, "d": "x"})", {"s:d", "b:a", "d:c", "i:b", "b:a"}, nullptr},
      {R"({"a": 1, "b": 2, "a": 3, "c": 4})", {"i:b", "i:a", "i:a", "i:c", "i:a"}, nullptr},
      {R"({"ab": 1, "a": 2, "abc": 3})", {"i:a", "i:abc", "i:ab"}, nullptr},
      {R"({"a\u0000b": 1, "a": 2, "b": 3})", {"i:b", "i:a", "i:a"}, nullptr},
      {R"({"t": "x\u0000y", "u": ""})", {"s:u", "s:t"}, nullptr},
      {R"({"ab\u0000c": 1, "a": 2, "ab": 3, "\u0000x": 4, "": 5})", {"i:", "i:ab", "i:a", "i:ab", "i:"}, nullptr},
      {R"({"a\u0000": 1, "b": 2, "a": 3})", {"i:b", "i:a", "i:a"}, nullptr},
      {R"({"n": 3, "m": -4, "big": 18446744073709551615, "f": 2.5})",
       {"d:n", "i:m", "d:big", "i:big", "i:f", "d:f", "i:n"}, nullptr},
      {R"({"a": 1, "b": "2", "c": true, "d": null})", {"b:a", "i:b", "s:c", "d:d", "i:a", "s:b", "b:c"}, nullptr},
      {R"({"a": 1, "b": 2})", {"i:x", "i:b", "i:a", "i:x", "i:b"}, nullptr},
      {R"({"n": {"x": 1, "y": "z"}, "m": false})", {"b:m", "{n", "s:y", "i:x", "}", "b:m"}, nullptr},
      {R"({"l": [1, 2], "m": 5})", {"{l", "i:x", "}", "i:m"}, nullptr},
      // Nodes and objects of a form of their own, in and out of order, the
      // first of repeated names, missing, of the wrong kind, and inside an
      // array.
      {R"({"n": {"x": 1}, "n": {"x": 2}, "m": 3})", {"i:m", "{n", "i:x", "}", "{n", "i:x", "}", "{q", "i:m"}, nullptr},
      {R"({"v": [1, 2], "w": [], "v": [3]})", {"v:w", "v:v", "v:v", "v:x", "v:w", "i:v"}, nullptr},
      {R"({"v": 4, "w": {"a": 1}, "s": "t", "u": [[5], [6, 7]]})", {"v:v", "v:s", "v:w", "{u", "v:a", "}", "v:u"},
       nullptr},
      {R"({"n": 1, "e": {}, "l": [{"x": 1}]})", {"{n", "{e", "i:x", "}", "{l", "{x", "}", "i:n"}, nullptr},
      // Names of one length, told apart in the first, a middle or the last
      // eight bytes, or in one byte of a short name.
      {R"({"abcdefgh": 1, "abcdefgX": 2, "aXcdefghijklmnopq": 3, "abcdefghijklmnopq": 4,
           "abcdefghijklmnopX": 5, "has_block_a_value": 6, "has_block_b_value": 7, "abcdeXg": 8, "abcdefg": 9})",
       {"i:abcdefgX", "i:abcdefghijklmnopq", "i:has_block_b_value", "i:aXcdefghijklmnopq", "i:abcdefgh",
        "i:abcdefghijklmnopX", "i:has_block_a_value", "i:abcdefghijklmnopY", "i:abcdefgY", "i:abcdefg"},
       nullptr},
  };
  for (const SeekCase& c : cases) {
    const std::string plain = readTyped(c.json, c.names, false);
    EXPECT_EQ(readTyped(c.json, c.names, true), plain) << c.json;
  }
  // The cases do reach values and errors.
  EXPECT_EQ(readTyped(R"({"a": 1, "b": "x\u0000y"})", {"s:b", "i:a", "b:a"}, true),
            "'x' 1 <Serialization JSON error - member (a) has the wrong type> ");
  EXPECT_EQ(readTyped(R"({"v": [1, 2], "n": {"x": 3}, "w": 4})", {"v:v", "{n", "i:x", "}", "v:q", "v:w"}, true),
            "[ 1 2 ] { 3 <JSON Parsing failed - provided NVP (q) not found> "
            "<Serialization JSON error - member (w) has the wrong type> ");
}

// Reads the booleans named in `run` from the object of `json`, as one run
// (falling back to reads one by one when the run is refused) or one by one,
// then "after" by name; gives the values, the run's answer and the errors.
std::string readBoolRun(const std::string& json, const std::vector<std::string>& run, bool asRun) {
  std::istringstream text(json);
  cereal::JSONInputArchive archive(text);
  std::vector<char> values(run.size(), 2);
  std::string out;
  try {
    bool done = false;
    if (asRun) {
      std::vector<BoolInPlace> members;
      for (std::size_t i = 0; i < run.size(); ++i) {
        members.push_back({run[i].c_str(), reinterpret_cast<bool*>(&values[i])});
      }
      done = readBoolRunInPlace(archive, members);
      out += done ? "run " : "refused ";
    }
    if (!done) {
      for (std::size_t i = 0; i < run.size(); ++i) values[i] = readBool(archive, run[i].c_str()) ? 1 : 0;
    }
    for (const char v : values) out += v == 2 ? "? " : v ? "true " : "false ";
    out += std::to_string(readInt(archive, "after"));
  } catch (const std::exception& e) {
    out += std::string("<") + e.what() + ">";
  }
  return out;
}

// A run is read where its members stand in its order, all booleans, and
// moves the archive as the reads one by one do; anything else is refused
// untouched and the reads one by one give what they always gave.
TEST(JsonMemberSeekTest, BoolRunsReadWhatReadsOneByOneRead) {
  struct RunCase {
    const char* json;
    std::vector<std::string> run;
    const char* runAnswer;
  };
  const std::vector<RunCase> cases = {
      {R"({"a": true, "b": false, "after": 1})", {"a", "b"}, "run"},
      {R"({"v": 5, "a": true, "b": false, "after": 1})", {"a", "b"}, "refused"},
      {R"({"b": true, "a": false, "after": 1})", {"a", "b"}, "refused"},
      {R"({"a": true, "b": 0, "after": 1})", {"a", "b"}, "refused"},
      {R"({"a": true, "ab": false, "after": 1})", {"a", "a"}, "refused"},
      {R"({"a": true, "b\u0000x": false, "after": 1})", {"a", "b"}, "run"},
      {R"({"a": true, "b": false})", {"a", "b", "c"}, "refused"},
      {R"({"a": true, "after": 1, "b": false})", {"a", "b"}, "refused"},
      {R"({"a": true, "a": false, "after": 1})", {"a", "a"}, "run"},
      {R"({"after": 1})", {}, "run"},
  };
  for (const RunCase& c : cases) {
    const std::string oneByOne = readBoolRun(c.json, c.run, false);
    const std::string asRun = readBoolRun(c.json, c.run, true);
    EXPECT_EQ(asRun, std::string(c.runAnswer) + " " + oneByOne) << c.json;
  }
  // The reads one by one do reach values and errors.
  EXPECT_EQ(readBoolRun(R"({"a": true, "b": false, "after": 7})", {"b", "a"}, false), "false true 7");
  EXPECT_EQ(readBoolRun(R"({"a": true, "b": 0, "after": 1})", {"a", "b"}, false),
            "<Serialization JSON error - member (b) has the wrong type>");
}

}  // namespace
}  // namespace qor::types::jsonfields
