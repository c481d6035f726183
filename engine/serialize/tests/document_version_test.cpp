/*
 * Checks how a document version is read from text, written back and compared. Most tests run a
 * table of cases through one loop and print the case's text on failure. parseVersion gives either
 * three numbers with a suffix or no value, and versionToString turns such a version back into
 * text. The comparison cases are written as text and parsed first, so a fault in parsing shows up
 * there too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/serialize/document_version.h"

namespace qor::serialize {
namespace {

// Pins the versions the engine declares for its documents; changing either constant has to be
// matched here.
TEST(DocumentVersion, EngineVersions) {
  EXPECT_EQ(versionToString(kSceneDocumentVersion), "1.10.0");
  EXPECT_EQ(versionToString(kBlockSetDocumentVersion), "1.3.0");
}

// The dot before the suffix is written only when there is a suffix: an empty one gives "1.10.0",
// while "rc1" gives "1.10.0.rc1".
TEST(VersionToString, JoinsNumbersAndSuffix) {
  struct Case {
    DocumentVersion version;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{{{1, 10, 0, ""}, "1.10.0"},
                                         {{1, 10, 0, "rc1"}, "1.10.0.rc1"},
                                         {{0, 0, 0, ""}, "0.0.0"},
                                         {{32767, 32767, 32767, "beta.2"}, "32767.32767.32767.beta.2"}}) {
    EXPECT_EQ(versionToString(c.version), c.text) << c.text;
  }
}

// Leading zeros do not count towards a number's value, so "01.002.0003" reads as 1, 2, 3 and a
// long run of zeros before 32767 still fits. All that follows the third dot is the suffix, kept as
// it stands: "1.2.3.." has the suffix ".", and spaces or UTF-8 bytes survive.
TEST(ParseVersion, ReadsValidText) {
  struct Case {
    std::string text;
    DocumentVersion version;
  };
  for (const auto& c : std::vector<Case>{{"1.10.0", {1, 10, 0, ""}},
                                         {"1.5.0.beta.2", {1, 5, 0, "beta.2"}},
                                         {"1.9.0.rc1", {1, 9, 0, "rc1"}},
                                         {"01.002.0003", {1, 2, 3, ""}},
                                         {"0.0.0", {0, 0, 0, ""}},
                                         {"32767.32767.32767", {32767, 32767, 32767, ""}},
                                         {"000000000000000000000000032767.0.0", {32767, 0, 0, ""}},
                                         {"1.2.3..", {1, 2, 3, "."}},
                                         {"1.2.3.4", {1, 2, 3, "4"}},
                                         {"1.2.3. x y ", {1, 2, 3, " x y "}},
                                         {"1.2.3.\xC3\xA9", {1, 2, 3, "\xC3\xA9"}}}) {
    const auto parsed = parseVersion(c.text);
    // Stops the test here, as the next line dereferences the optional.
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.version) << c.text;
  }
}

// A third dot needs at least one character after it, so "1.2.3." is refused though "1.2.3.." is
// read. Spaces are accepted inside a suffix but not around the numbers, line breaks are refused
// everywhere, and the full-width digits of the last case do not count as digits.
TEST(ParseVersion, RejectsTextThatIsNotAVersion) {
  for (const std::string text : {"", "1.2", "1.2.", "1.2.3.", "1..2.3", ".1.2.3", "a1.2.3", " 1.2.3", "1.2.3 ",
                                 "1.2.3x", "1.2.3-beta", "1,2,3", "-1.2.3", "+1.2.3", "1.2.-3", "1.2.3\n",
                                 "1.2.3.beta\n", "1.2.3.be\nta", "1.2.3.beta\r", "\n1.2.3", "1.2\n.3",
                                 "１.２.３"}) {
    EXPECT_EQ(parseVersion(text), std::nullopt) << text;
  }
}

// The largest number accepted is 32767, in each of the three places. 65536 would wrap to 0 if cut
// to sixteen bits, and the twenty nines exceed even 64 bits, so an overflow must be refused and
// not wrapped.
TEST(ParseVersion, RejectsNumbersBeyondSixteenBits) {
  for (const std::string text : {"1.40000.0", "32768.0.0", "0.32768.0", "0.0.32768", "0.0.99999999999999999999",
                                 "1.2.65536.beta"}) {
    EXPECT_EQ(parseVersion(text), std::nullopt) << text;
  }
}

TEST(ParseVersion, RejectsOverlongText) {
  const std::string head = "1.2.3.";
  // Fills the suffix until the whole text, head included, is exactly at the limit, the longest
  // that is still read.
  const std::string atLimit = head + std::string(kMaxVersionTextLength - head.size(), 'x');
  ASSERT_EQ(atLimit.size(), kMaxVersionTextLength);
  const auto parsed = parseVersion(atLimit);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->suffix.size(), kMaxVersionTextLength - head.size());

  EXPECT_EQ(parseVersion(atLimit + "x"), std::nullopt);
  // The zeros and "1.2.3" together are one character over the limit. By value this would be a
  // plain 1.2.3, so only its length refuses it.
  EXPECT_EQ(parseVersion(std::string(kMaxVersionTextLength - 4, '0') + "1.2.3"), std::nullopt);
  EXPECT_EQ(parseVersion(head + std::string(1 << 20, 'x')), std::nullopt);
}

// Holds only for text without extra leading zeros: "01.002.0003" would come back as "1.2.3". The
// second loop goes the other way, from version to text and back.
TEST(ParseVersion, RoundTripsThroughText) {
  for (const std::string text : {"1.9.0.rc1", "1.10.0", "0.0.0", "32767.1.2.a.b.c", "1.2.3.."}) {
    const auto parsed = parseVersion(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(versionToString(*parsed), text);
  }
  for (const DocumentVersion& version : {kSceneDocumentVersion, kBlockSetDocumentVersion,
                                         DocumentVersion{3, 0, 7, "beta.2"}}) {
    EXPECT_EQ(parseVersion(versionToString(version)), version);
  }
}

// When the numbers differ they decide alone: 1.5.1.beta is above 1.5.0. When they are equal but
// the suffixes differ, all five answers are false, so isAtLeast is not the negation of isBelow,
// and code choosing between two branches must allow for neither holding.
TEST(DocumentVersionComparison, SuffixOnlyCountsThroughEquality) {
  struct Case {
    std::string version;
    std::string threshold;
    bool equal, below, above, atLeast, atMost;
  };
  // The first two rows are the same pair swapped: 10 is above 9 as a number, though it would sort
  // below it as text.
  for (const auto& c : std::vector<Case>{
           {"1.10.0", "1.9.0", false, false, true, true, false},
           {"1.9.0", "1.10.0", false, true, false, false, true},
           {"1.5.0", "1.5.0", true, false, false, true, true},
           {"1.5.0.beta", "1.5.0.beta", true, false, false, true, true},
           {"1.5.0.beta", "1.5.0", false, false, false, false, false},
           {"1.2.0.x", "1.2.0", false, false, false, false, false},
           {"1.5.0", "1.5.0.beta", false, false, false, false, false},
           {"1.5.1.beta", "1.5.0", false, false, true, true, false},
           {"1.4.9.beta", "1.5.0", false, true, false, false, true},
           {"2.0.0", "1.99.99", false, false, true, true, false},
           {"1.2.9", "1.3.0", false, true, false, false, true},
           {"0.0.1", "0.1.0", false, true, false, false, true},
       }) {
    const auto v = parseVersion(c.version);
    const auto w = parseVersion(c.threshold);
    ASSERT_TRUE(v && w) << c.version << " / " << c.threshold;
    const std::string label = c.version + " vs " + c.threshold;
    EXPECT_EQ(*v == *w, c.equal) << label;
    EXPECT_EQ(isBelow(*v, *w), c.below) << label;
    EXPECT_EQ(isAbove(*v, *w), c.above) << label;
    EXPECT_EQ(isAtLeast(*v, *w), c.atLeast) << label;
    EXPECT_EQ(isAtMost(*v, *w), c.atMost) << label;
  }
}

}  // namespace
}  // namespace qor::serialize
