#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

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

// The stream passes on every byte as it was given, in writes of any size
// (one byte, more than it holds at once), and finds what the check finds
// in the whole text.
TEST(CheckedDocumentStreamTest, PassesTheTextOnAsWrittenAndChecksAllOfIt) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const std::string text = documentText(random, 1 + static_cast<int>(random() % 30));
    const types::JsonLimits limits{.maxDepth = 2 + random() % 2, .maxTokenLength = 100000 + random() % 50000};
    std::ostringstream target;
    CheckedDocumentStream stream(target, limits);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = random() % 3 == 0 ? 1 : random() % 100000;
      if (piece == 1) {
        stream.put(text[at]);
      } else {
        stream.write(text.data() + at, static_cast<std::streamsize>(std::min(piece, text.size() - at)));
      }
      at += std::min(piece, text.size() - at);
    }
    const auto excess = stream.finish();
    EXPECT_EQ(target.str(), text) << "seed " << seed;
    types::WrittenJsonCheck whole(limits);
    whole.read(text);
    const auto expected = whole.finish();
    ASSERT_EQ(excess.has_value(), expected.has_value()) << "seed " << seed;
    if (excess) {
      EXPECT_EQ(excess->fault, expected->fault) << "seed " << seed;
      EXPECT_EQ(excess->place, expected->place) << "seed " << seed;
      EXPECT_EQ(excess->figure, expected->figure) << "seed " << seed;
    }
  }
}

// A target that fails shows it in its own state, as it would written to
// directly.
TEST(CheckedDocumentStreamTest, LeavesATargetsFailureInItsState) {
  std::ostringstream target;
  target.setstate(std::ios::badbit);
  CheckedDocumentStream stream(target, types::JsonLimits{});
  stream << std::string(200000, ' ');
  stream.finish();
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
