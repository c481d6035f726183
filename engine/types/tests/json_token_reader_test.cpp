// The token reader against the parse of documents: on seeded texts, whole
// and broken, both take the same texts within the same limits, and what the
// reader reads is the document the parse builds.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/types/json_document_parse.h"
#include "engine/types/json_token_reader.h"

namespace qor::types {
namespace {

using nlohmann::json;

// Texts of JSON values, now and then with a fault: a broken string, number,
// literal or separator.
class TextMaker {
 public:
  // Every random choice comes from this one generator, so a seed fixes the run of draws, and
  // adding or removing a draw changes each text after it.
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  std::string text() {
    // About one text in 20 starts with a whole UTF-8 byte order mark. The next line adds the first
    // two bytes of one, alone or after a whole mark.
    std::string out = chance(20) ? "\xEF\xBB\xBF" : "";
    if (chance(100)) out += "\xEF\xBB";
    value(out, 0);
    space(out);
    // What is added isn't always a fault: "1" right after the number 12 gives 121, which is still
    // one value.
    if (chance(60)) out += pick({"x", "]", ",", "1", "{}"});
    return out;
  }

 private:
  // True about once in `in` draws. `in` must not be 0, as it is the divisor.
  bool chance(unsigned in) { return random_() % in == 0; }
  std::string pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + random_() % choices.size());
  }

  void space(std::string& out) {
    while (chance(3)) out += pick({" ", "\n", "\t", "\r", "  "});
    // JSON counts space, tab, line feed and carriage return as white space, and none of these
    // four.
    if (chance(300)) out += pick({"\v", "\f", "\xC2\xA0", "/**/"});
  }

  void value(std::string& out, int depth) {
    space(out);
    // Below depth 5 there are six cases, and from there on the four without containers, which ends
    // the recursion. Containers open at depths 0 to 4, so up to five nest, enough to pass the
    // maxDepth of 4 that half the rounds set.
    switch (random_() % (depth > 4 ? 4 : 6)) {
      case 0:
        string(out);
        break;
      case 1:
        number(out);
        break;
      case 2:
        out += chance(40) ? pick({"tru", "nul", "True", "falsy", "nulll"}) : pick({"true", "false", "null"});
        break;
      case 3:
        // A second share for strings and numbers: with six cases each comes up 1/6 + 1/12 = 1/4 of
        // the time.
        if (chance(2)) {
          string(out);
        } else {
          number(out);
        }
        break;
      case 4:
        container(out, depth, '[', ']');
        break;
      default:
        container(out, depth, '{', '}');
        break;
    }
    space(out);
  }

  void container(std::string& out, int depth, char open, char close) {
    out += open;
    const unsigned count = random_() % 5;
    for (unsigned i = 0; i < count; ++i) {
      if (i > 0 && !chance(150)) out += ',';
      if (open == '{') {
        space(out);
        if (chance(150)) {
          number(out);
        } else {
          // Few names, so that some repeat.
          out += chance(3) ? pick({"\"a\"", "\"b\"", "\"\"", "\"\\u0061\""}) : "";
          if (out.back() != '"') string(out);
        }
        space(out);
        if (!chance(150)) out += ':';
      }
      value(out, depth + 1);
    }
    // With no entries this gives "[,]" or "{,}", otherwise a comma after the last entry.
    if (chance(150)) out += ',';
    if (!chance(150)) out += close;
  }

