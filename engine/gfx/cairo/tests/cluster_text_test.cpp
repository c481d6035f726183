/*
 * Checks clusterTextOf with tables of UTF-8 strings and byte offsets: well-formed text comes back
 * with noncharacters replaced and offsets adjusted, malformed text yields no value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/cairo/cluster_text.h"

namespace qor::gfx {
namespace {

// Noncharacters become U+FFFD (EF BF BD), and offsets after one of four
// bytes move back by the byte it loses.
TEST(ClusterTextTest, NoncharactersBecomeReplacementCharactersWithTheirClustersMoved) {
  struct Case {
    std::string text;
    std::vector<std::uint32_t> clusters;
    std::string expected;
    std::vector<std::uint32_t> expectedClusters;
    const char* what;
  };
  // In the two-noncharacter case each four-byte sequence shrinks to three, so offset 5 becomes 4,
  // and 10 and 11, past both, become 8 and 9. Literals are split before "b" because a hex escape
  // would otherwise take it as another digit.
  const Case cases[] = {
      {"ab\xC3\xA9", {0, 1, 2}, "ab\xC3\xA9", {0, 1, 2}, "text without noncharacters is kept"},
      {"a\xEF\xBF\xBF" "b", {0, 1, 4}, "a\xEF\xBF\xBD" "b", {0, 1, 4}, "U+FFFF"},
      {"\xEF\xBF\xBE", {0}, "\xEF\xBF\xBD", {0}, "U+FFFE"},
      {"a\xEF\xB7\x90\xEF\xB7\xAF", {0, 1, 4}, "a\xEF\xBF\xBD\xEF\xBF\xBD", {0, 1, 4}, "U+FDD0 and U+FDEF"},
      {"\xEF\xB7\x8F\xEF\xB7\xB0", {0, 3}, "\xEF\xB7\x8F\xEF\xB7\xB0", {0, 3}, "U+FDCF and U+FDF0 are characters"},
      {"a\xF4\x8F\xBF\xBF" "b\xF0\x9F\xBF\xBE" "c", {0, 1, 5, 6, 10, 11}, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c",
       {0, 1, 4, 5, 8, 9}, "U+10FFFF and U+1FFFE, each a byte shorter"},
      {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", {4, 4, 0, 8}, "\xF0\x9F\x98\x80\xEF\xBF\xBD", {4, 4, 0, 7},
       "clusters out of order and at the end"},
      {"", {}, "", {}, "empty"},
  };
  for (const Case& c : cases) {
    const std::optional<ClusterText> shown = clusterTextOf(c.text, c.clusters);
    // Stops before the optional is dereferenced; empty text must also pass here, since it gives an
    // empty result rather than none.
    ASSERT_TRUE(shown.has_value()) << c.what;
    EXPECT_EQ(shown->text, c.expected) << c.what;
    EXPECT_EQ(shown->clusters, c.expectedClusters) << c.what;
  }
}

TEST(ClusterTextTest, MalformedTextHasNone) {
  const char* const cases[] = {
      "a\xC3",              // cut short
      "\xC0\xAF",           // overlong
      "\xED\xA0\x80",       // a surrogate
      "\xF4\x90\x80\x80",   // beyond U+10FFFF
      "\xE2\x28\xA1",       // a continuation byte missing
      "\xFF",
  };
  // The single cluster 0 is a valid offset in each string, which leaves the bytes themselves as
  // the reason for refusal.
  for (const char* text : cases) EXPECT_FALSE(clusterTextOf(text, std::vector<std::uint32_t>{0}).has_value()) << text;
}

}  // namespace
}  // namespace qor::gfx
