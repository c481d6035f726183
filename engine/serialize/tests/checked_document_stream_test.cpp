#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/ostreamwrapper.h>
#include <rapidjson/prettywriter.h>

#include "engine/serialize/checked_document_stream.h"
#include "engine/types/json_in_place_parse.h"
#include "engine/types/written_json_check.h"

namespace qor::serialize {
namespace {

// A text of `members` members, some of them long strings.
std::string documentText(std::mt19937& random, int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    if (i != 0) text += ",\n";
    text += "\"m" + std::to_string(i) + "\": ";
    const std::size_t length = random() % 4 == 0 ? random() % 200000 : random() % 40;
    text += "[\"" + std::string(length, static_cast<char>('a' + random() % 26)) + "\\n\", {\"n\": -1.5e-07}]";
  }
  return text + "}";
}

// Writes `text` to `out` in writes of random sizes: a byte, more than the
// stream holds at once, anything between.
void writeInPieces(std::ostream& out, std::string_view text, std::mt19937& random) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t piece = std::min<std::size_t>(random() % 3 == 0 ? 1 : random() % 100000, text.size() - at);
    if (piece == 1) {
      out.put(text[at]);
    } else {
      out.write(text.data() + at, static_cast<std::streamsize>(piece));
    }
    at += piece;
  }
}

// The stream passes on every byte as it was given; bytes written outside a
// JSON writer leave it unsure of any text, so that a save writes again for
// the exact check. A stream without a target finds what the exact check
// finds in the whole text.
TEST(CheckedDocumentStreamTest, PassesTheTextOnAsWrittenAndChecksAllOfIt) {
  int beyond = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    const std::string text = documentText(random, 1 + static_cast<int>(random() % 30));
    const types::JsonLimits limits{.maxDepth = 2 + random() % 2,
                                   .maxValues = 20 + random() % 150,
                                   .maxTokenLength = 100000 + random() % 50000};
    types::WrittenJsonCheck whole(limits);
    whole.read(text);
    const auto expected = whole.finish();

    std::ostringstream target;
    CheckedDocumentStream passing(target, limits);
    writeInPieces(passing, text, random);
    EXPECT_FALSE(passing.surelyWithin()) << "seed " << seed;
    EXPECT_EQ(target.str(), text) << "seed " << seed;
    beyond += expected ? 1 : 0;

    CheckedDocumentStream exact(limits);
    writeInPieces(exact, text, random);
    const auto excess = exact.finish();
    ASSERT_EQ(excess.has_value(), expected.has_value()) << "seed " << seed;
    if (excess) {
      EXPECT_EQ(excess->fault, expected->fault) << "seed " << seed;
      EXPECT_EQ(excess->place, expected->place) << "seed " << seed;
      EXPECT_EQ(excess->figure, expected->figure) << "seed " << seed;
    }
  }
  // The seeds reach texts within the limits and beyond them.
  EXPECT_GE(beyond, 5);
  EXPECT_LE(beyond, 35);
}

// Writes `text` (JSON) to `out` as the engine's writers write a document:
// RapidJSON's pretty writer over the stream, without indentation.
void writeAsTheEngine(std::ostream& out, std::string_view text) {
  rapidjson::Document document;
  ASSERT_TRUE(types::parseJson(text, document));
  rapidjson::OStreamWrapper stream(out);
  rapidjson::PrettyWriter<rapidjson::OStreamWrapper> writer(stream);
  writer.SetIndent(' ', 0);
  document.Accept(writer);
}