  void string(std::string& out) {
    out += '"';
    const unsigned pieces = random_() % 6;
    for (unsigned i = 0; i < pieces; ++i) {
      switch (random_() % 6) {
        case 0:
          // The choice with a bare quote ends the string early and leaves brackets and separators
          // outside it. DEL may stand unescaped, since JSON forbids just the control bytes below
          // 0x20.
          out += pick({"plain text", "a", "0123456789abcdef0123", "{\"]},:", "\x7F"});
          break;
        case 1:
          out += pick({"\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9", "\\u20AC", "\\u0000",
                       "\\uD83D\\uDE00", "\\uDBFF\\uDFFF"});
          break;
        case 2:
          // Several sit at the edges of UTF-8: C2 80 and E0 A0 80 are the lowest two and three
          // byte forms, ED 9F BF is the last code point before the surrogates, and F4 8F BF BF is
          // U+10FFFF.
          out += pick({"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE0\xA0\x80", "\xED\x9F\xBF",
                       "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF", "\xC2\x80"});
          break;
        case 3:
          if (chance(4)) {
            out += pick({"\\x", "\\u12", "\\uD800", "\\uDC00", "\\uD800\\u0041", "\\uD800x", "\\", "\\U0041",
                         "\\u12G4"});
          } else {
            out += "abc";
          }
          break;
        case 4:
          if (chance(3)) {
            // Overlong forms, an encoded surrogate (ED A0 80), code points past U+10FFFF,
            // sequences cut short, stray bytes and raw control characters.
            out += pick({"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC3",
                         "\xE2\x82", "\x80", "\xFF", "\x01", "\x1F", "\n", "\t", std::string(1, '\0').c_str()});
            // Appended as a char because pick() builds its result from a C string, which ends at
            // the first NUL.
            if (chance(8)) out += '\0';
          } else {
            out += "def";
          }
          break;
        default:
          out += std::string(1 + random_() % 40, static_cast<char>('a' + random_() % 26));
          break;
      }
    }
    if (!chance(100)) out += '"';
  }

  void number(std::string& out) {
    if (chance(8)) {
      // Well-formed and broken numbers mixed. Among the whole ones are the greatest int64, one
      // below the least int64, 2^64 as the first value past uint64, the greatest double, and
      // 1e400, which no double holds.
      out += pick({"0", "-0", "01", "1.", ".5", "-", "1e", "1e+", "1.5e3", "1E+5", "1e-5", "-0.0", "00",
                   "123456789012345678901234567890", "18446744073709551616", "-9223372036854775809",
                   "9223372036854775807", "1e400", "-1e400", "1e308", "1.7976931348623157e308", "1e-300",
                   "2.5E-3", "+1", "0x10", "1.2.3", "--1", "1e5e5"});
      return;
    }
    if (chance(100)) {
      // Nearly 1e310, past the greatest double without any exponent written.
      out += std::string(310, '9');
      return;
    }
    if (chance(3)) out += '-';
    // From here the number is well formed: to_string() writes no leading zero. It also stays in a
    // double's range, as the largest, 99999.999e+299, is about 1e304.
    out += std::to_string(random_() % 100000);
    if (chance(2)) out += "." + std::to_string(random_() % 1000);
    if (chance(4)) out += (chance(2) ? "e" : "E") + std::string(chance(2) ? "-" : "+") + std::to_string(random_() % 300);
  }

  std::mt19937 random_;
};

// The document the reader reads: members in turn (a later one of a name
// replacing an earlier), strings undone, numbers as the parse converts
// their text.
bool readBack(JsonTokenReader& reader, json& out) {
  std::string text;
  switch (reader.peek()) {
    case JsonTokenReader::Next::Object: {
      if (!reader.openObject()) return false;
      out = json::object();
      std::string name;
      while (reader.nextMember(name)) {
        json member;
        if (!readBack(reader, member)) return false;
        out[name] = std::move(member);
        // Emptied so that the loop doesn't depend on whether nextMember() replaces the name or
        // appends to it.
        name.clear();
      }
      // nextMember() returns false at the closing brace and at a fault alike, and failed() tells
      // the two apart.
      return !reader.failed();
    }
    case JsonTokenReader::Next::Array: {
      if (!reader.openArray()) return false;
      out = json::array();
      while (reader.nextElement()) {
        json element;
        if (!readBack(reader, element)) return false;
        out.push_back(std::move(element));
      }
      return !reader.failed();
    }
    case JsonTokenReader::Next::String:
      if (!reader.readString(text)) return false;
      out = std::move(text);
      return true;
    case JsonTokenReader::Next::Number: {
      std::string_view written;
      bool integer = false;
      if (!reader.readNumber(written, integer)) return false;
      // Converting the reader's own slice of text shows that it cut the number at the right
      // places. json::parse() throws on a malformed slice, so a reader that passed "1." would fail
      // the test by an exception.
      out = json::parse(written);
      // `integer` goes by how the number is written, not by its value: -0 is one, 1E+5 isn't.
      EXPECT_EQ(integer, written.find_first_of(".eE") == std::string_view::npos) << written;
      return true;
    }
    case JsonTokenReader::Next::True:
    case JsonTokenReader::Next::False:
    case JsonTokenReader::Next::Null: {
      // Peeked before the read, since readLiteral() reports success but not which literal it
      // passed.
      JsonTokenReader::Next next = reader.peek();
      if (!reader.readLiteral()) return false;
      out = next == JsonTokenReader::Next::Null ? json(nullptr) : json(next == JsonTokenReader::Next::True);
      return true;
    }
    case JsonTokenReader::Next::Other:
      return false;
  }
  // Reached if peek() returns none of the listed values. Without a default case, compilers can
  // warn when an enumerator is added and not handled here.
  return false;
}

