#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/serialize/checked_document_stream.h"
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

// The stream passes on every byte as it was given, and says a load surely
// takes the text only where the exact check finds nothing beyond a limit;
// a stream without a target finds what the exact check finds in the whole
// text.
TEST(CheckedDocumentStreamTest, PassesTheTextOnAsWrittenAndChecksAllOfIt) {
  int surely = 0;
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
    const bool within = passing.surelyWithin();
    EXPECT_EQ(target.str(), text) << "seed " << seed;
    if (expected) EXPECT_FALSE(within) << "seed " << seed;
    surely += within ? 1 : 0;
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
  // The seeds reach both.
  EXPECT_GE(surely, 5);
  EXPECT_GE(beyond, 5);
}

// A document within the limits is written once; one beyond them, or whose
// values the first reading cannot tell, once more for the exact check,
// which refuses only the one beyond.
TEST(CheckedDocumentStreamTest, WritesAgainOnlyToCheckWhatTheFirstReadingCannotTell) {
  settings::QORSettings settings;
  struct Case {
    std::string_view text;
    int maxValues;
    int maxTokenLength;
    int writes;
    bool refused;
  };
  // The first text holds 7 values, and the first reading says it holds at
  // most 7 (one for the text, each of its 3 commas and 3 arrays and
  // objects); the second 3, and at most 5 (its array and object are
  // empty).
  const std::string_view full = R"({"a":[1,2,3],"b":{"c":"xyz"}})";
  const std::string_view empty = R"({"a":[],"b":{}})";
  const Case cases[] = {
      {full, 0, 0, 1, false}, {full, 7, 0, 1, false}, {full, 6, 0, 2, true},  {full, 0, 3, 1, false},
      {full, 0, 2, 2, true},  {empty, 5, 0, 1, false}, {empty, 3, 0, 2, false}, {empty, 2, 0, 2, true},
  };
  for (const Case& c : cases) {
    settings.documents.maxValues = c.maxValues;
    settings.documents.maxTokenLength = c.maxTokenLength;
    std::ostringstream target;
    int writes = 0;
    const Result<void> written = writeCheckedDocument(target, settings, [&](std::ostream& out) -> Result<void> {
      ++writes;
      out << c.text;
      return {};
    });
    EXPECT_EQ(writes, c.writes) << c.text << " " << c.maxValues << " " << c.maxTokenLength;
    EXPECT_EQ(!written, c.refused) << c.text << " " << c.maxValues << " " << c.maxTokenLength;
    EXPECT_EQ(target.str(), c.text);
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