// A document a JSON writer wrote whole is written once where it keeps to
// the limits, and once more, for the exact check, only where it does not;
// one written otherwise is written again whatever it holds, and refused
// only where it is beyond a limit.
TEST(CheckedDocumentStreamTest, WritesAgainOnlyForTheExactCheckOfWhatTheCountsDoNotTake) {
  settings::QORSettings settings;
  struct Case {
    std::string_view text;
    bool throughWriter;
    int maxValues;
    int maxTokenLength;
    int writes;
    bool refused;
  };
  // The first text holds 7 values, its longest token 3 bytes; the second 3
  // values, its array and object empty.
  const std::string_view full = R"({"a":[1,2,3],"b":{"c":"xyz"}})";
  const std::string_view empty = R"({"a":[],"b":{}})";
  // A number of 8 bytes, the tokens after it within 7 though the writer
  // reserves more for each string.
  const std::string_view number = R"({"n":-1.25e-7,"s":"abcd"})";
  const Case cases[] = {
      {number, true, 0, 7, 2, true}, {number, true, 0, 8, 1, false},
      {full, true, 0, 0, 1, false},  {full, true, 7, 0, 1, false},  {full, true, 6, 0, 2, true},
      {full, true, 0, 3, 1, false},  {full, true, 0, 2, 2, true},   {empty, true, 3, 0, 1, false},
      {empty, true, 2, 0, 2, true},  {full, false, 0, 0, 2, false}, {full, false, 6, 0, 2, true},
      {empty, false, 3, 0, 2, false},
  };
  for (const Case& c : cases) {
    settings.documents.maxValues = c.maxValues;
    settings.documents.maxTokenLength = c.maxTokenLength;
    std::ostringstream target;
    std::string written;
    int writes = 0;
    const Result<void> result = writeCheckedDocument(target, settings, [&](std::ostream& out) -> Result<void> {
      ++writes;
      std::ostringstream alone;
      if (c.throughWriter) {
        writeAsTheEngine(out, c.text);
        writeAsTheEngine(alone, c.text);
      } else {
        out << c.text;
        alone << c.text;
      }
      written = alone.str();
      return {};
    });
    const std::string label = fmt::format("{} {} {} {}", c.text, c.throughWriter, c.maxValues, c.maxTokenLength);
    EXPECT_EQ(writes, c.writes) << label;
    EXPECT_EQ(!result, c.refused) << label;
    EXPECT_EQ(target.str(), written) << label;
  }
}

// A random document written by RapidJSON's pretty writer over a stream, as
// the engine's writers write theirs: nested objects and arrays; names and
// strings with every kind of escape, UTF-8, and some longer than the
// wrapper's block; numbers of every kind the writer puts; words. Indented
// by 0 to 2 characters a level, mostly by none.
class RandomDocument {
 public:
  // Some documents hold only short names and strings, so that a number
  // may be their longest token.
  explicit RandomDocument(unsigned seed) : random_(seed), shortTexts_(below(3) == 0) {}

  void write(std::ostream& out) {
    rapidjson::OStreamWrapper stream(out);
    rapidjson::PrettyWriter<rapidjson::OStreamWrapper> writer(stream);
    static const char kIndents[] = {' ', '\t', '\n', '\r'};
    writer.SetIndent(kIndents[below(4)], below(3) == 0 ? static_cast<unsigned>(below(3)) : 0);
    object(writer, 0);
  }

 private:
  using Writer = rapidjson::PrettyWriter<rapidjson::OStreamWrapper>;

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::string text() {
    static const char* const kPieces[] = {"a", "Zz", "\"", "\\", "\n", "\x01", "\x1f", " ", "[{", ",:", "\xc3\xa9", "\xf0\x9f\x98\x80"};
    std::string out;
    const std::size_t kind = shortTexts_ ? 40 : below(40);
    if (kind == 0) return std::string(16000 + below(30000), static_cast<char>('a' + below(26)));
    const std::size_t pieces = kind < 4 ? below(400) : below(shortTexts_ ? 3 : 12);
    for (std::size_t n = 0; n < pieces; ++n) out += kPieces[below(std::size(kPieces))];
    return out;
  }

  void string(Writer& writer) {
    const std::string s = text();
    writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
  }