TEST(JsonTokenReader, TakesWhatTheParseTakes) {
  TextMaker maker(1053);
  int taken = 0;
  for (int round = 0; round < 6000; ++round) {
    const std::string text = maker.text();
    // Odd rounds use the default limits and even rounds tight ones, so texts are also refused for
    // depth or count, where both sides must agree as well.
    const JsonLimits limits = round % 2 ? JsonLimits{} : JsonLimits{.maxDepth = 4, .maxValues = 30};
    JsonLimitFault fault = JsonLimitFault::None;
    const json parsed = parseJsonWithin(text, limits, fault);
    const bool parses = !parsed.is_discarded();

    JsonTokenReader skipping(text, limits);
    // atEnd() is needed because skipValue() stops after one value: in "1 x" the skip succeeds and
    // the rest is the fault.
    EXPECT_EQ(skipping.skipValue() && skipping.atEnd(), parses) << "round " << round << ": " << text;

    JsonTokenReader reading(text, limits);
    json read;
    const bool reads = readBack(reading, read) && reading.atEnd();
    // Stops the test at the first disagreement, before two documents that can't match are
    // compared.
    ASSERT_EQ(reads, parses) << "round " << round << ": " << text;
    if (parses) {
      EXPECT_EQ(read, parsed) << "round " << round << ": " << text;
      ++taken;
    }
  }
  // Enough of them whole to say something.
  EXPECT_GT(taken, 1000);
}

TEST(JsonTokenReader, CountsAsTheParseCounts) {
  // The seven are the outer object, the array, 1, 2, the inner object, null and "d". Member names
  // don't count.
  const std::string text = R"({"a": [1, 2, {"b": null}], "c": "d"})";  // 7 values, 3 levels
  // Each limit is tried at the exact count and one below it. The expected result comes from the
  // parse, so this checks agreement between the two.
  for (const JsonLimits& limits : {JsonLimits{.maxValues = 7}, JsonLimits{.maxValues = 6}, JsonLimits{.maxDepth = 3},
                                   JsonLimits{.maxDepth = 2}}) {
    JsonLimitFault fault = JsonLimitFault::None;
    const bool parses = !parseJsonWithin(text, limits, fault).is_discarded();
    JsonTokenReader reader(text, limits);
    EXPECT_EQ(reader.skipValue() && reader.atEnd(), parses) << limits.maxValues << " " << limits.maxDepth;
  }
  // Set before reading starts, so a valid text within its limits must still fail.
  std::atomic<bool> stop = true;
  JsonTokenReader stopped(text, JsonLimits{}, &stop);
  EXPECT_FALSE(stopped.skipValue());
  EXPECT_TRUE(stopped.failed());
}

TEST(JsonTokenReader, ReadsAgainFromAMark) {
  const std::string text = R"([{"a": "x\u00e9"}, 2])";
  // The text holds four values. The object is opened before the rewind and skipped after it, so
  // even counted twice it makes five, which is within the limit.
  JsonTokenReader reader(text, JsonLimits{.maxValues = 5});
  ASSERT_TRUE(reader.openArray() && reader.nextElement());
  const JsonTokenReader::Mark mark = reader.mark();
  ASSERT_TRUE(reader.openObject());
  std::string name;
  ASSERT_TRUE(reader.nextMember(name));
  EXPECT_EQ(name, "a");
  // The reader is inside the object here, so going back has to restore the nesting too, or the
  // later nextElement() would not continue the array.
  reader.rewind(mark);
  ASSERT_TRUE(reader.skipValue());
  // since() gives the text as written, with the escape not undone.
  EXPECT_EQ(reader.since(mark), R"({"a": "x\u00e9"})");
  ASSERT_TRUE(reader.nextElement());
  ASSERT_TRUE(reader.skipValue());
  // This call also moves past the closing bracket, which is why atEnd() holds next.
  EXPECT_FALSE(reader.nextElement());
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace qor::types