  void scalar(Writer& writer) {
    switch (below(9)) {
      case 0: writer.Int(static_cast<int>(random_())); break;
      case 1: writer.Uint(static_cast<unsigned>(below(100))); break;
      case 2: writer.Int64(-static_cast<std::int64_t>(random_()) * 4294967311LL); break;
      case 3: writer.Uint64(std::uint64_t{random_()} << 32 | random_()); break;
      case 4: writer.Double(std::ldexp(static_cast<double>(random_()) - 2e9, static_cast<int>(below(1700)) - 1000)); break;
      case 5: writer.Double(static_cast<double>(below(1000)) / 8); break;
      case 6: writer.Bool(below(2) == 0); break;
      case 7: writer.Null(); break;
      default: string(writer); break;
    }
  }

  void value(Writer& writer, int depth) {
    const std::size_t kind = depth > 6 ? 0 : below(5);
    if (kind < 3) return scalar(writer);
    if (kind == 3) return object(writer, depth + 1);
    writer.StartArray();
    for (std::size_t n = below(5); n > 0; --n) value(writer, depth + 1);
    writer.EndArray();
  }

  void object(Writer& writer, int depth) {
    writer.StartObject();
    for (std::size_t n = below(5); n > 0; --n) {
      const std::string name = text();
      writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
      value(writer, depth);
    }
    writer.EndObject();
  }

  std::mt19937 random_;
  bool shortTexts_;
};

types::JsonParseOutcome parsedWithin(std::string_view text, const types::JsonLimits& limits) {
  rapidjson::Document document;
  return types::parseJson(text, document, limits);
}

// What the writer counts is what the load's parse finds in the text it
// wrote: a load with the document's own count of values, its deepest level
// and its longest run of white space as the limits takes it, one with any
// of them a lower refuses it for that; a token beyond the tally's limit is
// one the parse refuses for its length. The stream is sure of the text
// exactly where the parse within all of its limits takes it.
TEST(CheckedDocumentStreamTest, CountsAsTheLoadsParseFindsWhatTheWriterWrote) {
  using Outcome = types::JsonParseOutcome;
  int sure = 0;
  int longTokens = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::ostringstream plain;
    RandomDocument(seed).write(plain);
    const std::string text = plain.str();
    std::mt19937 pick(seed);
    const auto near = [&](std::size_t most) {
      return pick() % 5 == 0 ? std::numeric_limits<std::size_t>::max()
                             : std::uniform_int_distribution<std::size_t>(0, most)(pick);
    };
    // Limits about the document's own figures, which the parse tells.
    std::size_t values = 1;
    while (parsedWithin(text, {.maxValues = values}) == Outcome::TooManyValues) values *= 2;
    const types::JsonLimits limits{near(12), near(values), pick() % 2 == 0 ? near(60) : near(50000), near(5)};

    std::ostringstream target;
    CheckedDocumentStream checked(target, limits);
    RandomDocument(seed).write(checked);
    const bool within = checked.surelyWithin();
    ASSERT_EQ(target.str(), text) << "seed " << seed;
    ASSERT_TRUE(checked.counts().has_value()) << "seed " << seed;
    const utils::JsonWriteCounts& counts = *checked.counts();
    const std::string label = fmt::format("seed {}: {} bytes", seed, text.size());
    EXPECT_FALSE(counts.untold) << label;
    EXPECT_EQ(counts.bytes, text.size()) << label;
    EXPECT_EQ(within, parsedWithin(text, limits) == Outcome::Parsed) << label;

    EXPECT_EQ(parsedWithin(text, {.maxValues = counts.values()}), Outcome::Parsed) << label;
    EXPECT_EQ(parsedWithin(text, {.maxValues = counts.values() - 1}), Outcome::TooManyValues) << label;
    EXPECT_EQ(parsedWithin(text, {.maxDepth = counts.deepest}), Outcome::Parsed) << label;
    EXPECT_EQ(parsedWithin(text, {.maxDepth = counts.deepest - 1}), Outcome::TooDeep) << label;
    EXPECT_EQ(parsedWithin(text, {.maxWhiteSpace = counts.longestSpace()}), Outcome::Parsed) << label;
    if (counts.longestSpace() != 0) {
      EXPECT_EQ(parsedWithin(text, {.maxWhiteSpace = counts.longestSpace() - 1}), Outcome::WhiteSpaceTooLong) << label;
    }
    const bool tokenBeyond = parsedWithin(text, {.maxTokenLength = limits.maxTokenLength}) == Outcome::TokenTooLong;
    EXPECT_EQ(counts.tokenBeyond, tokenBeyond) << label << ", tokens to " << limits.maxTokenLength;
    sure += within ? 1 : 0;
    longTokens += tokenBeyond ? 1 : 0;
  }
  // The seeds reach texts within the limits, and beyond each.
  EXPECT_GE(sure, 40);
  EXPECT_GE(longTokens, 40);
  EXPECT_LE(sure, 360);
}

// The counts tell of one text a JSON writer wrote whole, and only of it: a
// raw value, bytes put beside the writer's, or a second text leave the
// stream unsure, with no limits at all.
TEST(CheckedDocumentStreamTest, IsSureOnlyOfOneTextAWriterWroteWhole) {
  using Writer = rapidjson::PrettyWriter<rapidjson::OStreamWrapper>;
  const auto writeText = [](std::ostream& out, bool raw) {
    rapidjson::OStreamWrapper stream(out);
    Writer writer(stream);
    writer.StartObject();
    writer.Key("a");
    if (raw) {
      writer.RawValue("[1,2]", 5, rapidjson::kArrayType);
    } else {
      writer.Int(1);
    }
    writer.EndObject();
  };
  struct Case {
    std::string_view what;
    std::function<void(std::ostream&)> write;
    bool sure;
  };
  const Case cases[] = {
      {"one text", [&](std::ostream& out) { writeText(out, false); }, true},
      {"a raw value", [&](std::ostream& out) { writeText(out, true); }, false},
      {"bytes before", [&](std::ostream& out) { out << ' '; writeText(out, false); }, false},
      {"bytes after", [&](std::ostream& out) { writeText(out, false); out << "{}"; }, false},
      {"two texts", [&](std::ostream& out) { writeText(out, false); writeText(out, false); }, false},
  };
  for (const Case& c : cases) {
    std::ostringstream target;
    CheckedDocumentStream checked(target, types::JsonLimits{});
    c.write(checked);
    EXPECT_EQ(checked.surelyWithin(), c.sure) << c.what;
  }
}

// A target that fails shows it in its own state, as it would written to
// directly.
TEST(CheckedDocumentStreamTest, LeavesATargetsFailureInItsState) {
  std::ostringstream target;
  target.setstate(std::ios::badbit);
  CheckedDocumentStream stream(target, types::JsonLimits{});
  stream << std::string(200000, ' ');
  stream.surelyWithin();
  EXPECT_TRUE(target.bad());
  EXPECT_TRUE(target.str().empty());
}

// The refusal names the setting, what passes it, where, and by how much.
TEST(CheckedDocumentStreamTest, RefusalNamesTheSettingAndThePlace) {
  settings::QORSettings settings;
  settings.documents.maxTokenLength = 5;
  const types::WrittenJsonExcess excess{types::JsonLimitFault::TokenTooLong, "string",
                                        "settings[\"page/title/separator\"]", 9};
  EXPECT_EQ(unloadableDocument(settings, excess).getMessage(),
            "[nothing is saved: the document would not load with these settings] The string at "
            "settings[\"page/title/separator\"] length as written in a document 9 is above the limit of 5 set by "
            "\"documents/maxTokenLength\".\n");
  settings.documents.maxValues = 3;
  EXPECT_EQ(unloadableDocument(settings, {types::JsonLimitFault::TooManyValues, "", "a", 7}).getMessage(),
            "[nothing is saved: the document would not load with these settings] The number of values of the "
            "document 7 is above the limit of 3 set by \"documents/maxValues\".\n");
}

}  // namespace
}  // namespace qor::serialize
